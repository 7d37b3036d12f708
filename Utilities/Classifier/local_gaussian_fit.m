%LOCAL_GAUSSIAN_FIT Picks the neighbour count, the variance floor and the shrinkage by leave-one-out.
%   model = local_gaussian_fit(X_ref, y_ref)
%   model = local_gaussian_fit(X_ref, y_ref, 'Name', value, ...)
%
%   Every reference sample is classified by LOCAL_GAUSSIAN_CLASSIFY from the others
%   ('LeaveOneOut') for every neighbour count and every variance floor of two grids; the pair
%   with the most correct labels wins. On a tie the simpler model wins: first the one with the
%   larger floor, which leans less on the estimated local variances (without bound it leaves only
%   the distance to each class's local mean), then the one with more neighbours per class, whose
%   local Gaussians are smoother (with every sample of a class, one Gaussian per class).
%   The same search also tries every count with the local moments drawn toward the whole
%   class's ('Shrinkage', see LOCAL_GAUSSIAN_CLASSIFY) by each weight of a small grid and with
%   each floor of another; such a model is taken only when it classifies strictly more samples
%   right than the best pair without shrinkage, and among such models, ties go to the larger
%   weight, then the larger floor, then more neighbours. The whole search runs again with a
%   distance in which every feature counts by its relevance to the classes ('FeatureWeights'); its
%   best model is taken only when it classifies strictly more samples right than the best one of
%   the plain distance. With more than 2,000 reference samples the two distances are compared on
%   every m-th sample (m = ceil(N / 2000)), and the chosen one alone is then tuned on the others,
%   so the second distance costs at most 2,000 samples' search. Leave-one-out counts that differ by
%   less than their noise cannot tell settings apart: every setting of the chosen distance whose
%   count of correct labels is within 'AverageWithin' standard errors of the best one's is kept,
%   and LOCAL_GAUSSIAN_PREDICT classifies new samples with the mean of those settings' posteriors
%   (with the chosen setting alone when AverageWithin is 0).
%
%   X_ref, y_ref   as for LOCAL_GAUSSIAN_CLASSIFY: X_ref one sample per column, or per row with
%                  'ObservationsIn', 'rows'; at least two reference samples.
%
%   Options (names in any letter case, cut short while they stay unique; switches true or
%   false, 'on' or 'off'):
%     'NumNeighbors'  the neighbour counts per class to try, positive integers. Default
%                     [1 2 3 5 7 10 15 20 30 50] (a count above a class's size uses all of it).
%     'VarianceFloor' the floors to try, finite nonnegative numbers added to every local variance
%                     (in the units of the standardised features). Default
%                     [0 0.001 0.003 0.01 0.03 0.1 0.3 1]; with 'Standardize' false, give floors in
%                     the units of your features.
%     'Shrinkage'     the weights to try, finite nonnegative numbers (samples of the whole class
%                     beside the neighbours). Default 30; 0, or only zeros, turns the shrinkage
%                     off: the fit is then the bits it was before this option existed.
%     'ShrinkageFloor' the floors to try with shrinkage, as for VarianceFloor. Default [0.01 1].
%     'FeatureWeights' true (default) or false: also try the distance in which each feature
%                     (standardised, when 'Standardize' is true) is multiplied by the square root
%                     of its weight, the share of its variance that the class means explain,
%                     divided by the mean share over the features. Features that carry the classes
%                     then choose the neighbours; the others still count in the scores, where the
%                     variance floors, now large beside their variances, flatten them. It is not
%                     tried when a feature's class means are all equal. It costs a second search,
%                     over at most 2,000 samples; false gives the model as it was before this
%                     option existed.
%     'AverageWithin' a finite nonnegative number of standard errors, default 2: the settings
%                     averaged in prediction are those whose count of correct leave-one-out labels
%                     is at least c - AverageWithin * sqrt(c (N - c) / N), c the chosen setting's
%                     count (sqrt(c (N - c) / N) is its binomial standard error, 0 when every sample
%                     or none is right: then the settings tied with it). It costs the fit nothing;
%                     prediction scores each averaged setting from the same neighbour lists. 0
%                     gives the model as it was before this option existed, predicting with the
%                     chosen setting alone.
%     'Standardize'   true (default, as in LOCAL_GAUSSIAN_CLASSIFY): features centred and scaled
%                     by the reference samples' mean and standard deviation, constant ones dropped;
%                     no feature left ends the call with local_gaussian_fit:noFeatures.
%     'Prior' or 'Priors', 'ListLength'  as for LOCAL_GAUSSIAN_CLASSIFY ('empirical', the
%                     default, 'uniform' or a vector; ListLength at most N - 1, or Inf); kept in
%                     the model for prediction.
%     'ClassNames'    as for LOCAL_GAUSSIAN_CLASSIFY: the classes to fit, in order; the model keeps
%                     the samples of those classes alone.
%     'ObservationsIn'  'columns' (default) or 'rows', as for LOCAL_GAUSSIAN_CLASSIFY; the model
%                     holds X_ref one sample per column either way, and gives the same bits.
%     'BatchSize', 'Progress', 'Workers', 'Cluster', 'Threads'  as for
%                     LOCAL_GAUSSIAN_CLASSIFY, for the tuning only; the model keeps none of them.
%                     With 'Cluster' (Octave) the leave-one-out batches run on the servers, the
%                     reference set sent to each server once per call, and the model is the same
%                     to the last bit as a serial fit's. The cluster's faults end the call as in
%                     LOCAL_GAUSSIAN_CLASSIFY, with
%                     identifiers local_gaussian_fit:missingPlugins, :serverFailed, :serverLost and
%                     :badCluster.
%
%   The grids are sorted and their repeats dropped. The tuning is cheap: every sample's
%   neighbour list is made once (ClassNeighbors at the largest count), and one ClassGridScores
%   call per batch gives the winners of every pair of the plain grid, with the bits of
%   ClassMoments once per neighbour count and ClassScore once per count and floor, on every core
%   the process may use; the same call scores the shrinkage grid from the same local moments,
%   each weight a pass over them and a score pass per shrinkage floor; the weighted distance
%   repeats all of it with lists of its own, for the compared samples. A query that gets no class
%   (LOCAL_GAUSSIAN_CLASSIFY) counts as wrong. LOCAL_GAUSSIAN_CROSSVAL estimates the accuracy of
%   the whole fit on held-out samples.
%
%   model, a LOCAL_GAUSSIAN_MODEL: displayed, it prints a short summary (classes and their sizes
%   and priors, the chosen settings, their leave-one-out accuracy); its fields read as a
%   struct's (model.Accuracy), struct(model) gives them all, and it saves and loads in every
%   format of save that takes a struct. Its fields:
%     Type               'local_gaussian_model'
%     X_ref, y_ref       the reference samples (X_ref as double, F x N) and their labels, as given
%                        (those of the ClassNames classes)
%     Classes            the class order (sorted unique labels, or ClassNames)
%     Priors             one prior per class, in class order
%     NumNeighbors, VarianceFloor, Shrinkage   the chosen settings (Shrinkage 0: none)
%     Standardize        whether features are standardised
%     ListLength         [] or Inf (every sample), or the list length
%     Standardization    what the reference samples give (Kept, Center, Spread, Scale; see
%                        STANDARDIZE_FEATURES), [] without standardisation; prediction uses it
%     NumNeighborsGrid   1 x K, the counts tried, increasing
%     VarianceFloorGrid  1 x F, the floors tried, increasing
%     Accuracy           K x F leave-one-out accuracy: Accuracy(i, j) for NumNeighborsGrid(i) and
%                        VarianceFloorGrid(j), each the fraction of the N samples classified right
%     ShrinkageGrid, ShrinkageFloorGrid  1 x W and 1 x G, the positive weights and the floors
%                        tried with shrinkage, increasing
%     ShrinkageAccuracy  K x W x G leave-one-out accuracy with shrinkage: (i, w, j) for
%                        NumNeighborsGrid(i), ShrinkageGrid(w) and ShrinkageFloorGrid(j)
%     FeatureWeights     [] (the plain distance), or 1 x F', the chosen relevance weights of the
%                        F' features left by the standardisation; Accuracy and ShrinkageAccuracy
%                        are then those of the weighted distance
%     AveragedSettings   [] with AverageWithin 0, else S x 3, the settings that prediction
%                        averages, one row [NumNeighbors VarianceFloor Shrinkage] each: the chosen
%                        setting first, then the others of the plain grid, then those of the
%                        shrinkage grid, each grid in the order of its table
%     LeaveOneOutAccuracy  the chosen settings' leave-one-out accuracy
%
%   Errors: bad arguments end the call with an identifier local_gaussian_fit:* before any
%   plug-in is called.
%
%   Example (one sample per row, as in the statistics classifiers):
%     [X, y, names] = read_labelled_csv('data/iris.csv');
%     X = X.';                                        % 150 samples x 4 features
%     model = local_gaussian_fit(X, y, 'ObservationsIn', 'rows', 'Progress', 'off')
%     [model.NumNeighbors, model.VarianceFloor, model.Shrinkage, model.LeaveOneOutAccuracy]
%     size(model.AveragedSettings, 1)                 % the settings that prediction averages
%     labels = local_gaussian_predict(model, X([1 51 101], :), 'ObservationsIn', 'rows');
%     names(labels + 1)
%
%   See also LOCAL_GAUSSIAN_PREDICT, LOCAL_GAUSSIAN_CLASSIFY, LOCAL_GAUSSIAN_CROSSVAL,
%   LOCAL_GAUSSIAN_MODEL.

function model = local_gaussian_fit(X_ref, y_ref, varargin)
  caller = 'local_gaussian_fit';
  if nargin < 2
    error([caller ':notEnoughInputs'], 'Give reference features and their labels.');
  end
  [defaults, kinds, aliases] = fit_option_table();
  options = checked_options(varargin, 2, defaults, kinds, caller, aliases);
  [X_ref, classes, class_codes, y_ref] = reference_set(X_ref, y_ref, options.ObservationsIn, ...
                                                       options.ClassNames, caller);
  num_ref = size(X_ref, 2);
  num_classes = numel(classes);
  list_length = neighbour_list_length(options.ListLength, num_ref, true, caller);
  priors = class_priors(options.Priors, class_codes, num_classes, caller);

  Z_ref = X_ref;
  standardization = [];
  if options.Standardize
    [Z_ref, ~, standardization] = standardize_features(X_ref, [], caller);
  end
  counts = options.NumNeighbors;
  floors = options.VarianceFloor;
  weights = options.Shrinkage(options.Shrinkage > 0);
  shrinkage_floors = options.ShrinkageFloor;
  if isempty(weights)
    shrinkage_floors = zeros(1, 0);
  end
  grid = struct('counts', counts, 'floors', floors, 'weights', weights, ...
                'shrinkage_floors', shrinkage_floors, 'list_length', list_length, 'priors', priors);
  % The relevance-weighted distance, unless a feature has no weight.
  relevance = [];
  if options.FeatureWeights
    relevance = relevance_weights(Z_ref, class_codes, num_classes);
    if ~all(relevance > 0)
      relevance = [];
    end
  end
  % The two distances are compared on every m-th sample, at most 2,000 of them (enough to tell
  % accuracies apart by about a point), and only the chosen one is tuned on the rest: the second
  % distance then costs at most 2,000 queries' search, not a whole fit. Up to 2,000 samples, or
  % with one distance, all are tuned at once.
  tables = @(Z, samples) leave_one_out_tables(Z, class_codes, num_classes, grid, samples, options, caller);
  compared = true(1, num_ref);
  if ~isempty(relevance)
    compared(:) = false;
    compared(1:ceil(num_ref / 2000):num_ref) = true;
  end
  Z_chosen = Z_ref;
  [correct, shrunk_correct] = tables(Z_ref, find(compared));
  % The weighted distance must classify strictly more of those samples right.
  feature_weights = [];
  if ~isempty(relevance)
    Z_weighted = weighted_features(Z_ref, relevance);
    [weighted_correct, weighted_shrunk] = tables(Z_weighted, find(compared));
    if best_setting(weighted_correct, weighted_shrunk, grid).Correct > ...
       best_setting(correct, shrunk_correct, grid).Correct
      [Z_chosen, correct, shrunk_correct, feature_weights] = deal(Z_weighted, weighted_correct, ...
                                                                  weighted_shrunk, relevance);
    end
  end
  if ~all(compared)
    [rest_correct, rest_shrunk] = tables(Z_chosen, find(~compared));
    correct = correct + rest_correct;
    shrunk_correct = shrunk_correct + rest_shrunk;
  end
  chosen = best_setting(correct, shrunk_correct, grid);
  averaged = averaged_settings(correct, shrunk_correct, grid, chosen, options.AverageWithin, num_ref);
  model = local_gaussian_model(struct('Type', 'local_gaussian_model', 'X_ref', X_ref, 'y_ref', {y_ref}, ...
                 'Classes', {classes}, 'Priors', priors, 'NumNeighbors', chosen.NumNeighbors, ...
                 'VarianceFloor', chosen.VarianceFloor, 'Shrinkage', chosen.Shrinkage, ...
                 'Standardize', options.Standardize, ...
                 'ListLength', options.ListLength, 'Standardization', standardization, ...
                 'NumNeighborsGrid', counts, 'VarianceFloorGrid', floors, ...
                 'Accuracy', correct / num_ref, 'ShrinkageGrid', weights, ...
                 'ShrinkageFloorGrid', shrinkage_floors, 'ShrinkageAccuracy', shrunk_correct / num_ref, ...
                 'FeatureWeights', feature_weights, 'AveragedSettings', averaged, ...
                 'LeaveOneOutAccuracy', chosen.Correct / num_ref));
end

function [correct, shrunk_correct] = leave_one_out_tables(Z_ref, class_codes, num_classes, grid, ...
                                                          samples, options, caller)
  % The reference samples numbered in samples, each classified from all the others at every
  % setting of the grids: how many are right, over the plain grid and over the shrinkage grid.
  num_ref = size(Z_ref, 2);
  [counts, floors, weights, shrinkage_floors] = deal(grid.counts, grid.floors, grid.weights, ...
                                                     grid.shrinkage_floors);
  list_rows = min(grid.list_length, num_classes * max(counts));
  % The plan numbers a batch's queries from 1; the job needs their places in the reference set.
  plan = batch_plan(options, caller, Z_ref(:, samples), true, list_rows, num_classes, num_ref);
  plan.self_batches = cellfun(@(positions) samples(positions), plan.self_batches, 'UniformOutput', false);
  show_progress = options.Progress && numel(plan.batches) > 1;
  % The job holds the reference set and the grids, never the connections: it is sent to the
  % cluster servers.
  threads = plan.threads;
  list_length = grid.list_length;
  priors = grid.priors;
  job = @(queries, self) leave_one_out_counts(Z_ref, class_codes, queries, self, counts, floors, ...
                                              list_length, priors, weights, shrinkage_floors, threads);
  % What a server returns is used only if it is what this job gives: counts 0 to the batch's
  % size, over the plain grid and over the shrinkage grid (counts x weights x floors).
  shrunk_size = size(zeros(numel(counts), numel(weights), numel(shrinkage_floors)));
  check = @(outputs, queries, self) ...
      is_result_matrix(outputs{1}, numel(counts), numel(floors), numel(self)) && ...
      isequal(size(outputs{2}), shrunk_size) && ...
      is_result_matrix(reshape(outputs{2}, numel(counts), []), numel(counts), ...
                       prod(shrunk_size(2:end)), numel(self));
  results = run_query_batches(job, plan, 2, show_progress, caller, check);
  correct = zeros(numel(counts), numel(floors));
  shrunk_correct = zeros(shrunk_size);
  for b = 1:numel(results{1})
    correct = correct + results{1}{b};
    shrunk_correct = shrunk_correct + results{2}{b};
  end
end

function chosen = best_setting(correct, shrunk_correct, grid)
  % The most correct labels; among those the largest floor, then the most neighbours.
  [counts, floors, weights, shrinkage_floors] = deal(grid.counts, grid.floors, grid.weights, ...
                                                     grid.shrinkage_floors);
  [rows, columns] = find(correct == max(correct(:)));
  column = max(columns);
  row = max(rows(columns == column));
  chosen = struct('NumNeighbors', counts(row), 'VarianceFloor', floors(column), 'Shrinkage', 0, ...
                  'Correct', correct(row, column));
  % Shrinkage must classify strictly more samples right; then the largest weight, the largest
  % floor, the most neighbours.
  if ~isempty(shrunk_correct) && max(shrunk_correct(:)) > chosen.Correct
    [rows, ws, columns] = ind2sub(size(shrunk_correct), find(shrunk_correct == max(shrunk_correct(:))));
    w = max(ws);
    column = max(columns(ws == w));
    row = max(rows(ws == w & columns == column));
    chosen = struct('NumNeighbors', counts(row), 'VarianceFloor', shrinkage_floors(column), ...
                    'Shrinkage', weights(w), 'Correct', shrunk_correct(row, w, column));
  end
end

function settings = averaged_settings(correct, shrunk_correct, grid, chosen, width, num_ref)
  % Every setting whose count of correct labels is within width binomial standard errors of the
  % chosen one's (sqrt(n p (1 - p)) samples at its accuracy p), one row [count floor shrinkage]
  % each: the chosen setting first, then the others, the plain grid's in its order, then the
  % shrinkage grid's. Width 0 averages nothing.
  settings = [];
  if width == 0
    return;
  end
  best = chosen.Correct;
  lowest = best - width * sqrt(best * (num_ref - best) / num_ref);
  column = @(values, at) reshape(values(at), [], 1);
  [rows, columns] = find(correct >= lowest);
  settings = [column(grid.counts, rows), column(grid.floors, columns), zeros(numel(rows), 1)];
  [rows, ws, columns] = ind2sub(size(shrunk_correct), find(shrunk_correct >= lowest));
  settings = [settings; column(grid.counts, rows), column(grid.shrinkage_floors, columns), ...
              column(grid.weights, ws)];
  first = ismember(settings, [chosen.NumNeighbors, chosen.VarianceFloor, chosen.Shrinkage], 'rows');
  settings = [settings(first, :); settings(~first, :)];
end

%!shared X, y
%! X = [0 1 2 3 10 11 12 13; 5 4 6 5 1 0 2 1];
%! y = [3 3 3 3 7 7 7 7];

%!test
%! % The thread count changes no bit of the model, nor of the prediction from it.
%! Xr = sin ((1:4)' * (1:300)); yr = mod (1:300, 3);
%! model = local_gaussian_fit (Xr, yr, "Threads", 1, "Progress", false);
%! assert (isequal (local_gaussian_fit (Xr, yr, "Threads", 4, "Progress", false), model));
%! [labels, ~, scores] = local_gaussian_predict (model, Xr(:, 1:50) + 0.1, "Threads", 1);
%! [l, ~, s] = local_gaussian_predict (model, Xr(:, 1:50) + 0.1, "threads", 3);
%! assert (isequal (l, labels) && isequal (num2hex (s), num2hex (scores)));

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
%! % ClassScore per count and floor on the standardised set, with the default grids and 4 classes; a
%! % lowest score that is not finite gives no class.
%! rand ("seed", 3); randn ("seed", 3);
%! y = 10 * (1 + mod (0:119, 4));
%! X = 2 * randn (3, 4)(:, y / 10) + randn (3, 120);
%! model = local_gaussian_fit (X, y, "Progress", false);
%! Z = standardize_features (X);
%! codes = y / 10;
%! counts = model.NumNeighborsGrid;
%! floors = model.VarianceFloorGrid;
%! priors = accumarray (codes(:), 1).' / 120;
%! IX = ClassNeighbors (Z, codes, Z, max (counts), (1:4).', 119, 1:120, 1);
%! expected = zeros (numel (counts), numel (floors));
%! for i = 1:numel (counts)
%!   [m, v] = ClassMoments (Z, codes, IX, counts(i), (1:4).');
%!   for j = 1:numel (floors)
%!     w = v;
%!     if (floors(j) > 0)
%!       w = v + floors(j);
%!     endif
%!     [lowest, winner] = min (ClassScore (Z, m, w, priors, 4), [], 2);
%!     winner(~isfinite (lowest)) = 0;
%!     expected(i, j) = sum (winner == codes(:)) / 120;
%!   endfor
%! endfor
%! assert (isequal (num2hex (model.Accuracy), num2hex (expected)));
