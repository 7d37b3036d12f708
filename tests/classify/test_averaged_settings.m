function test_averaged_settings()
  % Classification with several settings at once, and the fit's averaging over the settings that
  % its leave-one-out counts cannot tell apart.
  randn('state', 11);
  y = 1 + mod(0:119, 3);
  X = [y + 0.9 * randn(1, 120); 0.5 * y + randn(1, 120); randn(2, 120)];
  Xq = [1 + mod(0:29, 3) + 0.9 * randn(1, 30); randn(3, 30)];
  quiet = {'Progress', false};

  % Several settings: the scores are -2 log of the mean of the single settings' posteriors, the
  % posterior is that of these scores, the label the lowest score's; queries and leave-one-out.
  % Consecutive settings of one count and shrinkage (scored together), others between them.
  counts = [3 3 7 7 7 20];
  floors = [0.1 1 0 0.3 1 0.01];
  shrinkage = [0 0 30 30 0 30];
  for run = {{Xq}, {[], 'LeaveOneOut', true}}
    given = run{1};
    total = 0;
    for s = 1:numel(counts)
      [~, posterior] = local_gaussian_classify(X, y, given{1}, counts(s), given{2:end}, ...
                                               'VarianceFloor', floors(s), 'Shrinkage', shrinkage(s), quiet{:});
      total = total + posterior;
    end
    expected_scores = -2 * log(total / numel(counts));
    [labels, posterior, scores] = local_gaussian_classify(X, y, given{1}, counts, given{2:end}, ...
                                                          'VarianceFloor', floors, 'Shrinkage', shrinkage, quiet{:});
    [~, lowest] = min(expected_scores, [], 2);
    assert(same_bits(scores, expected_scores), 'scores should be -2 log of the mean posterior');
    assert(same_bits(posterior, posterior_of(expected_scores)) && isequal(labels, lowest(:)), ...
           'posterior and labels should be those of the averaged scores');
  end
  % A scalar among the settings counts for all of them.
  [~, ~, scalar_floor] = local_gaussian_classify(X, y, Xq, [3 7], 'VarianceFloor', 0.1, quiet{:});
  [~, ~, both_floors] = local_gaussian_classify(X, y, Xq, [3 7], 'VarianceFloor', [0.1 0.1], quiet{:});
  assert(same_bits(scalar_floor, both_floors), 'a scalar floor should count for every setting');
  % A query that no setting gives a class (every score +Inf, far out without standardisation)
  % gets NaN scores and posterior and no label; the others are classified.
  far = [Xq(:, 1:2), 1e200 * ones(4, 1)];
  state = warning('off', 'local_gaussian_classify:unclassified');
  [labels, posterior, scores] = local_gaussian_classify(X, y, far, [3 7], 'VarianceFloor', [0 1], ...
                                                        'Standardize', false, quiet{:});
  warning(state);
  assert(all(isnan(scores(3, :))) && all(isnan(posterior(3, :))) && isnan(labels(3)) && ...
         all(isfinite(labels(1:2))), 'a query without a class in every setting should get none');
  [id, message] = caught_error(@() local_gaussian_classify(X, y, Xq, [3 7 9], 'VarianceFloor', [0 1]));
  assert(strcmp(id, 'local_gaussian_classify:badSettings'), 'mismatched settings: %s', message);
  id = caught_error(@() local_gaussian_classify(X, y, Xq, [3 0]));
  assert(strcmp(id, 'local_gaussian_classify:badNumNeighbors'), 'a count of 0 among several: %s', id);

  % The fit averages every setting within AverageWithin standard errors of the chosen one's
  % count of correct labels, the chosen one first; the tables are those of the fit without it.
  model = local_gaussian_fit(X, y, quiet{:});
  single = local_gaussian_fit(X, y, 'AverageWithin', 0, quiet{:});
  assert(isempty(single.AveragedSettings), 'width 0 should average nothing');
  assert(isequal(rmfield(struct(model), 'AveragedSettings'), rmfield(struct(single), 'AveragedSettings')), ...
         'the averaging should change nothing else in the model');
  for width = [1 2 5]
    averaged = local_gaussian_fit(X, y, 'AverageWithin', width, quiet{:}).AveragedSettings;
    assert(isequal(sortrows(averaged), sortrows(settings_within(model, width))), ...
           'width %g: not the settings of the band', width);
    assert(isequal(averaged(1, :), [model.NumNeighbors, model.VarianceFloor, model.Shrinkage, model.LocalPriors]), ...
           'the chosen setting should come first');
  end
  assert(size(model.AveragedSettings, 1) > 1, 'the fixture should give a band of several settings');
  % Classes far apart: every sample right for many settings, no standard error, and the band is
  % the settings tied with the chosen one.
  apart = local_gaussian_fit([X(1, :) + 10 * y; X(2:end, :)], y, quiet{:});
  assert(apart.LeaveOneOutAccuracy == 1 && size(apart.AveragedSettings, 1) > 1 && ...
         isequal(sortrows(apart.AveragedSettings), sortrows(settings_within(apart, 2))), ...
         'with every sample right the band should be the tied settings');

  % Prediction classifies with those settings at once, to the bit, queries and leave-one-out; a
  % model without the field (an earlier version's) or with it empty uses the chosen one alone.
  [Z, Zq] = standardize_features(X, Xq);
  scale = sqrt(model.FeatureWeights(:));
  if isempty(scale)
    scale = 1;
  end
  settings = model.AveragedSettings;
  as_classified = {'VarianceFloor', settings(:, 2), 'Shrinkage', settings(:, 3), 'LocalPriors', settings(:, 4), ...
                   'Standardize', false, quiet{:}};
  [labels, posterior, scores] = local_gaussian_predict(model, Xq, quiet{:});
  [expected_labels, expected_posterior, expected_scores] = ...
      local_gaussian_classify(Z .* scale, y, Zq .* scale, settings(:, 1), as_classified{:});
  assert(same_bits(scores, expected_scores) && same_bits(posterior, expected_posterior) && ...
         isequal(labels, expected_labels), 'predict should classify with every averaged setting');
  [~, ~, loo_scores] = local_gaussian_predict(model, [], 'LeaveOneOut', true, quiet{:});
  [~, ~, expected_scores] = local_gaussian_classify(Z .* scale, y, [], settings(:, 1), as_classified{:}, ...
                                                    'LeaveOneOut', true);
  assert(same_bits(loo_scores, expected_scores), 'leave-one-out predict should average too');
  [~, ~, single_scores] = local_gaussian_predict(single, Xq, quiet{:});
  [~, ~, older_scores] = local_gaussian_predict(rmfield(struct(model), 'AveragedSettings'), Xq, quiet{:});
  assert(same_bits(older_scores, single_scores), 'a model without the field should use the chosen setting');
  % The averaging changes labels here.
  single_labels = local_gaussian_predict(single, Xq, quiet{:});
  assert(any(single_labels ~= labels), 'the fixture should show the averaging change a label');

  id = caught_error(@() local_gaussian_fit(X, y, 'AverageWithin', -1));
  assert(strcmp(id, 'local_gaussian_fit:badAverageWithin'), 'a negative width: %s', id);
end

function posterior = posterior_of(scores)
  % exp(-score / 2) normalised over each row, taken at the row's lowest score.
  weights = exp(-(scores - min(scores, [], 2)) / 2);
  posterior = weights ./ sum(weights, 2);
end

function settings = settings_within(model, width)
  % The band from the model's own tables, read separately from the fit's code.
  num_ref = size(model.X_ref, 2);
  best = round(model.LeaveOneOutAccuracy * num_ref);
  lowest = best - width * sqrt(best * (num_ref - best) / num_ref);
  settings = zeros(0, 4);
  plain = {model.Accuracy, model.LocalPriorAccuracy};
  shrunk = {model.ShrinkageAccuracy, model.LocalPriorShrinkageAccuracy};
  for local = 0:1
    if isempty(plain{local + 1})
      continue;
    end
    for i = 1:numel(model.NumNeighborsGrid)
      for j = 1:numel(model.VarianceFloorGrid)
        if round(plain{local + 1}(i, j) * num_ref) >= lowest
          settings(end + 1, :) = [model.NumNeighborsGrid(i), model.VarianceFloorGrid(j), 0, local];
        end
      end
      for w = 1:numel(model.ShrinkageGrid)
        for g = 1:numel(model.ShrinkageFloorGrid)
          if round(shrunk{local + 1}(i, w, g) * num_ref) >= lowest
            settings(end + 1, :) = [model.NumNeighborsGrid(i), model.ShrinkageFloorGrid(g), ...
                                    model.ShrinkageGrid(w), local];
          end
        end
      end
    end
  end
end
