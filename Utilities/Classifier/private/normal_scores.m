%NORMAL_SCORES Features replaced by their normal scores among the reference samples.
%   Z = normal_scores(X, knots)
%
%   X       F x Q features, one sample per column (finite).
%   knots   from NORMAL_SCORE_KNOTS on the reference samples, one cell per feature.
%   Z       F x Q: each value's score read off its feature's knots, linearly between two knots,
%           the first or the last score beyond them. A reference sample gets its own value's
%           score exactly. The fit and prediction both call this, so both give the same bits.
%
%   See also NORMAL_SCORE_KNOTS, LOCAL_GAUSSIAN_FIT, LOCAL_GAUSSIAN_PREDICT.

function Z = normal_scores(X, knots)
  Z = zeros(size(X));
  for f = 1:size(X, 1)
    [values, scores] = deal(knots{f}(1, :), knots{f}(2, :));
    if isscalar(values)
      Z(f, :) = scores;
      continue;
    end
    % Beyond the knots, a value scores as the first or the last knot, which it is taken to be.
    x = min(max(X(f, :), values(1)), values(end));
    % The knot at or below each value, inside the first and the last interval.
    [~, low] = histc(x, values);
    low = min(max(low, 1), numel(values) - 1);
    share = (x - values(low)) ./ (values(low + 1) - values(low));
    share = min(max(share, 0), 1);
    Z(f, :) = scores(low) + share .* (scores(low + 1) - scores(low));
    % A value on a knot takes that knot's score, whatever the rounding of the line through it.
    for side = [0 1]
      on = x == values(low + side);
      Z(f, on) = scores(low(on) + side);
    end
  end
end

%!test
%! knots = normal_score_knots ([3 1 2 2; 5 5 5 5]);
%! s = knots{1}(2, :);
%! % The references' own scores, then between knots, beyond them, and on a constant feature.
%! assert (isequal (num2hex (normal_scores ([3 1 2 2; 5 5 5 5], knots)), ...
%!                  num2hex ([s(3) s(1) s(2) s(2); 0 0 0 0])));
%! Z = normal_scores ([1.5 2.75 -10 99; 1 2 3 4], knots);
%! assert (isequal (Z(1, :), [s(1) + 0.5 * (s(2) - s(1)), s(2) + 0.75 * (s(3) - s(2)), s(1), s(3)]));
%! assert (isequal (Z(2, :), zeros (1, 4)));

%!test
%! % On the top knot, which closes the last interval, and beyond it, a value takes that knot's
%! % score: the line there from the knot below ends one ulp off (3fdb91093bfdfa28, not ...29).
%! % Unlike the scores above, these are not symmetric about zero.
%! knots = normal_score_knots ([-4.8 -4.8 -5.4]);
%! s = knots{1}(2, :);
%! assert (isequal (num2hex (s(2)), "3fdb91093bfdfa29"));
%! assert (isequal (num2hex (normal_scores ([-4.8 -4 -5.4 -6], knots)), num2hex (s([2 2 1 1]))));
