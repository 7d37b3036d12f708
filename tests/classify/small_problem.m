function [X_ref, y_ref, X_query] = small_problem()
  % 40 reference samples of three classes (13, 14 and 13 samples) with labels 2, 5 and 9, three features,
  % 25 queries. Samples 31 and 32 repeat sample 4, so some distances tie exactly (and are zero).
  num_features = 3;
  X_ref = 3 * sin(0.7 * (1:num_features).' * (1:40) + (1:num_features).');
  X_ref(:, [31 32]) = X_ref(:, [4 4]);
  labels = [2 5 9];
  y_ref = labels(mod(floor(5 * sqrt(1:40)), 3) + 1);
  X_query = 3 * cos(0.45 * (1:num_features).' * (1:25));
end
