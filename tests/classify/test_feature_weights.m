function test_feature_weights()
  % The fit's relevance-weighted distance: taken only when it classifies more samples right, its
  % tables those of classification on the weighted standardised features, prediction the bits of
  % that classification; off, or not tried, the model of the plain distance.
  % One feature carries the classes, eight of noise do not; the neighbours of the plain distance
  % are chosen mostly by the noise. The queries come from the same two classes.
  randn('state', 7);
  num_ref = 80;
  y = 1 + (1:num_ref > num_ref / 2);
  X = [1.2 * y + 0.8 * randn(1, num_ref); 3 * randn(8, num_ref)];
  yq = 1 + mod(0:39, 2);
  Xq = [1.2 * yq + 0.8 * randn(1, 40); 3 * randn(8, 40)];
  grids = {'NumNeighbors', [1 3 10], 'VarianceFloor', [0 0.1 1], 'AverageWithin', 0, 'LocalPriors', false, ...
           'Progress', false};
  model = local_gaussian_fit(X, y, grids{:});
  plain = local_gaussian_fit(X, y, grids{:}, 'FeatureWeights', false);
  assert(isempty(plain.FeatureWeights), 'off, the model should hold no weights');
  assert(isequal(size(model.FeatureWeights), [1 9]) && all(model.FeatureWeights > 0) && ...
         model.FeatureWeights(1) > 2 * max(model.FeatureWeights(2:end)), ...
         'the class-carrying feature should weigh most');
  assert(model.LeaveOneOutAccuracy > plain.LeaveOneOutAccuracy, ...
         'the weighted distance is taken only when strictly better');

  % Its tables are leave-one-out classification on the weighted standardised features.
  [Z, Zq] = standardize_features(X, Xq);
  scale = sqrt(model.FeatureWeights(:));
  options = {'Standardize', false, 'Progress', false};
  for i = 1:numel(model.NumNeighborsGrid)
    for j = 1:numel(model.VarianceFloorGrid)
      loo = local_gaussian_classify(Z .* scale, y, [], model.NumNeighborsGrid(i), 'LeaveOneOut', true, ...
                                    'VarianceFloor', model.VarianceFloorGrid(j), options{:});
      assert(model.Accuracy(i, j) == sum(loo(:) == y(:)) / num_ref, 'pair (%d, %d): not leave-one-out''s', i, j);
    end
  end
  % Prediction: the bits of classification on the weighted features, queries and leave-one-out.
  chosen = {model.NumNeighbors, 'VarianceFloor', model.VarianceFloor, 'Shrinkage', model.Shrinkage, options{:}};
  [labels, posterior, scores] = local_gaussian_predict(model, Xq, 'Progress', false);
  [expected_labels, expected_posterior, expected_scores] = local_gaussian_classify(Z .* scale, y, Zq .* scale, chosen{:});
  assert(same_bits(scores, expected_scores) && same_bits(posterior, expected_posterior) && ...
         isequal(labels, expected_labels), 'predict should classify the weighted features');
  [~, ~, loo_scores] = local_gaussian_predict(model, [], 'LeaveOneOut', true, 'Progress', false);
  [~, ~, expected_scores] = local_gaussian_classify(Z .* scale, y, [], chosen{:}, 'LeaveOneOut', true);
  assert(same_bits(loo_scores, expected_scores), 'leave-one-out predict should classify the weighted features');
  % The weights change labels here, and for the better.
  plain_labels = local_gaussian_predict(plain, Xq, 'Progress', false);
  assert(sum(labels(:) == yq(:)) > sum(plain_labels(:) == yq(:)), ...
         'the weights should classify more of the fixture''s queries right');
  % A model of an earlier version, without the field, classifies on the plain distance.
  older = rmfield(struct(plain), 'FeatureWeights');
  [~, ~, older_scores] = local_gaussian_predict(older, Xq, 'Progress', false);
  [~, ~, plain_scores] = local_gaussian_predict(plain, Xq, 'Progress', false);
  assert(same_bits(older_scores, plain_scores), 'a model without FeatureWeights should use the plain distance');

  % A feature whose class means are equal has no weight, a constant one (kept without the
  % standardisation) none that can be had: the weighted distance is not tried, and the model is
  % the plain one.
  equal_means = repmat([-1 1], 1, num_ref / 2) .* (1 + (1:num_ref > num_ref / 2));
  for unweighable = {{[X; equal_means]}, {[X; 5 * ones(1, num_ref)], 'Standardize', false}}
    given = unweighable{1};
    model = local_gaussian_fit(given{1}, y, given{2:end}, grids{:});
    assert(isequal(model, local_gaussian_fit(given{1}, y, given{2:end}, grids{:}, 'FeatureWeights', false)), ...
           'with a feature of %s the weights should not be tried', ...
           merge(numel(given) == 1, 'equal class means', 'one value'));
  end

  % Over 1,000 samples the two distances are compared on every m-th sample (here every 2nd of
  % 1,200) and only the chosen one is tuned on the rest: three passes of 600 queries, none of
  % 1,200. The tables are still every sample's, of the chosen distance.
  num_large = 1200;
  y_large = 1 + (1:num_large > num_large / 2);
  X_large = [1.2 * y_large + 0.8 * randn(1, num_large); 3 * randn(8, num_large)];
  small_grids = {'NumNeighbors', [1 5], 'VarianceFloor', [0.1 1], 'Shrinkage', 0, 'FeatureStages', 'FeatureWeights'};
  shown = evalc('model = local_gaussian_fit(X_large, y_large, small_grids{:}, ''BatchSize'', 300);');
  assert(numel(strfind(shown, ' of 600 queries')) == 6 && isempty(strfind(shown, ' of 1200 queries')), ...
         'the fit should compare on half the samples and tune the rest once: %s', shown);
  % With one distance there is nothing to compare: one pass over every sample.
  shown = evalc('local_gaussian_fit(X_large, y_large, small_grids{:}, ''FeatureWeights'', false, ''BatchSize'', 300);');
  assert(numel(strfind(shown, ' of 1200 queries')) == 4 && isempty(strfind(shown, ' of 600 queries')), ...
         'without feature weights the fit should tune every sample in one pass: %s', shown);
  Z_large = standardize_features(X_large);
  compared = 1:2:num_large;
  best_compared = zeros(1, 2);
  for weighted = [false true]
    Z = Z_large;
    if weighted
      Z = Z_large .* sqrt(model.FeatureWeights(:));
    end
    table = zeros(2, 2);
    compared_right = zeros(2, 2);
    for i = 1:2
      for j = 1:2
        loo = local_gaussian_classify(Z, y_large, [], model.NumNeighborsGrid(i), 'LeaveOneOut', true, ...
                                      'VarianceFloor', model.VarianceFloorGrid(j), options{:});
        right = loo(:) == y_large(:);
        table(i, j) = sum(right) / num_large;
        compared_right(i, j) = sum(right(compared));
      end
    end
    best_compared(1 + weighted) = max(compared_right(:));
    if weighted
      assert(isequal(model.Accuracy, table), 'the tables should be every sample''s, on the weighted distance');
    end
  end
  assert(best_compared(2) > best_compared(1), ...
         'the weighted distance is taken for classifying more of the compared samples right');
end

