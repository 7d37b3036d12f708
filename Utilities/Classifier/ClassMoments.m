%CLASSMOMENTS Local class means and variances of every query's listed neighbours.
%   [means, vars] = ClassMoments(X, y_s, IX_d, Num_Neighbors_d, Classes)
%
%   For every query i and every class l, the mean and the variance of every feature over the first
%   Num_Neighbors reference samples of class Classes(l) in the query's neighbour list.
%
%   Inputs (real, non-sparse double arrays):
%     X                Fea_Dim x N reference features, one column per reference sample.
%     y_s              class label of every reference sample (N elements); labels compare by
%                      truncation toward zero to 32-bit integers, so 2.7 and 2 are the same
%                      class, and -2^31 - 0.5 is class -2^31; a label whose truncation is beyond
%                      32 bits (-2^31 - 1 or below, 2^31 or above, such as 3e9), an infinite
%                      label or NaN never matches any class, not even the same value in Classes.
%     IX_d             Num_X x Num_y_t neighbour lists: column i holds query i's neighbours as
%                      1-based column numbers of X, nearest first.
%     Num_Neighbors_d  how many neighbours of each class to take (first element, truncated).
%                      15 or fewer adds 1e-4 to every variance; a negative count takes every
%                      listed neighbour of the class; 0 takes none. A value with no 32-bit
%                      count (Inf, -Inf, 2^31 or more, such as 1e10) counts as -2^31: it takes
%                      every listed neighbour and, being 15 or fewer, adds 1e-4.
%     Classes          Num_Classes x 1 column of class labels. Num_Classes is its ROW count:
%                      a row of labels, as unique returns for a row y_s, counts as ONE class,
%                      its first label, and the tables get Num_y_t columns. Give Classes(:).
%
%   Outputs: two Fea_Dim x (Num_y_t*Num_Classes) tables. Column i + Num_y_t*(l-1) (1-based i)
%   holds query i and class Classes(l): all queries of the first class, then all of the second,
%   and so on, i.e. reshape(means, Fea_Dim, Num_y_t, Num_Classes). The variance is the unbiased
%   two-pass sample variance; an exact zero becomes 1e-4. A class with no listed neighbour gets
%   NaN means and variances of 1; one neighbour gives its features and variances of 1.
%
%   Errors: wrong argument counts, inputs that are not real double arrays (ClassMoments:badType),
%   empty or NaN counts (ClassMoments:badCount), a Classes with fewer labels than rows
%   (ClassMoments:badSize), sizes or a table column count of 2^31 or more (ClassMoments:tooLarge),
%   examined neighbour indices that name no labelled reference sample (ClassMoments:badIndex), an
%   X without columns or an empty y_s when an index is examined (ClassMoments:noReferences), and
%   in Octave a table too large for the memory there is (ClassMoments:outOfMemory; MATLAB raises
%   its own MATLAB:nomem) end the call with a message.
%
%   Call it with two outputs: typed at the prompt without one, as ClassMoments(...) alone, it ends with
%   "Too few output arguments." (the plug-in never returns ans).
%
%   Example:
%     X = [10 20 30 40]; y_s = [1 2 1 1]; IX_d = [3; 2; 1; 4];
%     [m, v] = ClassMoments(X, y_s, IX_d, 2, [1; 2])
%     % m = [20 20], v = [200.0001 1]
%
%   See also ClassScore, RivalMoments.

function varargout = ClassMoments(varargin)
  report_missing_plugin(mfilename('fullpath'));
end

%!test
%! % Two of class 1 among neighbours 3, 2, 1: samples 3 and 1. The NaN behind them is never read.
%! [m, v] = ClassMoments ([10 20 30 40], [1 2 1 1], [3; 2; 1; NaN], 2, 1);
%! assert (m, 20);
%! assert (v, 200 + 1e-4);

%!test
%! % The example above.
%! [m, v] = ClassMoments ([10 20 30 40], [1 2 1 1], [3; 2; 1; 4], 2, [1; 2]);
%! assert (m, [20 20]);
%! assert (v, [200.0001 1]);

%!test
%! % Column i + Num_y_t*(l-1) is what a call for query i and class l alone gives.
%! X = [1 2 4 8 16 32 64 128 256; 3 1 4 1 5 9 2 6 5];
%! y_s = [1 2 3 1 2 3 1 2 3.5];
%! IX_d = [1:9; 9:-1:1; 7 1 4 8 2 5 9 3 6]';
%! Classes = [3; 1; 2];
%! [m, v] = ClassMoments (X, y_s, IX_d, 2, Classes);
%! assert (size (m), [2 9]);
%! for i = 1:3
%!   for l = 1:3
%!     [mi, vi] = ClassMoments (X, y_s, IX_d(:, i), 2, Classes(l));
%!     assert (m(:, i + 3 * (l - 1)), mi);
%!     assert (v(:, i + 3 * (l - 1)), vi);
%!   endfor
%! endfor

%!test
%! % No neighbour of the class: NaN means and variances of 1.
%! [m, v] = ClassMoments ([1 2; 3 4], [1 1], [1; 2], 2, 7);
%! assert (m, [NaN; NaN]);
%! assert (v, [1; 1]);

%!test
%! % Two queries, three classes: columns run through the queries class by class. With 16
%! % neighbours nothing is added: an exact zero variance becomes 1e-4, one sample gives 1, none
%! % gives NaN means.
%! X = [1 1 5; 2 4 6];
%! [m, v] = ClassMoments (X, [7 7 8], [1 3; 2 2; 3 1], 16, [7; 8; 9]);
%! assert (m, [1 1 5 5 NaN NaN; 3 3 6 6 NaN NaN]);
%! assert (v, [1e-4 1e-4 1 1 1 1; 2 2 1 1 1 1]);

%!test
%! % What the help warns of: Classes as a row is one class, its first label; a label beyond 32
%! % bits matches no class, not even itself.
%! X = [10 20 30 40]; IX_d = [3; 2; 1; 4];
%! [m, v] = ClassMoments (X, [1 2 1 1], IX_d, 2, [1 2]);
%! [m1, v1] = ClassMoments (X, [1 2 1 1], IX_d, 2, 1);
%! assert (isequal (size (m), [1 1]) && isequal (num2hex ([m v]), num2hex ([m1 v1])));
%! [m, v] = ClassMoments (X, [3e9 3e9 1 1], IX_d, 2, [3e9; 1]);
%! assert (isnan (m(1)) && v(1) == 1 && m(2) == 35);
%! [m, v] = ClassMoments (X, [2^31-1 2^31-1 1 1], IX_d, 2, [2^31-1; 1]);
%! assert (m(1) == 15);

%!error <Too few output arguments> ClassMoments (1, 1, 1, 1, 1)
%!error <Too many input arguments> [m, v] = ClassMoments (1, 1, 1, 1, 1, 1)
%!error id=ClassMoments:badType [m, v] = ClassMoments (single (1), 1, 1, 1, 1)
%!error id=ClassMoments:badCount [m, v] = ClassMoments (1, 1, 1, [], 1)
%!error id=ClassMoments:badSize [m, v] = ClassMoments (1, 1, 1, 1, zeros (2, 0))
%!error <Input 3 \(IX_d\) entry \(1, 1\) is not a neighbour index> [m, v] = ClassMoments (1, 1, 2, 1, 1)
%!error <Too few output arguments> m = ClassMoments ([10 20], [1 2], [1; 2], 2, 1)
