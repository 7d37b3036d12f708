function test_shrinkage()
  % Shrinkage draws every local Gaussian toward its whole class's: with the option off every
  % result keeps the bits it had before the option existed; on, classification gives the bits of
  % the plug-ins' moments put through the host-side shrinkage by hand, a large weight gives the
  % labels of one Gaussian per class, and the fit takes it where it classifies more samples right.
  [X, y, Xq] = small_problem();
  num_ref = size(X, 2);

  % Off: the bits of no option, in classification and in the fit.
  for arguments = {{Xq}, {[], 'LeaveOneOut', true}}
    queries = arguments{1};
    [labels, posterior, scores] = local_gaussian_classify(X, y, queries{1}, 4, queries{2:end}, 'Progress', false);
    [off_labels, off_posterior, off_scores] = local_gaussian_classify(X, y, queries{1}, 4, queries{2:end}, ...
                                                                      'Shrinkage', 0, 'Progress', false);
    assert(same_bits(off_scores, scores) && same_bits(off_posterior, posterior) && same_bits(off_labels, labels), ...
           'Shrinkage 0 should change no bit');
  end
  model = local_gaussian_fit(X, y, 'Progress', false);
  off = local_gaussian_fit(X, y, 'Shrinkage', 0, 'Progress', false);
  assert(same_bits(off.Accuracy, model.Accuracy) && off.Shrinkage == 0 && isempty(off.ShrinkageGrid) && ...
         isempty(off.ShrinkageFloorGrid) && isempty(off.ShrinkageAccuracy), ...
         'a fit without shrinkage should keep its table and try no weight');

  % On: the plug-ins' lists and moments, shrunk by hand, then the floor and ClassScore.
  k = 3;
  weight = 7;
  floor = 0.2;
  % Leave-one-out leaves the query out of its lists and of its own class's moments.
  codes = 1 + (y >= 5) + (y >= 9);
  runs = {Xq, [], {}; X, 1:num_ref, {'LeaveOneOut', true}};
  for r = 1:size(runs, 1)
    [queries, self, options] = runs{r, :};
    IX = ClassNeighbors(X, y, queries, k, [2; 5; 9], num_ref, self, 1);
    [means, vars] = ClassMoments(X, y, IX, k, [2; 5; 9]);
    [class_means, class_vars] = whole_class_moments(X, codes, 3, size(queries, 2), self);
    [means, vars] = shrunk_moments(means, vars, listed_neighbour_counts(IX, codes, 3, k), class_means, ...
                                   class_vars, weight);
    expected = ClassScore(queries, means, vars + floor, [13; 14; 13] / 40, 3);
    for batch_size = [1 7 40]
      [~, ~, scores] = local_gaussian_classify(X, y, queries, k, options{:}, 'Shrinkage', weight, ...
                                               'VarianceFloor', floor, 'BatchSize', batch_size, ...
                                               'Standardize', false, 'Progress', false);
      assert(same_bits(scores, expected), 'run %d, batch size %d: not the shrunk moments'' scores', r, batch_size);
    end
  end

  % Two shells around one centre: near neighbours of either class are alike, the spread of each
  % class is not. A large weight gives the labels of one Gaussian per class (leave-one-out moments
  % of every class, written out below), which differ from the local model's.
  [shells, shell_y] = two_shells();
  local = local_gaussian_classify(shells, shell_y, [], 2, 'LeaveOneOut', true, 'Progress', false);
  global_labels = local_gaussian_classify(shells, shell_y, [], 2, 'LeaveOneOut', true, 'Shrinkage', 1e10, ...
                                          'Progress', false);
  assert(isequal(global_labels, one_gaussian_per_class(shells, shell_y)), ...
         'a large weight should give the labels of one Gaussian per class');
  assert(any(global_labels ~= local), 'the shells should change labels under shrinkage');
  assert(mean(global_labels(:) == shell_y(:)) > mean(local(:) == shell_y(:)) + 0.2, ...
         'one Gaussian per class should classify the shells better');

  % The fit takes shrinkage there, ties to the larger weight (1e9 and 1e10 classify alike), and
  % prediction applies it.
  model = local_gaussian_fit(shells, shell_y, 'NumNeighbors', [1 2], 'Shrinkage', [1e9 1e10], ...
                             'ShrinkageFloor', 0, 'AverageWithin', 0, 'Progress', false);
  assert(model.Shrinkage == 1e10 && isequal(model.ShrinkageAccuracy(:, 1), model.ShrinkageAccuracy(:, 2)) && ...
         model.LeaveOneOutAccuracy > max(model.Accuracy(:)), 'the fit should take the larger weight');
  assert(~isempty(strfind(evalc('disp(model)'), 'variance floor 0, shrinkage 1e+10,')), ...
         'the model''s summary should show the chosen shrinkage');
  queries = [0.5 * shells(:, 1:3), 1.5 * shells(:, 4:6)];
  [labels, ~, scores] = local_gaussian_predict(model, queries, 'Progress', false);
  [expected_labels, ~, expected_scores] = local_gaussian_classify(shells, shell_y, queries, model.NumNeighbors, ...
      'Standardize', true, 'VarianceFloor', model.VarianceFloor, 'Shrinkage', 1e10, 'Progress', false);
  assert(same_bits(scores, expected_scores) && same_bits(labels, expected_labels), ...
         'predict should classify with the chosen shrinkage');
  loo = local_gaussian_predict(model, [], 'LeaveOneOut', true, 'Progress', false);
  assert(mean(loo(:) == shell_y(:)) == model.LeaveOneOutAccuracy, 'prediction should reproduce the fit''s accuracy');
  % A model from before shrinkage existed has none.
  old = rmfield(struct(model), 'Shrinkage');
  [~, ~, old_scores] = local_gaussian_predict(old, queries, 'Progress', false);
  [~, ~, plain_scores] = local_gaussian_classify(shells, shell_y, queries, model.NumNeighbors, 'Standardize', true, ...
      'VarianceFloor', model.VarianceFloor, 'Progress', false);
  assert(same_bits(old_scores, plain_scores), 'a model without the field should predict without shrinkage');

  % Bad values.
  bad = {
    @() local_gaussian_classify(X, y, Xq, 3, 'Shrinkage', -1),        'local_gaussian_classify:badShrinkage'
    @() local_gaussian_classify(X, y, Xq, 3, 'Shrinkage', Inf),       'local_gaussian_classify:badShrinkage'
    @() local_gaussian_classify(X, y, Xq, 3, 'Shrinkage', [1 -2]),    'local_gaussian_classify:badShrinkage'
    @() local_gaussian_fit(X, y, 'Shrinkage', NaN),                   'local_gaussian_fit:badShrinkage'
    @() local_gaussian_fit(X, y, 'ShrinkageFloor', -1),               'local_gaussian_fit:badShrinkageFloor'
    @() local_gaussian_predict(setfield(model, 'Shrinkage', -1), queries), 'local_gaussian_predict:badModel'
  };
  for b = 1:size(bad, 1)
    id = caught_error(bad{b, 1});
    assert(strcmp(id, bad{b, 2}), 'case %d: expected %s, got %s', b, bad{b, 2}, id);
  end
  fprintf('shrinkage: off keeps the bits, the chain by hand, shells %.0f%% local against %.0f%% shrunk\n', ...
          100 * mean(local(:) == shell_y(:)), 100 * mean(global_labels(:) == shell_y(:)));
end

function [X, y] = two_shells()
  % 30 points on a sphere of radius about 1 (class 1) and 30 on one of radius about 3 (class 2),
  % spread evenly by the golden angle.
  i = 0:29;
  height = 1 - (2 * i + 1) / 30;
  around = 2.399963229728653 * i;
  directions = [sqrt(1 - height .^ 2) .* cos(around); sqrt(1 - height .^ 2) .* sin(around); height];
  X = [bsxfun(@times, 1 + 0.2 * sin(3 * i), directions), bsxfun(@times, 3 + 0.6 * cos(5 * i), directions(:, [2:end 1]))];
  y = [ones(1, 30), 2 * ones(1, 30)];
end

function labels = one_gaussian_per_class(X, y)
  % Leave-one-out: every sample against each class's mean and unbiased variance over the others.
  labels = zeros(numel(y), 1);
  classes = unique(y);
  for q = 1:numel(y)
    scores = zeros(1, numel(classes));
    for c = 1:numel(classes)
      members = X(:, y == classes(c) & (1:numel(y)) ~= q);
      m = mean(members, 2);
      v = var(members, 0, 2);
      scores(c) = -2 * log(mean(y == classes(c))) + sum(log(v) + (X(:, q) - m) .^ 2 ./ v);
    end
    [~, best] = min(scores);
    labels(q) = classes(best);
  end
end
