%STANDARDIZE_FEATURES Features centred and scaled by the reference samples' mean and standard deviation.
%   [Z_ref, Z_query, standardization] = standardize_features(X_ref, X_query)
%   [Z_ref, ~, standardization] = standardize_features(X_ref)
%
%   Every feature of X_ref (F x N) and X_query (F x Q) becomes (x - m) / s, with m the mean and s
%   the standard deviation (normalised by N - 1) of that feature over the reference samples. A
%   feature that takes a single value in every reference sample cannot tell the classes apart and
%   has no scale: it is dropped, so Z_ref and Z_query have one row per kept feature.
%
%   The mean and standard deviation are taken from the features divided by a power of two near
%   their largest magnitude, which is exact: the results are the bits of the plain formula
%   wherever that formula neither overflows nor underflows, and stay finite for features near the
%   ends of the double range, whose squares would overflow or vanish.
%
%   standardization  a struct: Kept (1 x F logical, the features kept), Center and Spread
%                    (F x 1, the mean and the standard deviation of every feature; NaN for a
%                    dropped one).
%
%   See also LOCAL_GAUSSIAN_CLASSIFY, LOCAL_GAUSSIAN_FIT.

function [Z_ref, Z_query, standardization] = standardize_features(X_ref, X_query)
  num_features = size(X_ref, 1);
  if nargin < 2
    X_query = zeros(num_features, 0);
  end
  kept = (max(X_ref, [], 2) > min(X_ref, [], 2)).';
  % A power of two at or below the largest magnitude (2^1023 at most): dividing by it is exact and
  % leaves magnitudes below 2.
  [~, exponent] = log2(max(abs(X_ref(kept, :)), [], 2));
  power = pow2(exponent - 1);
  scaled_ref = bsxfun(@rdivide, X_ref(kept, :), power);
  scaled_center = mean(scaled_ref, 2);
  scaled_spread = std(scaled_ref, 0, 2);
  Z_ref = bsxfun(@rdivide, bsxfun(@minus, scaled_ref, scaled_center), scaled_spread);
  Z_query = bsxfun(@rdivide, bsxfun(@minus, bsxfun(@rdivide, X_query(kept, :), power), scaled_center), ...
                   scaled_spread);
  center = NaN(num_features, 1);
  spread = NaN(num_features, 1);
  center(kept) = scaled_center .* power;
  spread(kept) = scaled_spread .* power;
  standardization = struct('Kept', kept, 'Center', center, 'Spread', spread);
end
