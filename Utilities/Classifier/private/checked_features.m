%CHECKED_FEATURES A feature matrix as double, after the checks every classification function makes.
%   X = checked_features(X, name, caller)
%
%   X must be a real, full, two-dimensional numeric matrix of finite values; otherwise the call
%   ends with caller:badFeatures and a message that names the argument.
%
%   See also LOCAL_GAUSSIAN_CLASSIFY, LOCAL_GAUSSIAN_FIT, LOCAL_GAUSSIAN_PREDICT.

function X = checked_features(X, name, caller)
  if ~(isnumeric(X) && isreal(X) && ~issparse(X) && ndims(X) == 2)
    error([caller ':badFeatures'], '%s must be a real, full matrix of numbers.', name);
  end
  X = double(X);
  if ~all(isfinite(X(:)))
    error([caller ':badFeatures'], '%s holds a NaN or an infinite value.', name);
  end
end
