function expscore = class_score_host (X, locmeans, locvars, priors, Num_Classes_d)
  % The scores of ClassScore in vectorised host code.
  [numfea, numtest] = size (X);
  Num_Classes = fix (Num_Classes_d(1));
  cells = numfea * numtest * Num_Classes;
  m = reshape (locmeans(1:cells), numfea, numtest, Num_Classes);
  v = reshape (locvars(1:cells), numfea, numtest, Num_Classes);
  terms = sum (log (v) + (X - m) .^ 2 ./ v, 1);
  expscore = reshape (terms, numtest, Num_Classes) - 2 * log (priors(1:Num_Classes)(:)');
endfunction
