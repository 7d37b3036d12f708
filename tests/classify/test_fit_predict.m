function test_fit_predict(data_dir)
  % local_gaussian_fit's accuracy table holds the leave-one-out accuracy of local_gaussian_classify
  % for every pair of its grids, the chosen pair is the best with ties to the simpler model, and
  % local_gaussian_predict gives the bits of local_gaussian_classify with the chosen settings.
  [X, y, Xq] = small_problem();
  num_ref = size(X, 2);
  text_y = arrayfun(@(v) sprintf('class %d', v), y, 'UniformOutput', false);
  % labels, fit options
  cases = {
    y,       {'NumNeighbors', [16 1 3 3], 'VarianceFloor', [0.3 0 0.01]}
    text_y,  {'NumNeighbors', [2 5], 'VarianceFloor', [0 1e-3], 'Standardize', false, ...
              'Priors', [0.2 0.3 0.5], 'ListLength', 12}
    y,       {'NumNeighbors', [4 20], 'VarianceFloor', 0.05, 'BatchSize', 7}
  };
  for c = 1:size(cases, 1)
    [labels, options] = cases{c, :};
    model = local_gaussian_fit(X, labels, options{:}, 'Progress', false);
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
    [best_row, best_column] = simplest_best(expected);
    assert(model.NumNeighbors == model.NumNeighborsGrid(best_row) && ...
           model.VarianceFloor == model.VarianceFloorGrid(best_column) && ...
           model.LeaveOneOutAccuracy == expected(best_row, best_column), ...
           'case %d: not the best pair, ties to the larger floor and then to more neighbours', c);

    chosen = [classify_options, {'VarianceFloor', model.VarianceFloor}];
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
  model = local_gaussian_fit(X, y, 'NumNeighbors', [16 20 50], 'VarianceFloor', [0 1e-300], 'Progress', false);
  assert(all(model.Accuracy(:) == model.Accuracy(1)), 'the tie fixture should tie throughout');
  assert(model.NumNeighbors == 50 && model.VarianceFloor == 1e-300, 'a tie should go to the simplest pair');

  % The model holds what prediction needs, in the fit's standardisation.
  model = local_gaussian_fit(X, y, 'Progress', false);
  assert(isequal(model.NumNeighborsGrid, [1 2 3 5 7 10 15 20 30 50]) && ...
         isequal(model.VarianceFloorGrid, [0 0.001 0.003 0.01 0.03 0.1 0.3 1]) && model.Standardize, ...
         'default grids and standardisation');
  assert(same_bits(model.Standardization.Center, mean(X, 2)) && same_bits(model.Standardization.Spread, std(X, 0, 2)), ...
         'the model should keep the reference mean and standard deviation');
  assert(isequal(local_gaussian_fit(X, y, 'NumNeighbors', [], 'VarianceFloor', [], 'Standardize', [], ...
                                    'Cluster', [], 'Progress', false), model), ...
         'options given as [] should take their defaults');

  % Progress passes through: one line per batch of the leave-one-out pass, nothing when off.
  shown = evalc('local_gaussian_fit(X, y, ''BatchSize'', 10);');
  assert(numel(strfind(shown, sprintf('local_gaussian_fit: %d of %d queries', num_ref, num_ref))) == 1 && ...
         numel(strfind(shown, sprintf(' of %d queries', num_ref))) == 4, 'the fit should show its progress');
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
  fprintf('fit and predict: %d cases, ties, progress, iris; chosen on iris k = %d, floor %g, %.1f%%\n', ...
          size(cases, 1), model.NumNeighbors, model.VarianceFloor, 100 * model.LeaveOneOutAccuracy);
end

function text = num2str_labels(labels)
  % Labels of either kind as a cell array of strings, to compare them one by one.
  if iscell(labels)
    text = labels(:);
  else
    text = arrayfun(@(v) sprintf('%.17g', v), labels(:), 'UniformOutput', false);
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
