%STANDARDIZE_FEATURES Features centred and scaled by the reference samples' mean and standard deviation.
%   [Z_ref, Z_query, standardization] = standardize_features(X_ref, X_query)
%   [Z_ref, ~, standardization] = standardize_features(X_ref)
%   [...] = standardize_features(X_ref, X_query, caller)
%   [Z_ref, Z_query] = standardize_features(X_ref, X_query, caller, standardization)
%   [Z_ref, Z_query, standardization, ref_range] = standardize_features(...)
%
%   Every feature of X_ref (F x N) and X_query (F x Q) becomes (x - m) / s, with m the mean and s
%   the standard deviation (normalised by N - 1) of that feature over the reference samples. A
%   feature that takes a single value in every reference sample cannot tell the classes apart and
%   has no scale: it is dropped, so Z_ref and Z_query have one row per kept feature. Given a
%   standardization of these reference samples (a model's), it is applied as it stands, with the
%   same bits as when it was first taken.
%
%   The mean and standard deviation are taken from the features divided by a power of two near
%   their largest magnitude, which is exact: the results are the bits of the plain formula
%   wherever that formula neither overflows nor underflows, and stay finite for features near the
%   ends of the double range, whose squares would overflow or vanish.
%
%   With caller given, a set in which every feature is dropped (nothing left to tell the classes
%   apart by: only the priors would decide) ends the call with caller:noFeatures; X_query may then
%   be [] for no queries. Without caller, Z_ref and Z_query then have no rows.
%
%   standardization  a struct: Kept (1 x F logical, the features kept), Center and Spread
%                    (F x 1, the mean and the standard deviation of every feature; NaN for a
%                    dropped one) and Scale (F x 1, the power of two that a feature is divided by
%                    first; NaN for a dropped one).
%   ref_range        nnz(Kept) x 2: the least and the largest value of each row of Z_ref,
%                    [min(Z_ref, [], 2), max(Z_ref, [], 2)] to the bit, without a pass over Z_ref
%                    where the standardization is taken here: dividing by a positive number and
%                    subtracting one, each rounded to nearest, never reverse an order, so they are
%                    the standardised extremes of X_ref.
%
%   See also LOCAL_GAUSSIAN_CLASSIFY, LOCAL_GAUSSIAN_FIT.

function [Z_ref, Z_query, standardization, ref_range] = standardize_features(X_ref, X_query, caller, ...
                                                                             standardization)
  num_features = size(X_ref, 1);
  if nargin < 2 || isempty(X_query)
    X_query = zeros(num_features, 0);
  end
  extremes = [];
  if nargin < 4
    [standardization, extremes] = standardization_of(X_ref);
    if nargin > 2 && ~any(standardization.Kept)
      error([caller ':noFeatures'], ['Standardisation leaves no feature: each of the %d features ' ...
            'takes one value over the reference samples, so only the priors would decide.'], ...
            num_features);
    end
  end
  kept = standardization.Kept;
  % Centre and spread in the units of the scaled features: the stored products divided by the
  % power of two, which gives them back exactly unless a product was subnormal. Either way every
  % call with this standardization, the first included, works from these same values.
  % Columns whatever the count: indexing a single feature's scalars by a false Kept gives 0 x 0.
  column = @(values) reshape(values(kept), [], 1);
  power = column(standardization.Scale);
  scaled_center = column(standardization.Center) ./ power;
  scaled_spread = column(standardization.Spread) ./ power;
  Z_ref = scaled_standard(X_ref, kept, power, scaled_center, scaled_spread);
  Z_query = scaled_standard(X_query, kept, power, scaled_center, scaled_spread);
  if nargout > 3
    if isempty(extremes) || isempty(Z_ref)
      ref_range = [min(Z_ref, [], 2), max(Z_ref, [], 2)];
    else
      ref_range = scaled_standard(extremes, kept, power, scaled_center, scaled_spread);
    end
  end
end

% extremes: F x 2, every feature's least and largest value.
function [standardization, extremes] = standardization_of(X_ref)
  [num_features, num_samples] = size(X_ref);
  high = max(X_ref, [], 2);
  low = min(X_ref, [], 2);
  kept = (high > low).';
  % A power of two at or below each row's largest magnitude, the larger of its extremes' (2^1023 at
  % most): dividing by it is exact and leaves magnitudes below 2.
  [~, exponent] = log2(max(abs(high), abs(low)));
  [center, spread, scale] = deal(NaN(num_features, 1));
  % Blocks of features, so that the working copies hold a block's values (one feature of a
  % larger set), not all of X_ref; each row's mean and deviation are summed in the same order
  % whatever the block.
  features = find(kept);
  step = max(1, floor(block_values(numel(features) * num_samples) / max(1, num_samples)));
  for first = 1:step:numel(features)
    rows = features(first:min(first + step - 1, numel(features)));
    block = X_ref(rows, :);
    power = pow2(exponent(rows) - 1);
    scaled = bsxfun(@rdivide, block, power);
    center(rows) = mean(scaled, 2) .* power;
    spread(rows) = std(scaled, 0, 2) .* power;
    scale(rows) = power;
  end
  standardization = struct('Kept', kept, 'Center', center, 'Spread', spread, 'Scale', scale);
  extremes = [low, high];
end

function Z = scaled_standard(X, kept, power, scaled_center, scaled_spread)
  % Blocks of columns, so that beside the result only a block's temporaries are held (a large
  % reference set would otherwise be copied three times over).
  Z = zeros(nnz(kept), size(X, 2));
  step = max(1, floor(block_values(nnz(kept) * size(X, 2)) / max(1, nnz(kept))));
  for first = 1:step:size(X, 2)
    columns = first:min(first + step - 1, size(X, 2));
    Z(:, columns) = bsxfun(@rdivide, bsxfun(@minus, bsxfun(@rdivide, X(kept, columns), power), ...
                                            scaled_center), scaled_spread);
  end
end

function count = block_values(num_values)
  % The values of a block of working copies: all of them up to 2^20, else 2^16. Measured in a fresh
  % Octave (one thread of a 15-CPU AMD EPYC, the first call as a benchmark's job makes it), blocks
  % of 2^16 values in place of 2^20 took the standardisation of 100,000 x 64 references and 10,000
  % queries from 0.32 s to 0.19 s, and of 1,000,000 x 10 from 0.39 s to 0.28 s; a matrix of at most
  % 2^20 values (10,000 x 64) took longer in smaller blocks than in one, whose per-block work there
  % outweighs what they save.
  count = 2^20;
  if num_values > count
    count = 2^16;
  end
end

%!test
%! % Constant features are dropped, the others centred and scaled.
%! [Z, Zq, s] = standardize_features ([1 2 3; 5 5 5], [2; 7]);
%! assert (isequal (Z, [-1 0 1]) && isequal (Zq, 0) && isequal (s.Kept, [true false]));

%!test
%! % Features taken in blocks give the bits of each feature taken alone, at any size and scale.
%! randn ("seed", 4);
%! for num_samples = [2 37 3000]
%!   X = randn (9, num_samples) .* 10 .^ (4 * randn (9, 1)) + 3 * randn (9, 1);
%!   X(4, :) = round (50 * randn (1, num_samples));
%!   X(7, :) = 2;
%!   [~, ~, s] = standardize_features (X);
%!   for f = [1:6 8 9]
%!     [~, ~, alone] = standardize_features (X(f, :));
%!     assert (isequal (num2hex ([s.Center(f) s.Spread(f) s.Scale(f)]), ...
%!                      num2hex ([alone.Center alone.Spread alone.Scale])));
%!   endfor
%!   assert (isequal (s.Kept, [true(1, 6) false true true]) && isnan (s.Center(7)));
%! endfor

%!test
%! % Past 2^20 values, in smaller blocks: each feature's mean and deviation are its own, taken alone,
%! % and every column is standardised as in a set of a few columns, taken in one block.
%! randn ("seed", 5);
%! X = randn (40, 30000) .* 10 .^ (3 * randn (40, 1)) + 5 * randn (40, 1);
%! [Z, ~, s] = standardize_features (X);
%! for f = [1 2 17 40]
%!   [~, ~, alone] = standardize_features (X(f, :));
%!   assert (isequal (num2hex ([s.Center(f) s.Spread(f) s.Scale(f)]), ...
%!                    num2hex ([alone.Center alone.Spread alone.Scale])));
%! endfor
%! for columns = {1:700, 1600:1700, 29990:30000}
%!   [~, Zq] = standardize_features (X, X(:, columns{1}), "caller", s);
%!   assert (isequal (num2hex (Zq(:)), num2hex (Z(:, columns{1})(:))));
%! endfor

%!test
%! % The range of Z_ref, to the bit, from the extremes of X_ref or from a given standardization;
%! % features near the ends of the range and far from zero among them.
%! randn ("seed", 6);
%! for num_samples = [2 37 3000]
%!   X = randn (9, num_samples) .* 10 .^ (4 * randn (9, 1)) + 3 * randn (9, 1) .* 10 .^ (6 * randn (9, 1));
%!   X(2, :) = 1e300 * randn (1, num_samples);
%!   X(3, :) = 1e-300 * randn (1, num_samples) + 1e-299;
%!   X(7, :) = 2;
%!   [Z, ~, s, range] = standardize_features (X);
%!   [~, ~, ~, given] = standardize_features (X, [], "caller", s);
%!   expected = num2hex ([min(Z, [], 2), max(Z, [], 2)]);
%!   assert (isequal (size (range), [nnz(s.Kept) 2]) && isequal (num2hex (range), expected) ...
%!           && isequal (num2hex (given), expected));
%! endfor

%!test
%! % Without a caller a set with no feature left gives no rows, one column per sample, also for a
%! % single feature.
%! for X = {[1 1 1], [1 1 1; 5 5 5]}
%!   [Z, Zq, s] = standardize_features (X{1}, repmat (7, rows (X{1}), 2));
%!   assert (isequal (size (Z), [0 3]) && isequal (size (Zq), [0 2]) && ~any (s.Kept));
%! endfor

%!error id=caller:noFeatures standardize_features ([1 1 1; 5 5 5], [], "caller")
%!error <each of the 0 features> standardize_features (zeros (0, 3), [], "caller")
