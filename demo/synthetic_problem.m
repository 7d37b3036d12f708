function [X_ref, y_ref, X_query] = synthetic_problem(num_references, num_queries, num_features)
  % The timing problem: num_features features (default 10), 5 classes whose means differ by half a
  % unit, samples spread deterministically by sines (references) and cosines (queries).
  if nargin < 3
    num_features = 10;
  end
  num_classes = 5;
  y_ref = mod(0:num_references - 1, num_classes);
  X_ref = 3 * sin((1:num_features).' * (1:num_references) * 0.37) + 0.5 * repmat(y_ref, num_features, 1);
  X_query = 3 * cos((1:num_features).' * (1:num_queries) * 0.29) + ...
            0.5 * repmat(mod(0:num_queries - 1, num_classes), num_features, 1);
end
