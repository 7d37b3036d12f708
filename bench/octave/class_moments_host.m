function [means, vars] = class_moments_host (X, y_s, IX_d, Num_Neighbors_d, Classes)
  % The tables of ClassMoments, written in vectorised host code as a user would without the
  % plug-in: one pass per class over all queries at once.
  Fea_Dim = rows (X);
  [Num_X, Num_y_t] = size (IX_d);
  Num_Classes = rows (Classes);
  K = fix (Num_Neighbors_d(1));
  IX = fix (IX_d);
  labels = reshape (fix (y_s(IX)), Num_X, Num_y_t);
  means = zeros (Fea_Dim, Num_y_t * Num_Classes);
  vars = zeros (Fea_Dim, Num_y_t * Num_Classes);
  for l = 1:Num_Classes
    match = labels == fix (Classes(l));
    if (K > 0)
      take = match & cumsum (match, 1) <= K;
    elseif (K < 0)
      take = match;
    else
      take = false (size (match));
    endif
    n = sum (take, 1);
    [~, query] = find (take);
    in_query = sparse (1:numel (query), query, 1, numel (query), Num_y_t);
    samples = X(:, IX(take));
    m = (samples * in_query) ./ n;
    d = samples - m(:, query);
    v = ((d .^ 2) * in_query) ./ (n - 1);
    v(v == 0) = 1e-4;
    if (K <= 15)
      v += 1e-4;
    endif
    v(:, n < 2) = 1;
    block = (l - 1) * Num_y_t + (1:Num_y_t);
    means(:, block) = m;
    vars(:, block) = v;
  endfor
endfunction
