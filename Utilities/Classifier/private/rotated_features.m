%ROTATED_FEATURES Features on the fit's principal axes.
%   R = rotated_features(Z, directions)
%
%   Each sample (column) of Z replaced by its coordinates on the axes, the columns of directions
%   (a row per row of Z): R = directions' * Z, summed feature by feature in order, so that a
%   sample's coordinates have the same bits whatever samples come with it (a matrix product may
%   sum in blocks that depend on the shapes). [] directions leave Z as it is. The fit tunes on
%   these features and prediction classifies on them: one expression, so both give the same bits.
%
%   See also PRINCIPAL_AXES, LOCAL_GAUSSIAN_FIT, LOCAL_GAUSSIAN_PREDICT.

function R = rotated_features(Z, directions)
  if isempty(directions)
    R = Z;
    return;
  end
  R = zeros(size(directions, 2), size(Z, 2));
  for k = 1:size(Z, 1)
    R = R + directions(k, :).' .* Z(k, :);
  end
end

%!test
%! % The coordinates are the sums of products in feature order.
%! directions = [0.6 0.8; 0.8 -0.6];
%! Z = [1 -2 0.1; 3 0.5 -0.7];
%! expected = zeros (2, 3);
%! for r = 1:2
%!   for i = 1:3
%!     expected(r, i) = (0 + directions(1, r) * Z(1, i)) + directions(2, r) * Z(2, i);
%!   endfor
%! endfor
%! assert (isequal (num2hex (rotated_features (Z, directions)), num2hex (expected)));
%! assert (isequal (rotated_features (Z, []), Z));
%!test
%! % A sample's coordinates do not depend on the others beside it, nor on how many there are.
%! rand ("seed", 1);
%! directions = orth (rand (7));
%! Z = rand (7, 300);
%! all_at_once = rotated_features (Z, directions);
%! one_by_one = cell2mat (arrayfun (@(i) rotated_features (Z(:, i), directions), 1:300, "UniformOutput", false));
%! assert (isequal (num2hex (all_at_once), num2hex (one_by_one)));
%! assert (size (rotated_features (zeros (7, 0), directions(:, 1:3))), [3 0]);
