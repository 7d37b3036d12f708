function [Z, Z_query] = fitted_features(fields, X_query)
  % The reference samples (and X_query's columns, features as given) on the features and the
  % distance the fit chose: the standardisation, then every stage the model took, in the order
  % and the way prediction replays them (FEATURE_STAGES).
  if nargin < 2
    X_query = zeros(size(fields.X_ref, 1), 0);
  end
  [Z, Z_query] = deal(fields.X_ref, X_query);
  if fields.Standardize
    [Z, Z_query] = standardize_features(Z, Z_query, 'fitted_features', fields.Standardization);
  end
  for stage = feature_stages()
    if ~isempty(fields.(stage.name))
      Z = stage.apply(fields, fields.X_ref, Z);
      Z_query = stage.apply(fields, X_query, Z_query);
    end
  end
end
