%RIVALMOMENTS Local moments of every labelled query's own class and of each rival class.
%   [own_means, own_vars, rival_means, rival_vars] = ...
%       RivalMoments(X, y_t, y_s, IX_d, Num_Neighbors_d, Num_Classes_d, Classes)
%
%   For every query, the mean and variance of every feature over its listed neighbours of its own
%   class, and separately over its listed neighbours of every other class in the class list, by
%   the same rules as ClassMoments.
%
%   Inputs (real, non-sparse double arrays):
%     X                Fea_Dim x N reference features.
%     y_t              Num_y_t x 1 labels of the queries (one per row; the row count is the
%                      number of queries). Every query's label must be in the class list. A row
%                      of labels counts as ONE query, its first label: give y_t(:).
%     y_s              class label of every reference sample. Labels compare by truncation
%                      toward zero to 32-bit integers, as in ClassMoments (-2^31 - 0.5 is
%                      class -2^31): a label whose truncation is beyond 32 bits (-2^31 - 1 or
%                      below, 2^31 or above), an infinite label or NaN never matches any class.
%     IX_d             Num_X x Num_y_t neighbour lists (1-based column numbers of X).
%     Num_Neighbors_d  neighbours of each class to take, as for ClassMoments.
%     Num_Classes_d    how many entries of Classes are used.
%     Classes          the class list; only its first Num_Classes_d entries are read, so here
%                      a row serves as well as a column (in ClassMoments and ClassNeighbors a
%                      row counts as one class).
%
%   Outputs, all with Fea_Dim rows:
%     own_means, own_vars      Num_y_t columns: column i holds query i's own class.
%     rival_means, rival_vars  (Num_Classes-1)*Num_y_t columns in Num_Classes-1 blocks of
%                              Num_y_t: block r (0-based) holds, for every query, its r-th listed
%                              class other than its own; column i + Num_y_t*r (1-based i).
%   A query whose own label is listed twice has fewer rivals; its unreached columns stay zero.
%
%   Errors: as ClassMoments (RivalMoments:badType, :badCount, :tooLarge, :badIndex,
%   :noReferences, :outOfMemory), plus, with queries, a Num_Classes_d below 1 or of 2^31 or more
%   (RivalMoments:badCount), a query label that is not among the first Num_Classes_d classes,
%   NaN included (RivalMoments:badLabel), and a y_t, IX_d or Classes with too few elements
%   (RivalMoments:badSize).
%
%   Call it with four outputs: typed at the prompt without one, as RivalMoments(...) alone, it ends with
%   "Too few output arguments." (the plug-in never returns ans).
%
%   Example:
%     X = [10 20 30 40]; y_s = [1 2 1 1]; IX_d = [3 2; 2 1; 1 4; 4 3];
%     [om, ov, rm, rv] = RivalMoments(X, [1; 2], y_s, IX_d, 2, 2, [1; 2])
%     % om = [20 20], ov = [200.0001 1], rm = [20 25], rv = [1 450.0001]
%
%   See also ClassMoments, ClassScore.

function varargout = RivalMoments(varargin)
  report_missing_plugin(mfilename('fullpath'));
end

%!test
%! % The example above.
%! [om, ov, rm, rv] = RivalMoments ([10 20 30 40], [1; 2], [1 2 1 1], [3 2; 2 1; 1 4; 4 3], 2, 2, [1; 2]);
%! assert (om, [20 20]);
%! assert (ov, [200.0001 1]);
%! assert (rm, [20 25]);
%! assert (rv, [1 450.0001]);

%!test
%! % Every own and rival column is what ClassMoments gives for its query and class: classes
%! % (1, 2, 3), query labels (2, 3, 1), rival r of query i in column i + 3*(r-1).
%! X = [1 2 4 8 16 32 64 128 256; 3 1 4 1 5 9 2 6 5];
%! y_s = [1 2 3 1 2 3 1 2 3];
%! IX_d = [1:9; 9:-1:1; 7 1 4 8 2 5 9 3 6]';
%! y_t = [2; 3; 1];
%! Classes = [1; 2; 3];
%! [om, ov, rm, rv] = RivalMoments (X, y_t, y_s, IX_d, 2, 3, Classes);
%! assert (size (rm), [2 6]);
%! for i = 1:3
%!   [m, v] = ClassMoments (X, y_s, IX_d(:, i), 2, y_t(i));
%!   assert ([om(:, i), ov(:, i)], [m, v]);
%!   rivals = Classes(Classes != y_t(i));
%!   for r = 1:2
%!     [m, v] = ClassMoments (X, y_s, IX_d(:, i), 2, rivals(r));
%!     assert ([rm(:, i + 3 * (r - 1)), rv(:, i + 3 * (r - 1))], [m, v]);
%!   endfor
%! endfor

%!test
%! % The query's own label listed twice: one rival, and block 2 keeps its zeros.
%! [om, ov, rm, rv] = RivalMoments ([1 2 4 8], 2, [1 2 1 2], [1; 2; 3; 4], 2, 3, [1; 2; 2]);
%! assert ([om ov], [5 18.0001]);
%! assert ([rm; rv], [2.5 0; 4.5001 0]);

%!test
%! % What the help says: a row of query labels is one query, a row of classes serves as a column.
%! X = [10 20 30 40]; y_s = [1 2 1 1]; IX_d = [3 2; 2 1; 1 4; 4 3];
%! [om, ov, rm, rv] = RivalMoments (X, [1; 2], y_s, IX_d, 2, 2, [1 2]);
%! assert (isequal (om, [20 20]) && isequal (rm, [20 25]));
%! [om, ov, rm, rv] = RivalMoments (X, [1 2], y_s, IX_d, 2, 2, [1; 2]);
%! assert (isequal (om, 20) && isequal (rm, 20));

%!error <Too many output arguments> [a, b, c, d, e] = RivalMoments (1, 1, 1, 1, 1, 1, 1)
%!error id=RivalMoments:badType [a, b, c, d] = RivalMoments (1, int32 (1), 1, 1, 1, 1, 1)
%!error <query 2 has label 5, which is none of the first 2 entries> [a, b, c, d] = RivalMoments (1, [1; 5], 1, [1 1], 1, 2, [1; 2])
%!error id=RivalMoments:badLabel [a, b, c, d] = RivalMoments (1, NaN, 1, 1, 1, 1, NaN)
%!error id=RivalMoments:badSize [a, b, c, d] = RivalMoments (1, [1; 1], 1, 1, 1, 1, 1)
