%LOCAL_GAUSSIAN_FIT Picks the neighbour count and the variance floor by leave-one-out accuracy.
%   model = local_gaussian_fit(X_ref, y_ref)
%   model = local_gaussian_fit(X_ref, y_ref, 'Name', value, ...)
%
%   Every reference sample is classified by LOCAL_GAUSSIAN_CLASSIFY from the others
%   ('LeaveOneOut') for every neighbour count and every variance floor of two grids; the pair
%   with the most correct labels wins. On a tie the simpler model wins: first the one with the
%   larger floor, which leans less on the estimated local variances (without bound it leaves only
%   the distance to each class's local mean), then the one with more neighbours per class, whose
%   local Gaussians are smoother (with every sample of a class, one Gaussian per class).
%   LOCAL_GAUSSIAN_PREDICT then classifies new samples with the chosen settings.
%
%   X_ref, y_ref   as for LOCAL_GAUSSIAN_CLASSIFY; at least two reference samples.
%
%   Options:
%     'NumNeighbors'  the neighbour counts per class to try, positive integers. Default
%                     [1 2 3 5 7 10 15 20 30 50] (a count above a class's size uses all of it).
%     'VarianceFloor' the floors to try, finite nonnegative numbers added to every local variance
%                     (in the units of the standardised features). Default
%                     [0 0.001 0.003 0.01 0.03 0.1 0.3 1]; with 'Standardize' false, give floors in
%                     the units of your features.
%     'Standardize'   true (default): features centred and scaled by the reference samples' mean
%                     and standard deviation, constant ones dropped (see LOCAL_GAUSSIAN_CLASSIFY).
%     'Priors', 'ListLength'  as for LOCAL_GAUSSIAN_CLASSIFY (ListLength at most N - 1); kept in
%                     the model for prediction.
%     'BatchSize', 'Progress', 'Workers', 'Cluster'  as for LOCAL_GAUSSIAN_CLASSIFY, for the
%                     tuning only; the model keeps none of them. With 'Cluster' (Octave) the
%                     leave-one-out batches run on the servers, the reference set sent to each
%                     server once per call, and the model is the same to the last bit as a serial
%                     fit's. The cluster's faults end the call as in LOCAL_GAUSSIAN_CLASSIFY, with
%                     identifiers local_gaussian_fit:missingPlugins, :serverFailed, :serverLost and
%                     :badCluster.
%
%   The grids are sorted and their repeats dropped. The tuning is cheap: every sample's
%   neighbour list is made once (ClassNeighbors at the largest count), and one ClassGridScores
%   call per batch gives the winners of every pair of the grids, with the bits of ClassMoments
%   once per neighbour count and ClassScore once per count and floor, on every core the process
%   may use. A query whose scores are all NaN counts as wrong.
%
%   model, a struct:
%     Type               'local_gaussian_model'
%     X_ref, y_ref       the reference samples (X_ref as double) and their labels, as given
%     Classes            the class order (sorted unique labels)
%     Priors             one prior per class, in class order
%     NumNeighbors, VarianceFloor   the chosen settings
%     Standardize        whether features are standardised
%     ListLength         [] (every sample) or the list length
%     Standardization    what the reference samples give (Kept, Center, Spread; see
%                        STANDARDIZE_FEATURES), [] without standardisation
%     NumNeighborsGrid   1 x K, the counts tried, increasing
%     VarianceFloorGrid  1 x F, the floors tried, increasing
%     Accuracy           K x F leave-one-out accuracy: Accuracy(i, j) for NumNeighborsGrid(i) and
%                        VarianceFloorGrid(j), each the fraction of the N samples classified right
%     LeaveOneOutAccuracy  the chosen settings' entry of Accuracy
%
%   Errors: bad arguments end the call with an identifier local_gaussian_fit:* before any
%   plug-in is called.
%
%   Example:
%     [X, y] = read_labelled_csv('data/iris.csv');
%     model = local_gaussian_fit(X, y);
%     [model.NumNeighbors, model.VarianceFloor, model.LeaveOneOutAccuracy]
%     labels = local_gaussian_predict(model, X(:, 1:5));
%
%   See also LOCAL_GAUSSIAN_PREDICT, LOCAL_GAUSSIAN_CLASSIFY.

function model = local_gaussian_fit(X_ref, y_ref, varargin)
  caller = 'local_gaussian_fit';
  if nargin < 2
    error([caller ':notEnoughInputs'], 'Give reference features and their labels.');
  end
  options = checked_options(varargin, 2, ...
      struct('NumNeighbors', [1 2 3 5 7 10 15 20 30 50], ...
             'VarianceFloor', [0 0.001 0.003 0.01 0.03 0.1 0.3 1], 'Standardize', true, ...
             'Priors', [], 'ListLength', [], 'BatchSize', [], 'Progress', true, 'Workers', 1, ...
             'Cluster', []), ...
      struct('NumNeighbors', 'counts', 'VarianceFloor', 'floors', 'Standardize', 'flag', ...
             'Priors', 'priors', 'ListLength', 'count', 'BatchSize', 'count', 'Progress', 'flag', ...
             'Workers', 'count', 'Cluster', 'cluster'), ...
      caller);
  [processes, cluster] = batch_placement(options.Workers, options.Cluster, caller);
  X_ref = checked_features(X_ref, 'X_ref', caller);
  num_ref = size(X_ref, 2);
  [classes, class_codes] = class_order(y_ref, num_ref, caller);
  num_classes = numel(classes);
  list_length = neighbour_list_length(options.ListLength, num_ref, true, caller);
  priors = class_priors(options.Priors, class_codes, num_classes, caller);

  Z_ref = X_ref;
  standardization = [];
  if options.Standardize
    [Z_ref, ~, standardization] = standardize_features(X_ref);
  end
  counts = options.NumNeighbors;
  floors = options.VarianceFloor;
  list_rows = min(list_length, num_classes * max(counts));
  [batches, self_batches] = query_batches(Z_ref, true, options.BatchSize, list_rows, num_classes, ...
                                          processes);
  show_progress = options.Progress && numel(batches) > 1;
  % The job holds the reference set and the grids, never the connections: it is sent to the
  % cluster servers.
  threads = default_thread_count();
  job = @(queries, self) leave_one_out_counts(Z_ref, class_codes, queries, self, counts, floors, ...
                                              list_length, priors, threads);
  results = run_query_batches(job, batches, self_batches, 1, options.Workers, show_progress, caller, ...
                              cluster);
  correct = zeros(numel(counts), numel(floors));
  for b = 1:numel(results{1})
    correct = correct + results{1}{b};
  end

  % The most correct labels; among those the largest floor, then the most neighbours.
  [rows, columns] = find(correct == max(correct(:)));
  column = max(columns);
  row = max(rows(columns == column));
  accuracy = correct / num_ref;
  model = struct('Type', 'local_gaussian_model', 'X_ref', X_ref, 'y_ref', {y_ref}, ...
                 'Classes', {classes}, 'Priors', priors, 'NumNeighbors', counts(row), ...
                 'VarianceFloor', floors(column), 'Standardize', options.Standardize, ...
                 'ListLength', options.ListLength, 'Standardization', standardization, ...
                 'NumNeighborsGrid', counts, 'VarianceFloorGrid', floors, 'Accuracy', accuracy, ...
                 'LeaveOneOutAccuracy', accuracy(row, column));
end

%!shared X, y
%! X = [0 1 2 3 10 11 12 13; 5 4 6 5 1 0 2 1];
%! y = [3 3 3 3 7 7 7 7];

%!test
%! % The accuracy table holds leave-one-out accuracy; the chosen pair is its best, simplest entry.
%! model = local_gaussian_fit (X, y, "NumNeighbors", [2 3], "VarianceFloor", [0 0.5], "Progress", false);
%! for i = 1:2
%!   for j = 1:2
%!     labels = local_gaussian_classify (X, y, [], model.NumNeighborsGrid(i), "LeaveOneOut", true, ...
%!                                       "Standardize", true, "VarianceFloor", model.VarianceFloorGrid(j), ...
%!                                       "Progress", false);
%!     assert (model.Accuracy(i, j), mean (labels(:) == y(:)));
%!   endfor
%! endfor
%! assert (model.LeaveOneOutAccuracy, max (model.Accuracy(:)));

%!error id=local_gaussian_fit:badVarianceFloor local_gaussian_fit (X, y, "VarianceFloor", -1)
%!error id=local_gaussian_fit:badNumNeighbors local_gaussian_fit (X, y, "NumNeighbors", 0)

%!test
%! % The whole accuracy table is the chain's: ClassNeighbors once, ClassMoments per count and
%! % ClassScore per count and floor on the standardised set, with the default grids and 4 classes.
%! rand ("seed", 3); randn ("seed", 3);
%! y = 10 * (1 + mod (0:119, 4));
%! X = 2 * randn (3, 4)(:, y / 10) + randn (3, 120);
%! model = local_gaussian_fit (X, y, "Progress", false);
%! Z = standardize_features (X);
%! codes = y / 10;
%! counts = model.NumNeighborsGrid;
%! floors = model.VarianceFloorGrid;
%! priors = accumarray (codes(:), 1).' / 120;
%! IX = ClassNeighbors (Z, codes, Z, max (counts), (1:4).', 119, 1:120);
%! expected = zeros (numel (counts), numel (floors));
%! for i = 1:numel (counts)
%!   [m, v] = ClassMoments (Z, codes, IX, counts(i), (1:4).');
%!   for j = 1:numel (floors)
%!     w = v;
%!     if (floors(j) > 0)
%!       w = v + floors(j);
%!     endif
%!     [lowest, winner] = min (ClassScore (Z, m, w, priors, 4), [], 2);
%!     winner(isnan (lowest)) = 0;
%!     expected(i, j) = sum (winner == codes(:)) / 120;
%!   endfor
%! endfor
%! assert (isequal (num2hex (model.Accuracy), num2hex (expected)));
