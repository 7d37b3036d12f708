%IS_RESULT_MATRIX True for a real, full double matrix of a given size, with whole numbers from 0
%   to a given largest one when that is given.
%   ok = is_result_matrix(value, num_rows, num_columns)
%   ok = is_result_matrix(value, num_rows, num_columns, largest)
%
%   How a batch's outputs that came from a cluster server are checked before they are used
%   (RUN_QUERY_BATCHES): the winners of a classification (0 to the number of classes), its scores
%   (any doubles, NaN and Inf among them), the correct counts of a fit (0 to the batch's queries).
%
%   See also RUN_QUERY_BATCHES, LOCAL_GAUSSIAN_CLASSIFY, LOCAL_GAUSSIAN_FIT.

function ok = is_result_matrix(value, num_rows, num_columns, largest)
  ok = isa(value, 'double') && isreal(value) && ~issparse(value) && ismatrix(value) && ...
       isequal(size(value), [num_rows, num_columns]);
  if ok && nargin > 3
    ok = all(value(:) >= 0 & value(:) <= largest & value(:) == fix(value(:)));
  end
end

%!test
%! % value, rows, columns, largest ([]: any doubles), expected
%! cases = {
%!   [1; 0; 3],           3, 1, 3,  true
%!   [1; 0; 4],           3, 1, 3,  false    % a class beyond the class order
%!   [1; -1; 3],          3, 1, 3,  false
%!   [1; 0.5; 3],         3, 1, 3,  false
%!   [1; NaN; 3],         3, 1, 3,  false
%!   [1 0 3],             3, 1, 3,  false    % a row, not a column
%!   [1; 0],              3, 1, 3,  false
%!   int32([1; 0; 3]),    3, 1, 3,  false
%!   [NaN -Inf; 2 -0],    2, 2, [], true
%!   single([1 2; 3 4]),  2, 2, [], false
%!   [1 2; 3 4] + 1i,     2, 2, [], false
%!   sparse([1 2; 3 4]),  2, 2, [], false
%!   {1, 2; 3, 4},        2, 2, [], false
%!   zeros(2, 2, 2),      2, 2, [], false
%!   zeros(0, 2),         0, 2, [], true
%! };
%! for c = 1:rows (cases)
%!   [value, num_rows, num_columns, largest, expected] = cases{c, :};
%!   if (isempty (largest))
%!     ok = is_result_matrix (value, num_rows, num_columns);
%!   else
%!     ok = is_result_matrix (value, num_rows, num_columns, largest);
%!   endif
%!   assert (ok == expected, "case %d", c);
%! endfor
