function [Z, Z_query] = fitted_features(fields, X_query)
  % The reference samples (and X_query's columns, features as given) on the features and the
  % distance the fit chose, in the order it computes them: normal scores (the reference samples'
  % alone, which lie on their knots), the standardisation, the principal axes axis by axis, the
  % relevance weights. A model with normal scores takes no queries here.
  Z = fields.X_ref;
  Z_query = [];
  with_queries = nargin > 1;
  if with_queries
    Z_query = X_query;
  end
  if ~isempty(fields.NormalScores)
    if with_queries
      error('fitted_features:scoredQueries', 'Queries on normal scores are not handled here.');
    end
    for f = 1:size(Z, 1)
      [~, at] = ismember(Z(f, :), fields.NormalScores{f}(1, :));
      Z(f, :) = fields.NormalScores{f}(2, at);
    end
  end
  if fields.Standardize
    [Z, Z_query] = standardize_features(Z, Z_query, 'fitted_features', fields.Standardization);
  end
  Z = weighted(rotated(Z, fields.PrincipalAxes), fields.FeatureWeights);
  if with_queries
    Z_query = weighted(rotated(Z_query, fields.PrincipalAxes), fields.FeatureWeights);
  end
end

function R = rotated(Z, directions)
  R = Z;
  if ~isempty(directions)
    R = zeros(size(directions, 2), size(Z, 2));
    for k = 1:size(Z, 1)
      R = R + directions(k, :).' .* Z(k, :);
    end
  end
end

function Z = weighted(Z, weights)
  if ~isempty(weights)
    Z = Z .* sqrt(weights(:));
  end
end
