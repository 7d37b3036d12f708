%WEIGHTED_FEATURES Features on the fit's relevance-weighted distance.
%   Z = weighted_features(Z, weights)
%
%   Each feature (row) of Z multiplied by the square root of its weight, so that squared
%   distances weigh it by its weight; [] weights leave Z as it is. The fit tunes on these features
%   and prediction classifies on them: one expression, so both give the same bits.
%
%   See also LOCAL_GAUSSIAN_FIT, LOCAL_GAUSSIAN_PREDICT, RELEVANCE_WEIGHTS.

function Z = weighted_features(Z, weights)
  if ~isempty(weights)
    Z = Z .* sqrt(weights(:));
  end
end

%!test
%! Z = [1 -2 3; 0.5 4 -0];
%! assert (isequal (num2hex (weighted_features (Z, [4 0.25])), num2hex ([2 -4 6; 0.25 2 -0])));
%! assert (isequal (num2hex (weighted_features (Z, [])), num2hex (Z)));
%! % An empty query set keeps its feature count.
%! assert (size (weighted_features (zeros (2, 0), [4 1])), [2 0]);
