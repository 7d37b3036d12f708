function [means, vars] = class_moments_host_loop (X, y_s, IX_d, Num_Neighbors_d, Classes)
  % The tables of ClassMoments as a user would first write them in host code: query by query and
  % class by class, each neighbourhood picked with find and its moments taken with sum and var.
  Fea_Dim = rows (X);
  Num_y_t = columns (IX_d);
  Num_Classes = rows (Classes);
  K = fix (Num_Neighbors_d(1));
  if (K < 0)
    K = rows (IX_d);
  endif
  means = zeros (Fea_Dim, Num_y_t * Num_Classes);
  vars = zeros (Fea_Dim, Num_y_t * Num_Classes);
  for i = 1:Num_y_t
    neighbours = fix (IX_d(:, i));
    labels = fix (y_s(neighbours));
    for l = 1:Num_Classes
      taken = neighbours(find (labels == fix (Classes(l)), K));
      n = numel (taken);
      column = i + Num_y_t * (l - 1);
      means(:, column) = sum (X(:, taken), 2) / n;
      if (n < 2)
        vars(:, column) = 1;
      else
        v = var (X(:, taken), 0, 2);
        v(v == 0) = 1e-4;
        vars(:, column) = v + 1e-4 * (K <= 15);
      endif
    endfor
  endfor
endfunction
