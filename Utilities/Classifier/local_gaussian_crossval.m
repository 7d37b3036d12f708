%LOCAL_GAUSSIAN_CROSSVAL Cross-validated accuracy and confusion matrix of LOCAL_GAUSSIAN_FIT.
%   cv = local_gaussian_crossval(X, y)
%   cv = local_gaussian_crossval(X, y, 'Name', value, ...)
%
%   The samples are split into folds; for every fold, LOCAL_GAUSSIAN_FIT tunes a model on the
%   other samples alone (its neighbour count and variance floor by leave-one-out on that training
%   part, the standardisation from it too) and LOCAL_GAUSSIAN_PREDICT labels the fold's samples.
%
%   X, y   features and labels as for LOCAL_GAUSSIAN_FIT: X one sample per column, or per row
%          with 'ObservationsIn', 'rows'.
%
%   How the samples are split (one of these; default 'KFold', 10):
%     'KFold', k        k folds of nearly equal size.
%     'Holdout', p      one fold of samples held out at random: a fraction p (0 < p < 1) of them,
%                       or p samples, drawn with randperm: seed it (rand('state', s) in Octave,
%                       rng(s) in MATLAB) for the same fold again.
%     'Leaveout', 'on'  every sample its own fold (the model is tuned again for every sample:
%                       costly; the fit's own leave-one-out accuracy is model.LeaveOneOutAccuracy).
%     'CVPartition', c  the folds of a cvpartition object c (statistics package or toolbox).
%     'Stratify'        true or 'on' (default): KFold and Holdout keep the class proportions in
%                       every fold; false or 'off': they ignore the classes, and the KFold folds
%                       are then drawn at random here (randperm, seeded as for Holdout), in Octave
%                       and MATLAB alike, so that a file sorted by class is not cut into runs of
%                       its classes (Partition is then the struct below).
%   The folds are cvpartition's where it is on the path (Octave: pkg load statistics), except the
%   unstratified KFold ones; without it the same folds are made here, by the rule of the
%   statistics package's cvpartition 1.5.3 (see CROSSVAL_FOLDS). MATLAB's cvpartition draws its
%   stratified KFold folds at random, so they differ there.
%   When a fold holds out samples of a class that its training part lacks (a class of one sample,
%   say, or a partition given so), those samples cannot be labelled right: the call warns with
%   local_gaussian_crossval:untrainedClass, naming the first such fold, and goes on.
%
%   Every option of LOCAL_GAUSSIAN_FIT is taken too and given to every fold's fit: NumNeighbors,
%   VarianceFloor, Standardize (default true), Priors or Prior ('empirical', the default, is then
%   each training part's class frequencies; a vector, in class order, or a struct of ClassNames
%   and ClassProbs, is cut to the classes of the training part), ListLength, ClassNames (only
%   the samples of the named classes take part), ObservationsIn, and BatchSize, Workers and
%   Cluster for the work of every fold. Option names may be cut short while they stay unique and
%   are read in any case.
%     'Progress'        true or 'on' (default): show an updating line of the folds done while
%                       more than one fold runs (the folds' fits and predictions then show no
%                       line of their own; a single Holdout fold shows theirs); false or 'off':
%                       quiet.
%
%   cv, a struct:
%     Accuracy         the fraction of the held-out labels that are right, over every fold
%     FoldAccuracy     K x 1, the same for each fold
%     ConfusionMatrix  C x C, element (i, j) the held-out samples of class i labelled class j:
%                      rows true, columns predicted, in the class order (confusionmat's where it
%                      exists); a sample that gets no class (LOCAL_GAUSSIAN_CLASSIFY) counts as
%                      wrong in the accuracies and nowhere in the matrix
%     Classes          C x 1, the class order: the sorted unique labels, or ClassNames
%     NumNeighbors, VarianceFloor   K x 1, the settings each fold's fit chose
%     TestSets         N x K logical, column i the samples held out in fold i
%     Partition        the cvpartition object, or the struct of the folds made here
%
%   Errors: bad arguments end the call with an identifier local_gaussian_crossval:* before any
%   plug-in is called; a fold's fit or prediction can still end it with theirs (a ListLength too
%   long for a training part, for instance).
%
%   Example:
%     [X, y] = read_labelled_csv('data/iris.csv');
%     cv = local_gaussian_crossval(X.', y, 'ObservationsIn', 'rows', 'KFold', 5, 'Progress', 'off');
%     cv.Accuracy
%     cv.ConfusionMatrix
%
%   See also LOCAL_GAUSSIAN_FIT, LOCAL_GAUSSIAN_PREDICT.

function cv = local_gaussian_crossval(X, y, varargin)
  caller = 'local_gaussian_crossval';
  if nargin < 2
    error([caller ':notEnoughInputs'], 'Give features and their labels.');
  end
  [defaults, kinds, aliases] = fit_option_table();
  fit_names = fieldnames(defaults);
  [defaults, kinds] = with_options(defaults, kinds, ...
      struct('KFold', [], 'Holdout', [], 'Leaveout', false, 'CVPartition', [], 'Stratify', true), ...
      struct('KFold', 'count', 'Holdout', 'value', 'Leaveout', 'flag', 'CVPartition', 'value', ...
             'Stratify', 'flag'));
  options = checked_options(varargin, 2, defaults, kinds, caller, aliases);
  selected_stages(options, caller);
  batch_plan(options, caller);
  [X, classes, class_codes] = reference_set(X, y, options.ObservationsIn, options.ClassNames, caller);
  num_classes = numel(classes);
  priors = class_priors(options.Priors, class_codes, num_classes, caller, classes);
  if isstruct(options.Priors)
    % The folds are fitted on class codes, which the struct's names are not.
    options.Priors = priors;
  end
  [test_sets, training_sets, partition] = crossval_folds(options, class_codes, caller);
  warn_untrained_classes(test_sets, training_sets, class_codes, classes, caller);

  % Each fold is fitted on class codes, the classes of its training part in class order, so that
  % its labels are positions in the class order of the whole set.
  passed = setdiff(fit_names, {'ObservationsIn', 'ClassNames', 'Priors'});
  fit_arguments = [passed.'; cellfun(@(name) options.(name), passed.', 'UniformOutput', false)];
  num_folds = size(test_sets, 2);
  fold_accuracy = zeros(num_folds, 1);
  counts = zeros(num_folds, 2);
  chosen = zeros(num_folds, 2);
  true_codes = cell(num_folds, 1);
  predicted_codes = cell(num_folds, 1);
  % One line for the whole call: the folds' own lines would each end a line of their own.
  show_progress = options.Progress && num_folds > 1;
  fold_progress = options.Progress && ~show_progress;
  shown = '';
  for i = 1:num_folds
    training = training_sets(:, i).';
    present = unique(class_codes(training));
    priors = options.Priors;
    if isnumeric(priors) && ~isempty(priors)
      priors = priors(present);
    end
    model = local_gaussian_fit(X(:, training), class_codes(training), fit_arguments{:}, ...
                               'ClassNames', present, 'Priors', priors, 'Progress', fold_progress);
    labels = local_gaussian_predict(model, X(:, test_sets(:, i)), 'BatchSize', options.BatchSize, ...
                                    'Progress', fold_progress, 'Workers', options.Workers, ...
                                    'Cluster', options.Cluster);
    labels(isnan(labels)) = 0;
    true_codes{i} = class_codes(test_sets(:, i)).';
    predicted_codes{i} = labels;
    counts(i, :) = [sum(labels == true_codes{i}), numel(labels)];
    fold_accuracy(i) = counts(i, 1) / counts(i, 2);
    chosen(i, :) = [model.NumNeighbors, model.VarianceFloor];
    if show_progress
      shown = progress_line(shown, sprintf('%s: %d of %d folds', caller, i, num_folds));
    end
  end
  if show_progress
    fprintf(1, '\n');
  end
  cv = struct('Accuracy', sum(counts(:, 1)) / sum(counts(:, 2)), 'FoldAccuracy', fold_accuracy, ...
              'ConfusionMatrix', confusion_counts(vertcat(true_codes{:}), vertcat(predicted_codes{:}), ...
                                                  num_classes), ...
              'Classes', {classes}, 'NumNeighbors', chosen(:, 1), 'VarianceFloor', chosen(:, 2), ...
              'TestSets', test_sets, 'Partition', partition);
end

function warn_untrained_classes(test_sets, training_sets, class_codes, classes, caller)
  % A held-out sample of a class that its fold's training part lacks is labelled wrong whatever
  % the classifier: said before the work starts, naming the first such fold.
  codes = class_codes(:);
  num_folds = size(test_sets, 2);
  [trained_sample, trained_fold] = find(training_sets);
  trained = accumarray([codes(trained_sample), trained_fold], 1, [numel(classes), num_folds]) > 0;
  [sample, fold] = find(test_sets);
  lost = ~trained(sub2ind(size(trained), codes(sample), fold));
  if any(lost)
    first = find(lost, 1);
    warning([caller ':untrainedClass'], ...
            ['%d of %d folds hold out samples of a class that their training part lacks (fold %d: ' ...
             'class %s), %d samples in all, which cannot be labelled right. Stratify the folds, or ' ...
             'give that class more samples.'], numel(unique(fold(lost))), num_folds, fold(first), ...
            label_text(classes(codes(sample(first)))), sum(lost));
  end
end
