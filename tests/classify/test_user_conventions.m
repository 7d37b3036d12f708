function test_user_conventions()
  % The habits of the statistics classifiers' users give the bits of the project's own spellings:
  % one sample per row, ClassNames picking and ordering classes, 'Prior' with 'empirical' or
  % 'uniform' (cut short) or a struct of class names and probabilities, 'ListLength' Inf, 'on'/'off'
  % switches, a char matrix of labels.
  [X, y, Xq] = small_problem();
  quiet = {'Progress', false};

  % One sample per row: classify (queries, leave-one-out), fit and predict.
  runs = {{Xq}, {Xq.'}; {[], 'LeaveOneOut', true}, {X.', 'LeaveOneOut', true}};
  for r = 1:size(runs, 1)
    [labels, ~, scores] = local_gaussian_classify(X, y, runs{r, 1}{1}, 4, runs{r, 1}{2:end}, quiet{:});
    [row_labels, ~, row_scores] = local_gaussian_classify(X.', y, runs{r, 2}{1}, 4, runs{r, 2}{2:end}, ...
                                                       'ObservationsIn', 'rows', quiet{:});
    assert(same_bits(row_scores, scores) && same_bits(row_labels, labels), ...
           'run %d: rows should give the bits of columns', r);
  end
  grids = {'NumNeighbors', [2 4 8], 'VarianceFloor', [0 0.1], quiet{:}};
  model = local_gaussian_fit(X, y, grids{:});
  row_model = local_gaussian_fit(X.', y, grids{:}, 'obs', 'rows');
  assert(isequal(struct(row_model), struct(model)) && same_bits(row_model.Accuracy, model.Accuracy), ...
         'a fit on rows should give the model of a fit on columns');
  [labels, ~, scores] = local_gaussian_predict(model, Xq, quiet{:});
  [row_labels, ~, row_scores] = local_gaussian_predict(row_model, Xq.', 'ObservationsIn', 'rows', quiet{:});
  assert(same_bits(row_scores, scores) && same_bits(row_labels, labels), 'predict: rows should give the bits of columns');

  % ClassNames: the named classes alone, in the order named.
  kept = y ~= 5;
  [labels, ~, scores] = local_gaussian_classify(X(:, kept), y(kept), Xq, 4, quiet{:});
  [named_labels, ~, named_scores] = local_gaussian_classify(X, y, Xq, 4, 'ClassNames', [9 2], quiet{:});
  assert(same_bits(named_scores, scores(:, [2 1])) && same_bits(named_labels, labels), ...
         'ClassNames [9 2]: the scores of classes 9 and 2 alone, in that order');
  named_model = local_gaussian_fit(X, y, grids{:}, 'ClassNames', [9 2]);
  subset_model = local_gaussian_fit(X(:, kept), y(kept), grids{:});
  assert(isequal(named_model.Classes, [9; 2]) && named_model.NumNeighbors == subset_model.NumNeighbors && ...
         same_bits(named_model.Accuracy, subset_model.Accuracy), 'the fit should keep the named classes alone');
  [~, ~, subset_scores] = local_gaussian_predict(subset_model, Xq, quiet{:});
  [~, ~, named_scores] = local_gaussian_predict(named_model, Xq, quiet{:});
  assert(same_bits(named_scores, subset_scores(:, [2 1])), 'predict should keep the order of ClassNames');

  % Priors: 'empirical' is the default, 'uniform' equal priors; Prior is Priors.
  [~, ~, default_scores] = local_gaussian_classify(X, y, Xq, 4, quiet{:});
  [~, ~, uniform_scores] = local_gaussian_classify(X, y, Xq, 4, 'Priors', [1; 1; 1] / 3, quiet{:});
  assert(~same_bits(default_scores, uniform_scores), 'the fixture''s classes should differ in size');
  [~, ~, given_scores] = local_gaussian_classify(X, y, Xq, 4, 'Priors', [0.2 0.3 0.5], quiet{:});
  % The statistics classifiers' struct of priors, by class name, in another order than the classes'.
  named = struct('ClassNames', [9 2 5], 'ClassProbs', [0.5 0.2 0.3]);
  % arguments, the scores expected
  same = {
    {'Prior', 'empirical'},        default_scores
    {'prior', 'Uniform'},          uniform_scores
    {'Prior', [1 1 1] / 3},        uniform_scores
    {'ListLength', Inf},           default_scores
    {'Standardize', 'on'},         default_scores
    {'Progress', 'off', 'Pri', []}, default_scores
    {'Prior', 'unif'},             uniform_scores
    {'Prior', 'EMP'},              default_scores
    {'Prior', named},              given_scores
    {'ObservationsIn', 'Col'},     default_scores
    {'BatchSize', 1e15},           default_scores
  };
  for c = 1:size(same, 1)
    [~, ~, got] = local_gaussian_classify(X, y, Xq, 4, same{c, 1}{:}, quiet{:});
    assert(same_bits(got, same{c, 2}), 'case %d: not the bits of the project''s own spelling', c);
  end
  [~, ~, loo] = local_gaussian_classify(X, y, [], 4, 'LeaveOneOut', 'on', quiet{:});
  [~, ~, loo_inf] = local_gaussian_classify(X, y, [], 4, 'LeaveOneOut', true, 'ListLength', Inf, quiet{:});
  assert(same_bits(loo_inf, loo), 'ListLength Inf with leave-one-out: every other sample');
  assert(isempty(evalc('local_gaussian_classify(X, y, Xq, 4, ''BatchSize'', 7, ''Progress'', ''off'');')) && ...
         ~isempty(evalc('local_gaussian_classify(X, y, Xq, 4, ''BatchSize'', 7, ''Progress'', ''on'');')), ...
         'Progress ''off'' should be quiet and ''on'' not');

  % The struct of priors in the fit and in cross-validation, whose folds are fitted on class codes.
  assert(isequal(struct(local_gaussian_fit(X, y, grids{:}, 'Prior', named)), ...
                 struct(local_gaussian_fit(X, y, grids{:}, 'Prior', [0.2 0.3 0.5]))), ...
         'the fit should take the struct of priors as the vector in class order');
  assert(isequal(local_gaussian_crossval(X.', y, grids{:}, 'obs', 'row', 'KFold', 3, 'Prior', named), ...
                 local_gaussian_crossval(X, y, grids{:}, 'KFold', 3, 'Prior', [0.2 0.3 0.5])), ...
         'cross-validation should take the struct of priors as the vector in class order');

  % A char matrix of labels, one per row: the labels of the cell array of its rows.
  names = {'iris', 'lily', 'rose'};
  text_labels = names((y == 5) + 2 * (y == 9) + 1);
  [cell_labels, ~, cell_scores] = local_gaussian_classify(X, text_labels, Xq, 4, quiet{:});
  [char_labels, ~, char_scores] = local_gaussian_classify(X, char(text_labels), Xq, 4, quiet{:});
  assert(same_bits(char_scores, cell_scores) && isequal(char_labels, cell_labels) && iscellstr(char_labels), ...
         'a char matrix of labels should classify as the cell array of its rows');
  fprintf('user conventions: rows, ClassNames, %d spellings of the same options, char labels\n', size(same, 1));
end
