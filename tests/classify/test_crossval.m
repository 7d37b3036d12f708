function test_crossval(data_dir, fake_plugin_dir)
  % local_gaussian_crossval: every fold's model is the fit on that fold's training part alone, the
  % accuracies and the confusion matrix are those of its predictions on the held-out part; the
  % folds and the matrix are the same bits with the statistics package's cvpartition and
  % confusionmat as with the function's own; bad arguments end the call before any plug-in.
  if isempty(pkg('list', 'statistics'))
    error('test_crossval:noStatistics', ...
          'The statistics package is not installed (tools/install_deps.sh developer installs it).');
  end
  [X, y, names] = read_labelled_csv(fullfile(data_dir, 'iris.csv'));
  text_labels = names(y + 1);
  % Each fold, redone by hand, with the fit's default grids.
  cv = local_gaussian_crossval(X, text_labels, 'KFold', 4, 'Progress', 'off');
  assert(isequal(cv.Classes, names(:)) && size(cv.TestSets, 2) == 4 && all(sum(cv.TestSets, 2) == 1), ...
         'four folds that hold every sample once');
  predicted = cell(numel(y), 1);
  for i = 1:4
    held = cv.TestSets(:, i).';
    model = local_gaussian_fit(X(:, ~held), text_labels(~held), 'Progress', false);
    predicted(held) = local_gaussian_predict(model, X(:, held), 'Progress', false);
    assert(cv.NumNeighbors(i) == model.NumNeighbors && cv.VarianceFloor(i) == model.VarianceFloor, ...
           'fold %d: not the settings of the fit on its training part', i);
    assert(cv.FoldAccuracy(i) == mean(strcmp(predicted(held), text_labels(held).')), ...
           'fold %d: not the accuracy of its predictions', i);
    % Stratified: every class's share of the fold is within one sample of a quarter of it.
    assert(all(abs(accumarray(y(held).' + 1, 1, [3 1]) - 50 / 4) < 1), 'fold %d is not stratified', i);
  end
  [~, true_codes] = ismember(text_labels, names);
  [~, predicted_codes] = ismember(predicted, names);
  expected = accumarray([true_codes(:), predicted_codes(:)], 1, [3 3]);
  assert(isequal(cv.ConfusionMatrix, expected) && cv.Accuracy == trace(expected) / numel(y), ...
         'the confusion matrix should count the held-out predictions, rows true');
  whole = local_gaussian_fit(X, y, 'Progress', false);
  assert(any(cv.NumNeighbors ~= whole.NumNeighbors | cv.VarianceFloor ~= whole.VarianceFloor), ...
         'the fixture should tune differently in some fold than on the whole set');
  quiet = {'Progress', 'off', 'NumNeighbors', [3 10], 'VarianceFloor', [0 0.3]};

  % One sample per row, and ClassNames choosing and ordering classes.
  rows = local_gaussian_crossval(X.', text_labels, 'observations', 'rows', 'KFold', 4, 'Progress', 'off');
  assert(same_bits(rows.ConfusionMatrix, cv.ConfusionMatrix) && same_bits(rows.Accuracy, cv.Accuracy), ...
         'rows and columns should give the same cross-validation');
  two = local_gaussian_crossval(X, text_labels, 'ClassNames', names([3 2]), 'KFold', 4, quiet{:});
  assert(isequal(two.Classes, names([3 2]).') && sum(two.ConfusionMatrix(:)) == 100 && ...
         size(two.TestSets, 1) == 100, 'ClassNames should keep the samples of the two classes named');

  % The package's functions and the own ones: the same folds and counts. Partition, arguments,
  % samples: 20 of uneven classes, where the classes' shares fall short of a Holdout count, and
  % 15 of even ones, where they overshoot it; whether the package's cvpartition makes the folds
  % (unstratified KFold folds are drawn at random by the function itself).
  odd = [1:7, 51:57, 101:106];
  even = [1:5, 51:55, 101:105];
  partitions = {
    'KFold 5',                      {'KFold', 5},                          odd,   true
    'KFold 4, unstratified',        {'KFold', 4, 'Stratify', 'off'},       odd,   false
    'Holdout 7 of 20',              {'Holdout', 7},                        odd,   true
    'Holdout 0.3 of 15',            {'Holdout', 0.3},                      even,  true
    'Holdout 0.25, unstratified',   {'Holdout', 0.25, 'Stratify', false},  odd,   true
  };
  for p = 1:size(partitions, 1)
    samples = partitions{p, 3};
    results = cell(1, 2);
    for with_package = [false true]
      if with_package
        pkg('load', 'statistics');
      else
        pkg('unload', 'statistics');
      end
      assert((exist('cvpartition', 'file') ~= 0) == with_package && ...
             (exist('confusionmat', 'file') ~= 0) == with_package, 'the package should be %s', ...
             ifelse_text(with_package, 'loaded', 'unloaded'));
      rand('state', 7);
      results{1 + with_package} = local_gaussian_crossval(X(:, samples), y(samples), partitions{p, 2}{:}, ...
                                                          quiet{:});
    end
    own = results{1};
    package = results{2};
    assert(isstruct(own.Partition) && isa(package.Partition, 'cvpartition') == partitions{p, 4}, ...
           '%s: the partition should come from the package only when it is loaded and makes them', ...
           partitions{p, 1});
    assert(isequal(own.TestSets, package.TestSets) && same_bits(own.ConfusionMatrix, package.ConfusionMatrix) ...
           && same_bits(own.FoldAccuracy, package.FoldAccuracy) && same_bits(own.Accuracy, package.Accuracy), ...
           '%s: the own folds and counts differ from the statistics package''s', partitions{p, 1});
    if strncmp(partitions{p, 1}, 'Holdout', 7)
      held = partitions{p, 2}{2};
      if held < 1
        held = round(held * numel(samples));
      end
      assert(size(own.TestSets, 2) == 1 && sum(own.TestSets) == held, '%s: %d samples should be held out', ...
             partitions{p, 1}, held);
    end
  end
  % A cvpartition object, and Leaveout, on a small set.
  pkg('load', 'statistics');
  small = [1:4, 51:54, 101:104];
  c = cvpartition(y(small), 'KFold', 3);
  given = local_gaussian_crossval(X(:, small), y(small), 'CVPartition', c, quiet{:});
  for i = 1:3
    assert(isequal(given.TestSets(:, i), test(c, i)), 'fold %d should be the given partition''s', i);
  end
  pkg('unload', 'statistics');
  leave = local_gaussian_crossval(X(:, small), y(small), 'Leaveout', 'on', quiet{:});
  assert(isequal(leave.TestSets, logical(eye(12))), 'Leaveout: every sample its own fold');

  % Progress: one updating line that counts the folds and ends the line, none of the folds' own
  % (their fits here run in more than one batch); nothing when off.
  shown = evalc('local_gaussian_crossval(X(:, small), y(small), ''KFold'', 3, ''BatchSize'', 2, quiet{3:end});');
  assert(numel(strfind(shown, 'local_gaussian_crossval: ')) == 3 && ...
         ~isempty(regexp(shown, 'local_gaussian_crossval: 3 of 3 folds\n$', 'once')) && ...
         isempty(strfind(shown, 'queries')), 'the progress of three folds, not "%s"', shown);
  assert(isempty(evalc('local_gaussian_crossval(X(:, small), y(small), ''KFold'', 3, ''BatchSize'', 2, quiet{:});')), ...
         'Progress off should print nothing');

  % Unstratified folds of a file sorted by class, with the package loaded (its folds would be runs
  % of the file, each fold's class missing from its training part): drawn at random, the same
  % again for the same seed, and every class in every training part, so no warning.
  pkg('load', 'statistics');
  folds = {};
  for seed = [3 3 4]
    rand('state', seed);
    [shown, unstratified] = evalc('local_gaussian_crossval(X, y, ''Stratify'', false, ''KFold'', 3, quiet{:})');
    assert(unstratified.Accuracy > 0.9 && isequal(sum(unstratified.TestSets, 1), [50 50 50]) && ...
           isempty(strfind(shown, 'warning')), ...
           'unstratified folds of the sorted iris set: accuracy %g, warned "%s"', unstratified.Accuracy, shown);
    folds{end + 1} = unstratified.TestSets;
  end
  assert(isequal(folds{1}, folds{2}) && ~isequal(folds{2}, folds{3}), ...
         'unstratified folds should follow the seed of the random stream');
  pkg('unload', 'statistics');
  % A class of one sample is held out in one fold and its training part lacks it: warned, with
  % the fold and the class named, and that sample counted wrong.
  lone = [1:4, 51:54, 101];
  lastwarn('');
  [shown, lacking] = evalc('local_gaussian_crossval(X(:, lone), y(lone), ''KFold'', 3, quiet{:})');
  lone_fold = find(lacking.TestSets(end, :));
  [message, id] = lastwarn();
  assert(strcmp(id, 'local_gaussian_crossval:untrainedClass') && ~isempty(strfind(shown, message)) && ...
         ~isempty(strfind(message, sprintf('1 of 3 folds hold out samples of a class that their training part lacks (fold %d: class 2), 1 samples', ...
                                           lone_fold))) && ...
         lacking.ConfusionMatrix(3, 3) == 0, 'a class missing from a training part: got %s "%s"', id, message);

  % Bad arguments, before any plug-in: the plug-ins on the path are stand-ins from here on.
  addpath(fake_plugin_dir);
  cases = {
    'notEnoughInputs',  {X}
    'badPartition',     {X, y, 'KFold', 3, 'Holdout', 0.2}
    'badPartition',     {X, y, 'Leaveout', true, 'KFold', 3}
    'badKFold',         {X, y, 'KFold', 1}
    'badKFold',         {X, y, 'KFold', 151}
    'badKFold',         {X, y, 'KFold', 2.5}
    'badHoldout',       {X, y, 'Holdout', 0}
    'badHoldout',       {X, y, 'Holdout', 1.5}
    'badHoldout',       {X, y, 'Holdout', 150}
    'badHoldout',       {X, y, 'Holdout', 'half'}
    'badCVPartition',   {X, y, 'CVPartition', struct('NumTestSets', 2)}
    'badCVPartition',   {X, y, 'CVPartition', 3}
    'badLeaveout',      {X, y, 'Leaveout', 'yes'}
    'badStratify',      {X, y, 'Stratify', 2}
    'badOption',        {X, y, 'St', true}
    'badOption',        {X, y, 'LeaveOneOut', true}
    'badLabels',        {X, y(1:end - 1)}
    'badPriors',        {X, y, 'Prior', [0 0 0]}
    'badPriors',        {X, y, 'Prior', [1 1]}
    'badClassNames',    {X, y, 'ClassNames', [0 5]}
    'badNumNeighbors',  {X, y, 'NumNeighbors', 0}
    'badFeatureStages', {X, y, 'FeatureStages', {'Rotation'}}
    'badObservationsIn', {X, y, 'ObservationsIn', 'samples'}
  };
  for c = 1:size(cases, 1)
    expected = ['local_gaussian_crossval:' cases{c, 1}];
    got = caught_error(@() local_gaussian_crossval(cases{c, 2}{:}));
    assert(strcmp(got, expected), 'case %d: expected %s, got %s', c, expected, got);
  end
  assert(strcmp(caught_error(@() local_gaussian_crossval(X, y, 'KFold', 3, 'Progress', false)), ...
                'fake:pluginCalled'), 'valid arguments should reach the plug-ins');
  fprintf('crossval: folds redone by hand, %d partitions the same with and without the statistics package, %d bad arguments\n', ...
          size(partitions, 1), size(cases, 1));
end

function text = ifelse_text(condition, yes, no)
  if condition
    text = yes;
  else
    text = no;
  end
end
