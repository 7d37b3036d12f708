%WHOLE_CLASS_MOMENTS Every class's mean and variance over all its reference samples, as moment tables.
%   [means, vars] = whole_class_moments(X_ref, class_codes, num_classes, num_queries, self_index)
%
%   The host-side reference of the whole-class moments that ClassGridScores shrinks toward, for
%   the tests.
%
%   means and vars are laid out as ClassMoments' tables for num_queries queries: column
%   i + num_queries*(c-1) holds class c (the position in the class order that class_codes gives
%   every reference sample) for query i. Every column of a class holds the same moments, except
%   with self_index (leave-one-out): query i is reference sample self_index(i), and its own class's
%   column leaves that sample out. The variance is the unbiased one, with ClassMoments' rules: an
%   exact zero (or, leaving a sample out, a rounding below zero) becomes 1e-4, one sample gives 1,
%   none gives NaN means and variances of 1. Leaving a sample out takes it from the class's mean
%   and spread (a downdate), so that the cost stays that of one pass over the reference samples,
%   in every feature where its term is at most half of a finite spread; in any other feature the
%   downdate would cancel, and the other samples' moments are taken afresh (the class's first
%   sample with the query's bits left out), as ClassGridScores takes them.
%
%   See also SHRUNK_MOMENTS, CLASSGRIDSCORES.

function [means, vars] = whole_class_moments(X_ref, class_codes, num_classes, num_queries, self_index)
  num_features = size(X_ref, 1);
  class_codes = class_codes(:).';
  class_means = NaN(num_features, num_classes);
  spread = zeros(num_features, num_classes);     % sums of squared deviations from the mean
  sizes = accumarray(class_codes(:), 1, [num_classes 1]).';
  for c = find(sizes > 0)
    members = X_ref(:, class_codes == c);
    class_means(:, c) = mean(members, 2);
    spread(:, c) = sum(bsxfun(@minus, members, class_means(:, c)) .^ 2, 2);
  end
  columns = kron(1:num_classes, ones(1, num_queries));
  means = class_means(:, columns);
  spread = spread(:, columns);
  counts = sizes(columns);
  if ~isempty(self_index)
    % The query's own column: its sample taken out of the class's mean and squared deviations.
    own = (1:num_queries) + num_queries * (class_codes(self_index(:).') - 1);
    n = counts(own);
    left = X_ref(:, self_index);
    deviation = left - means(:, own);
    term = bsxfun(@times, deviation .^ 2, n ./ (n - 1));
    afresh = bsxfun(@and, ~(term <= 0.5 * spread(:, own) & spread(:, own) < Inf), n > 1);
    means(:, own) = means(:, own) - bsxfun(@rdivide, deviation, n - 1);
    spread(:, own) = spread(:, own) - term;
    for i = find(any(afresh, 1))
      members = find(class_codes == class_codes(self_index(i)));
      same = arrayfun(@(r) isequal(typecast(X_ref(:, r), 'uint64'), typecast(left(:, i), 'uint64')), members);
      others = members([1:find(same, 1) - 1, find(same, 1) + 1:end]);
      for k = find(afresh(:, i)).'
        means(k, own(i)) = sum(X_ref(k, others)) / numel(others);
        spread(k, own(i)) = sum((X_ref(k, others) - means(k, own(i))) .^ 2);
      end
    end
    counts(own) = n - 1;
  end
  vars = bsxfun(@rdivide, spread, counts - 1);
  vars(vars <= 0) = 1e-4;
  vars(:, counts <= 1) = 1;
  means(:, counts == 0) = NaN;
end

%!test
%! % Exact in binary: the tables hold each class's moments, and leave-one-out takes the query's
%! % sample out of its own class only.
%! X = [1 3 5 2 4 9 0; 2 2 2 6 0 3 7];
%! codes = [1 1 1 2 2 2 3];
%! same = @(a, b) isequal (num2hex (a), num2hex (b));
%! [m, v] = whole_class_moments (X, codes, 3, 2, []);
%! assert (same (m, [3 3 5 5 0 0; 2 2 3 3 7 7]));
%! assert (same (v, [4 4 13 13 1 1; 1e-4 1e-4 9 9 1 1]));
%! % Query 1 is sample 1 (class 1), query 2 sample 5 (class 2), query 3 sample 7 (class 3, whose
%! % only sample it is).
%! [m, v] = whole_class_moments (X, codes, 3, 3, [1 5 7]);
%! assert (same (m(:, [1 5 9]), [4 5.5 NaN; 2 4.5 NaN]));
%! assert (same (v(:, [1 5 9]), [2 24.5 1; 1e-4 4.5 1]));
%! assert (same (m(:, [2 3 4 6 7 8]), [3 3 5 5 0 0; 2 2 3 3 7 7]));
%! assert (same (v(:, [2 3 4 6 7 8]), [4 4 13 13 1 1; 1e-4 1e-4 9 9 1 1]));

%!test
%! % A sample that holds nearly all its class's spread: the other samples' moments summed afresh,
%! % exact here, in that feature alone (sample 3 sits at its class's mean in feature 1). A class
%! % of two leaves the other sample's features and a variance of 1.
%! X = [1 5 3 3 5 0.1; 1 2 1e9 3 7 1e17];
%! codes = [1 1 1 1 2 2];
%! [m, v] = whole_class_moments (X, codes, 2, 2, [3 6]);
%! assert (isequal (num2hex (m(:, [1 4])), num2hex ([3 5; 2 7])));
%! assert (isequal (num2hex (v(:, [1 4])), num2hex ([4 1; 1 1])));

%!test
%! % Leaving a sample out gives the moments of the other samples, to rounding.
%! X = sin ((1:3).' * (1:40));
%! codes = 1 + mod (1:40, 2);
%! [m, v] = whole_class_moments (X, codes, 2, 40, 1:40);
%! for i = [1 2 17 40]
%!   others = setdiff (find (codes == codes(i)), i);
%!   column = i + 40 * (codes(i) - 1);
%!   assert (m(:, column), mean (X(:, others), 2), 1e-14);
%!   assert (v(:, column), var (X(:, others), 0, 2), 1e-14);
%! endfor
