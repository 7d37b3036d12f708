%NORMAL_SCORE_KNOTS Each feature's values and their normal scores, for NORMAL_SCORES.
%   [knots, Z] = normal_score_knots(X)
%
%   X       F x N features, one sample per column (finite).
%   knots   1 x F cell; knots{f} is 2 x U: the distinct values of feature f in increasing order
%           (first row) and the normal quantile of each one's mid-rank among the N samples (second
%           row), -sqrt(2) erfcinv(2 (r - 1/2) / N) (+0 at the median) for the mean rank r of the
%           samples of that value. Tied samples share one score, so a feature of few values keeps
%           few.
%   Z       F x N, the samples' own scores: NORMAL_SCORES(X, knots), without looking them up.
%
%   The scores depend on the order of a feature's values alone: any increasing change of a
%   feature's units gives the same scores, and one far value moves them no more than any other.
%
%   See also NORMAL_SCORES, LOCAL_GAUSSIAN_FIT.

function [knots, Z] = normal_score_knots(X)
  [num_features, num_samples] = size(X);
  [sorted, order] = sort(X, 2);
  % Each run of equal values, by the positions of its first and its last sample.
  place = repmat(1:num_samples, num_features, 1);
  first = [true(num_features, 1), diff(sorted, 1, 2) ~= 0];
  last = [first(:, 2:end), true(num_features, 1)];
  run_first = cummax(place .* first, 2);
  run_last = fliplr(cummin(fliplr(place .* last + (num_samples + 1) * ~last), 2));
  % Mean ranks are halves from 1 to N: one score each, looked up by 2 r - 1. 0 - x rather than
  % -x: the median's score is +0, not -0.
  of_rank = 0 - sqrt(2) * erfcinv(2 * ((1:0.5:num_samples) - 0.5) / num_samples);
  scores = reshape(of_rank(run_first + run_last - 1), num_features, num_samples);
  knots = cell(1, num_features);
  for f = 1:num_features
    knots{f} = [sorted(f, first(f, :)); scores(f, first(f, :))];
  end
  Z = zeros(num_features, num_samples);
  Z(sub2ind(size(Z), repmat((1:num_features).', 1, num_samples), order)) = scores;
end

%!test
%! % Ranks 1, 2.5, 2.5, 4 of four samples: quantiles 1/8, 1/2, 7/8; a constant feature scores 0.
%! knots = normal_score_knots ([3 1 2 2; 5 5 5 5]);
%! assert (isequal (knots{1}(1, :), [1 2 3]) && isequal (knots{2}, [5; 0]));
%! assert (isequal (num2hex (knots{1}(2, :)), num2hex (0 - sqrt (2) * erfcinv (2 * [1 4 7] / 8))));
%! assert (isequal (num2hex (knots{2}(2)), num2hex (0)));
%! assert (knots{1}(2, 2) == 0 && knots{1}(2, 1) == -knots{1}(2, 3));
%! % The samples' own scores are those that the knots give them.
%! X = round (10 * sin ((1:3)' * (1:40)));
%! [knots, Z] = normal_score_knots (X);
%! assert (isequal (num2hex (Z), num2hex (normal_scores (X, knots))));
%! assert (isequal (cellfun (@columns, knots), arrayfun (@(f) numel (unique (X(f, :))), 1:3)));
