function test_fit_predict(data_dir)
  % local_gaussian_fit's accuracy tables hold the leave-one-out accuracy of local_gaussian_classify
  % for every pair of its grids and for every count, shrinkage weight and shrinkage floor, the
  % chosen settings are the best with ties to the simpler model (shrinkage only when strictly
  % better), and local_gaussian_predict gives the bits of local_gaussian_classify with them.
  [X, y, Xq] = small_problem();
  num_ref = size(X, 2);
  text_y = arrayfun(@(v) sprintf('class %d', v), y, 'UniformOutput', false);
  % labels, fit options
  cases = {
    y,       {'NumNeighbors', [16 1 3 3], 'VarianceFloor', [0.3 0 0.01]}
    text_y,  {'NumNeighbors', [2 5], 'VarianceFloor', [0 1e-3], 'Standardize', false, ...
              'Priors', [0.2 0.3 0.5], 'ListLength', 12, 'Shrinkage', [0 5 2 5], 'ShrinkageFloor', [0.5 0]}
    y,       {'NumNeighbors', [4 20], 'VarianceFloor', 0.05, 'BatchSize', 7, 'Shrinkage', 0}
    y,       {'NumNeighbors', [1 2], 'VarianceFloor', 0, 'Shrinkage', [1 1e3], 'ShrinkageFloor', 0}
    y,       {'NumNeighbors', [1 2], 'VarianceFloor', 0, 'Shrinkage', [1e9 1e10], 'ShrinkageFloor', [0 1e-300]}
  };
  chosen_shrinkage = zeros(1, size(cases, 1));
  for c = 1:size(cases, 1)
    [labels, options] = cases{c, :};
    % The features as standardised, through no stage: the stages have their own tests
    % (test_feature_weights, test_principal_axes, test_normal_scores).
    model = local_gaussian_fit(X, labels, options{:}, 'FeatureStages', {}, ...
                               'AverageWithin', 0, 'LocalPriors', false, 'Progress', false);
    given = struct(options{:});
    assert(isequal(model.NumNeighborsGrid, unique(given.NumNeighbors)) && ...
           isequal(model.VarianceFloorGrid, unique(given.VarianceFloor)), ...
           'case %d: the grids should be sorted, without repeats', c);
    classify_options = {'Standardize', ~isfield(given, 'Standardize'), 'Progress', false};
    for name = {'Priors', 'ListLength'}
      if isfield(given, name{1})
        classify_options = [classify_options, {name{1}, given.(name{1})}];
      end
    end
    expected = zeros(size(model.Accuracy));
    for i = 1:numel(model.NumNeighborsGrid)
      for j = 1:numel(model.VarianceFloorGrid)
        loo = local_gaussian_classify(X, labels, [], model.NumNeighborsGrid(i), 'LeaveOneOut', true, ...
                                      'VarianceFloor', model.VarianceFloorGrid(j), classify_options{:});
        expected(i, j) = sum(strcmp(num2str_labels(loo), num2str_labels(labels))) / num_ref;
      end
    end
    assert(same_bits(model.Accuracy, expected), 'case %d: the accuracy table is not leave-one-out''s', c);
    weights = 30;
    floors = [0.01 1];
    if isfield(given, 'Shrinkage')
      weights = unique(given.Shrinkage(given.Shrinkage > 0));
      floors = [];
    end
    if isfield(given, 'ShrinkageFloor')
      floors = unique(given.ShrinkageFloor);
    end
    if isempty(weights)
      floors = zeros(1, 0);
    end
    assert(isequal(model.ShrinkageGrid, weights) && isequal(model.ShrinkageFloorGrid, floors), ...
           'case %d: the shrinkage grids should be the positive weights and the floors, sorted', c);
    shrunk = zeros(numel(model.NumNeighborsGrid), numel(weights), numel(floors));
    for i = 1:size(shrunk, 1)
      for w = 1:size(shrunk, 2)
        for j = 1:size(shrunk, 3)
          loo = local_gaussian_classify(X, labels, [], model.NumNeighborsGrid(i), 'LeaveOneOut', true, ...
                                        'Shrinkage', weights(w), 'VarianceFloor', floors(j), classify_options{:});
          shrunk(i, w, j) = sum(strcmp(num2str_labels(loo), num2str_labels(labels))) / num_ref;
        end
      end
    end
    assert(same_bits(model.ShrinkageAccuracy, shrunk), ...
           'case %d: the shrinkage accuracy table is not leave-one-out''s', c);
    [best_row, best_column] = simplest_best(expected);
    best = [model.NumNeighborsGrid(best_row), model.VarianceFloorGrid(best_column), 0, expected(best_row, best_column)];
    [row, w, column] = simplest_shrunk(shrunk);
    if ~isempty(shrunk) && shrunk(row, w, column) > best(4)
      best = [model.NumNeighborsGrid(row), floors(column), weights(w), shrunk(row, w, column)];
    end
    assert(isequal([model.NumNeighbors, model.VarianceFloor, model.Shrinkage, model.LeaveOneOutAccuracy], best), ...
           ['case %d: not the best pair, ties to the larger floor and then to more neighbours, or the best ' ...
            'shrinkage when strictly better, ties to the larger weight, floor, count'], c);
    chosen_shrinkage(c) = model.Shrinkage;

    chosen = [classify_options, {'VarianceFloor', model.VarianceFloor, 'Shrinkage', model.Shrinkage}];
    [predicted, ~, scores] = local_gaussian_predict(model, Xq, 'Progress', false);
    [expected_labels, ~, expected_scores] = local_gaussian_classify(X, labels, Xq, model.NumNeighbors, chosen{:});
    assert(same_bits(scores, expected_scores) && same_bits(predicted, expected_labels), ...
           'case %d: predict should give the bits of classify with the chosen settings', c);
    [~, ~, batched] = local_gaussian_predict(model, Xq, 'BatchSize', 4, 'Progress', false);
    assert(same_bits(batched, scores), 'case %d: the batch size should not change predictions', c);
    [loo_labels, ~, loo_scores] = local_gaussian_predict(model, [], 'LeaveOneOut', true, 'Progress', false);
    [~, ~, expected_scores] = local_gaussian_classify(X, labels, [], model.NumNeighbors, 'LeaveOneOut', true, chosen{:});
    assert(same_bits(loo_scores, expected_scores) && ...
           mean(strcmp(num2str_labels(loo_labels), num2str_labels(labels(:)))) == model.LeaveOneOutAccuracy, ...
           'case %d: leave-one-out predictions should give the chosen accuracy', c);
  end

  % Ties: counts from 16 up take every sample of these classes (13 and 14 each) and a floor of
  % 1e-300 leaves every variance as it is, so the table is one value; the simplest pair wins.
  model = local_gaussian_fit(X, y, 'NumNeighbors', [16 20 50], 'VarianceFloor', [0 1e-300], ...
                             'FeatureStages', {}, 'LocalPriors', false, 'Progress', false);
  assert(all(model.Accuracy(:) == model.Accuracy(1)), 'the tie fixture should tie throughout');
  assert(model.NumNeighbors == 50 && model.VarianceFloor == 1e-300, 'a tie should go to the simplest pair');
  % Ties where the two orders part: the larger floor with fewer neighbours against more neighbours
  % with the smaller floor. The larger floor wins.
  X_tie = [0 -4 -2 -4 -2 2 2 -5 1 1; 0 -2 -3 -4 3 -1 -3 0 3 -7];
  model = local_gaussian_fit(X_tie, [1 1 1 1 1 2 2 2 2 2], 'NumNeighbors', [1 3], 'VarianceFloor', [0 1], ...
                             'Shrinkage', 0, 'FeatureStages', {}, 'LocalPriors', false, 'Standardize', false, ...
                             'Progress', false);
  assert(isequal(model.Accuracy == max(model.Accuracy(:)), [true true; true false]), ...
         'the fixture should tie at 1 neighbour with floor 1 and at 3 neighbours without one');
  assert(model.NumNeighbors == 1 && model.VarianceFloor == 1, ...
         'a tie should go to the larger floor before more neighbours');

  % The model holds what prediction needs, in the fit's standardisation.
  model = local_gaussian_fit(X, y, 'Progress', false);
  assert(isequal(model.NumNeighborsGrid, [1 2 3 5 7 10 15 20 30 50]) && ...
         isequal(model.VarianceFloorGrid, [0 0.001 0.003 0.01 0.03 0.1 0.3 1]) && model.Standardize && ...
         isequal(model.ShrinkageGrid, 30) && isequal(model.ShrinkageFloorGrid, [0.01 1]) && ...
         isempty(model.FeatureWeights), 'default grids and standardisation, the plain distance chosen');
  assert(same_bits(model.Standardization.Center, mean(X, 2)) && same_bits(model.Standardization.Spread, std(X, 0, 2)), ...
         'the model should keep the reference mean and standard deviation');
  assert(isequal(local_gaussian_fit(X, y, 'NumNeighbors', [], 'VarianceFloor', [], 'Standardize', [], ...
                                    'Shrinkage', [], 'ShrinkageFloor', [], 'FeatureWeights', [], 'PrincipalAxes', [], 'AverageWithin', [], 'LocalPriors', [], ...
                                    'Cluster', [], 'Progress', false), model), ...
         'options given as [] should take their defaults');
  % Prediction reads the model's standardization: with every spread doubled, the bits of the
  % standardised features halved.
  halved = model;
  halved.Standardization.Spread = 2 * model.Standardization.Spread;
  [Z, Zq] = standardize_features(X, Xq);
  [~, ~, scores] = local_gaussian_predict(halved, Xq, 'Progress', false);
  settings = model.AveragedSettings;
  [~, ~, expected_scores] = local_gaussian_classify(Z / 2, y, Zq / 2, settings(:, 1), ...
                                                 'VarianceFloor', settings(:, 2), 'Shrinkage', settings(:, 3), ...
                                                 'LocalPriors', settings(:, 4), 'Standardize', false, 'Progress', false);
  assert(same_bits(scores, expected_scores), 'predict should standardise with the model''s standardization');

  % Progress passes through: one line per batch of each leave-one-out pass (the plain distance,
  % the principal axes, then the weighted distance), nothing when off.
  shown = evalc('local_gaussian_fit(X, y, ''BatchSize'', 10);');
  assert(numel(strfind(shown, sprintf('local_gaussian_fit: %d of %d queries', num_ref, num_ref))) == 3 && ...
         numel(strfind(shown, sprintf(' of %d queries', num_ref))) == 12, 'the fit should show its progress');
  assert(isempty(evalc('local_gaussian_fit(X, y, ''BatchSize'', 10, ''Progress'', false);')), ...
         'Progress false should print nothing');

  % The bundled iris data: the accuracy table's column for no floor is classify's leave-one-out.
  [iris, iris_y] = read_labelled_csv(fullfile(data_dir, 'iris.csv'));
  model = local_gaussian_fit(iris, iris_y, 'Progress', false);
  for i = [1 4 7]
    loo = local_gaussian_classify(iris, iris_y, [], model.NumNeighborsGrid(i), 'LeaveOneOut', true, ...
                                  'Standardize', true, 'Progress', false);
    assert(model.Accuracy(i, 1) == mean(loo(:) == iris_y(:)), 'iris, k = %d: not classify''s accuracy', ...
           model.NumNeighborsGrid(i));
  end
  assert(any(chosen_shrinkage > 0) && any(chosen_shrinkage == 0), ...
         'the cases should choose shrinkage at least once and not always');
  fprintf('fit and predict: %d cases (shrinkage chosen in %d), ties, progress, iris; chosen on iris k = %d, floor %g, %.1f%%\n', ...
          size(cases, 1), sum(chosen_shrinkage > 0), model.NumNeighbors, model.VarianceFloor, ...
          100 * model.LeaveOneOutAccuracy);
end

function text = num2str_labels(labels)
  % Labels of either kind as a cell array of strings, to compare them one by one.
  if iscell(labels)
    text = labels(:);
  else
    text = arrayfun(@(v) sprintf('%.17g', v), labels(:), 'UniformOutput', false);
  end
end

function [row, weight, column] = simplest_shrunk(accuracy)
  % The same scan over counts x weights x floors: the later one on ties, weights first, then floors.
  row = 1;
  weight = 1;
  column = 1;
  for w = 1:size(accuracy, 2)
    for j = 1:size(accuracy, 3)
      for i = 1:size(accuracy, 1)
        if accuracy(i, w, j) >= accuracy(row, weight, column)
          row = i;
          weight = w;
          column = j;
        end
      end
    end
  end
end

function [row, column] = simplest_best(accuracy)
  % Written out as a scan: the most accurate pair, the later (simpler) one on ties, floors first.
  row = 1;
  column = 1;
  for j = 1:size(accuracy, 2)
    for i = 1:size(accuracy, 1)
      if accuracy(i, j) >= accuracy(row, column)
        row = i;
        column = j;
      end
    end
  end
end
