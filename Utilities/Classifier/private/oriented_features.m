%ORIENTED_FEATURES A feature matrix as CHECKED_FEATURES returns it, one column per sample.
%   X = oriented_features(X, name, layout, caller)
%
%   layout 'columns': X holds one sample per column and is returned as such; 'rows': one sample
%   per row, and X is returned transposed. The checks and errors are those of CHECKED_FEATURES.
%
%   See also CHECKED_FEATURES, REFERENCE_SET, QUERY_FEATURES.

function X = oriented_features(X, name, layout, caller)
  X = checked_features(X, name, caller);
  if strcmp(layout, 'rows')
    X = X.';
  end
end
