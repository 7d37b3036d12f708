%CLASS_POSTERIORS Posterior class probabilities from the scores of CLASSSCORE.
%   posterior = class_posteriors(scores)
%
%   scores is Q x C, one row per query, each -2 log(prior x density) up to a constant of the row,
%   lowest best. posterior(i, j) = exp(-(s_j - m) / 2) / sum_l exp(-(s_l - m) / 2), s the row's
%   scores and m their lowest: the exponentials are at most 1 and the lowest is exactly 1, so the
%   sum never overflows nor vanishes (a log-sum-exp taken at the row's minimum). Every row sums to
%   1 (up to rounding), and its largest entry is at the row's lowest score, the class it is given.
%
%   Rows at the ends of the range:
%     a NaN score     (a class with no listed neighbour) gives that class 0;
%     a score far above the lowest (1e300 against finite ones, +Inf from a zero prior) gives 0;
%     a lowest score that is not finite (all NaN, +Inf beside NaN, -Inf): a row of NaN, as the
%                     query has no class then (its label is NaN or '').
%
%   See also LOCAL_GAUSSIAN_CLASSIFY, LOCAL_GAUSSIAN_PREDICT, CLASSSCORE.

function posterior = class_posteriors(scores)
  lowest = min(scores, [], 2);
  weights = exp(-bsxfun(@minus, scores, lowest) / 2);
  weights(isnan(weights)) = 0;
  posterior = bsxfun(@rdivide, weights, sum(weights, 2));
  % The queries that get no class (winner 0, CLASSGRIDSCORES) get no probabilities either.
  posterior(~isfinite(lowest), :) = NaN;
end

%!test
%! % Finite rows: the softmax of -scores / 2, taken at the lowest score so that no exponential
%! % overflows (a shift of the row changes no bit); the largest entry is at the lowest score.
%! s = [0 2 4; 1000 1002 1004; 3 3 5; 5 5 5];
%! e = exp ([0 -1 -2; 0 -1 -2; 0 0 -1; 0 0 0]);
%! p = class_posteriors (s);
%! assert (isequal (num2hex (p), num2hex (e ./ sum (e, 2))));
%! assert (abs (sum (p, 2) - 1) <= eps);

%!test
%! % Rows at the ends of the range, each against what the help says.
%! cases = {
%!   [1e300 0 NaN],           [0 1 0]
%!   [1e300 2e300 3e300],     [1 0 0]
%!   [-1e308 1e308 0],        [1 0 0]
%!   [Inf 3 Inf],             [0 1 0]
%!   [Inf Inf NaN],           [NaN NaN NaN]
%!   [-Inf 4 -Inf],           [NaN NaN NaN]
%!   [-Inf Inf NaN],          [NaN NaN NaN]
%!   [NaN NaN NaN],           [NaN NaN NaN]
%!   [NaN 7 NaN],             [0 1 0]
%! };
%! for c = 1:rows (cases)
%!   got = class_posteriors (cases{c, 1});
%!   assert (isequal (num2hex (got), num2hex (cases{c, 2})), "row %d: %s", c, mat2str (got));
%! endfor

%!test
%! % Rows do not interfere, and no queries give an empty table.
%! s = [NaN NaN; 0 Inf; Inf Inf];
%! assert (isequal (num2hex (class_posteriors (s)), num2hex ([NaN NaN; 1 0; NaN NaN])));
%! assert (size (class_posteriors (zeros (0, 3))), [0 3]);
