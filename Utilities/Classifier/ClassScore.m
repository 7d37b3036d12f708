%CLASSSCORE Diagonal Gaussian score of every query against every class's local model.
%   expscore = ClassScore(X, locmeans, locvars, priors, Num_Classes_d)
%
%   score(i, j) = -2*log(priors(j)) + sum over features k of
%                 log(v) + (X(k, i) - m)^2 / v
%   with m and v the mean and variance of feature k for query i and class j, as ClassMoments
%   lays them out. This is -2*log(prior * Gaussian density) less numfea*log(2*pi): the LOWEST
%   score marks the most probable class, and taking the largest picks the least probable. No
%   exponential is taken, whatever the output's name.
%
%   Inputs (real, non-sparse double arrays):
%     X              numfea x numtest features of the queries, one column per query.
%     locmeans       the means table of ClassMoments for the same queries, in the same order:
%                    column i + numtest*(j-1) holds query i and class j (any shape with at least
%                    numfea*numtest*Num_Classes elements).
%     locvars        the variances table, laid out as locmeans.
%     priors         one prior per class, in the class order of the tables (row or column);
%                    not read without queries, so then it may be empty.
%     Num_Classes_d  the number of classes (first element, truncated toward zero).
%
%   Output: numtest x Num_Classes scores. IEEE rules hold: a zero variance gives NaN, a zero prior
%   +Inf, a NaN mean (a class without neighbours) NaN for that query and class only.
%
%   Errors: wrong argument counts, inputs that are not real double arrays (ClassScore:badType),
%   empty, NaN or negative class counts and counts of 2^31 or more, Inf included
%   (ClassScore:badCount), tables or priors with too few elements (ClassScore:badSize), an X of
%   2^31 or more rows or columns (ClassScore:tooLarge) and in Octave a table of scores too large
%   for the memory there is (ClassScore:outOfMemory; MATLAB raises its own MATLAB:nomem) end the
%   call with a message.
%
%   Call it with an output: typed at the prompt without one, as ClassScore(...) alone, it ends with
%   "Too few output arguments." (the plug-in never returns ans).
%
%   Example:
%     expscore = ClassScore([3; -1], [1; 1], [4; 4], 1, 1)   % 2*log(4) + 2, lowest wins
%
%   See also ClassMoments, RivalMoments.

function varargout = ClassScore(varargin)
  report_missing_plugin(mfilename('fullpath'));
end

%!assert (ClassScore (3, 1, 1, 1, 1), 4)
%!assert (ClassScore ([3; -1], [1; 1], [1; 1], 1, 1), 8)

%!test
%! % The example above, in the order the sum is formed.
%! assert (ClassScore ([3; -1], [1; 1], [4; 4], 1, 1), ((log (4) + 1) + log (4)) + 1);

%!test
%! % No features: -2*log(prior), so a prior of 1 gives -0 and a prior of 0 gives +Inf.
%! s = ClassScore (zeros (0, 1), [], [], [1 0], 2);
%! assert (1 ./ s, [-Inf 0]);

%!test
%! % Query i, class j uses table column i + numtest*(j-1), whatever the tables' shapes.
%! X = [0 10; 0 100];
%! m = [1 2 3 4 5 6; 10 20 30 40 50 60];
%! s = ClassScore (X, m, ones (2, 6), [1; 1; 1], 3);
%! assert (s, [101 909 2525; 6464 3636 1616]);
%! assert (ClassScore (X, m(:)', ones (12, 1), [1 1 1], 3), s);
%! m(1, 4) = NaN;
%! assert (ClassScore (X, m, ones (2, 6), [1; 1; 1], 3), [101 909 2525; 6464 NaN 1616]);

%!test
%! % ClassMoments then ClassScore: two separated clusters, each sample classified from the others.
%! X = [0.1 0.7 0.4 0.8 0.2, 5.3 5.9 5.1 5.6 5.8; 0.3 0.2 0.9 0.6 0.5, 5.2 5.7 5.5 5.1 5.9];
%! y = [1 1 1 1 1 2 2 2 2 2];
%! n = numel (y);
%! IX_d = zeros (n - 1, n);
%! for q = 1:n
%!   d = sum ((X - X(:, q)) .^ 2, 1);
%!   d(q) = Inf;
%!   [~, order] = sort (d);
%!   IX_d(:, q) = order(1:n - 1)';
%! endfor
%! [m, v] = ClassMoments (X, y, IX_d, 4, [1; 2]);
%! s = ClassScore (X, m, v, [0.5 0.5], 2);
%! [~, predicted] = min (s, [], 2);
%! assert (predicted', y);

%!test
%! % Scored against the tables of ClassMoments, each query is nearest its own class; a zero prior
%! % gives +Inf.
%! [m, v] = ClassMoments ([0 1 10 11], [1 1 2 2], [1 3; 2 4; 3 1; 4 2], 2, [1; 2]);
%! s = ClassScore ([0.5 10.5], m, v, [0.5 0.5], 2);
%! assert (s(1, 1), -2 * log (0.5) + log (0.5 + 1e-4));
%! [~, best] = min (s, [], 2);
%! assert (best, [1; 2]);
%! s = ClassScore ([0.5 10.5], m, v, [1 0], 2);
%! assert (s(:, 2), [Inf; Inf]);

%!error <Too many output arguments> [a, b] = ClassScore (3, 1, 1, 1, 1)
%!error id=ClassScore:badType s = ClassScore (3, sparse (1), 1, 1, 1)
%!error <Input 5 \(Num_Classes_d\) is -1; the number of classes must not be negative> s = ClassScore (3, 1, 1, 1, -1)
%!error id=ClassScore:badSize s = ClassScore (3, 1, 1, [], 1)
%!error <Too few output arguments> ClassScore (1, 1, 1, 1, 1)
%!error <Too few input arguments> s = ClassScore (1, 1, 1, 1)
