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
%   the plain distance. With more than 1,000 reference samples the two distances are compared on
%   every m-th sample (m = ceil(N / 1000)), and the chosen one alone is then tuned on the others,
%   so the second distance costs at most 1,000 samples' search. With more than 1,000 reference
%   samples and 'Standardize' true, the features replaced by their normal scores ('NormalScores')
%   are compared the same way, before the distances; they are taken only when they classify more
%   of the compared samples right by more than two binomial standard errors of the standardised
%   features' count, and the distances are then compared on them. With 'Standardize' true and 2 to
%   100 features, the features rotated onto their principal axes ('PrincipalAxes') are compared
%   next, on the same samples and by the same rule (against the features chosen so far), and the
%   distances are then compared on the features chosen. Within the chosen distance the
%   same tables can also be counted with each sample's class priors taken from its neighbourhood
%   ('LocalPriors', see LOCAL_GAUSSIAN_CLASSIFY), from the same lists and scores; the best of those
%   is chosen only when it classifies strictly more samples right, with the tie rules above.
%   Leave-one-out counts that differ by
%   less than their noise cannot tell settings apart: every setting of the chosen distance whose
%   count of correct labels is within 'AverageWithin' standard errors of the best one's is kept,
%   and LOCAL_GAUSSIAN_PREDICT classifies new samples with the mean of those settings' posteriors
%   (with the chosen setting alone when AverageWithin is 0).
%
%   X_ref, y_ref   as for LOCAL_GAUSSIAN_CLASSIFY: X_ref one sample per column, or per row with
%                  'ObservationsIn', 'rows'; at least two reference samples.
%
%   Options (names, and values that are words, in any letter case, cut short while they stay
%   unique; switches true or false, 'on' or 'off'):
%     'NumNeighbors'  the neighbour counts per class to try, positive integers. Default
%                     [1 2 3 5 7 10 15 20 30 50] (a count above a class's size uses all of it).
%     'VarianceFloor' the floors to try, finite nonnegative numbers added to every local variance
%                     (in the units of the standardised features). Default
%                     [0 0.001 0.003 0.01 0.03 0.1 0.3 1]; with 'Standardize' false, give floors in
%                     the units of your features.
%     'Shrinkage'     the weights to try, finite nonnegative numbers (samples of the whole class
%                     beside the neighbours). Default 30; 0, or only zeros, turns the shrinkage
%                     off.
%     'ShrinkageFloor' the floors to try with shrinkage, as for VarianceFloor. Default [0.01 1].
%     'FeatureWeights' true (default) or false: also try the distance in which each feature
%                     (standardised, when 'Standardize' is true) is multiplied by the square root
%                     of its weight, the share of its variance that the class means explain,
%                     divided by the mean share over the features. Features that carry the classes
%                     then choose the neighbours; the others still count in the scores, where the
%                     variance floors, now large beside their variances, flatten them. It is not
%                     tried when a feature's class means are all equal. It costs a second search,
%                     over at most 1,000 samples; false leaves the distance plain.
%     'NormalScores'  true (default) or false: with 'Standardize' true and more than 1,000
%                     reference samples, also try each feature replaced by its normal score, the
%                     normal quantile of its mid-rank among the reference samples (ties share
%                     one), then standardised; a query's value is scored linearly between the
%                     nearest two reference values, beyond them as the first or the last. The
%                     scores depend on the order of each feature's values alone, so skewed or
%                     heavy-tailed features (counts, frequencies, amounts) no longer let a few far
%                     values decide the distances. Taken only when clearly better (above). It
%                     costs a further search over at most 1,000 samples and a sort of every
%                     feature; false leaves the features as given.
%     'PrincipalAxes' true (default) or false: with 'Standardize' true and 2 to 100 features (of
%                     those the standardisation keeps), also try the standardised features (or
%                     their normal scores) rotated onto their principal axes, the eigenvectors of
%                     their correlation matrix (see PRINCIPAL_AXES), without the axes along which
%                     every sample lies at the centre. A rotation keeps every distance, so it
%                     keeps the neighbours, but each local Gaussian has a diagonal covariance: on
%                     the axes it leaves out less of the features' correlation (measurements that
%                     grow together, such as sizes or shapes). Taken only when clearly better
%                     (above). It costs a further search, over at most 1,000 samples, and the
%                     rotation of every sample, F^2 products each, in the fit and in prediction
%                     (beyond 100 features more than the search, hence the bound); false leaves
%                     the features on their own axes.
%     'FeatureStages' the stages that change the features to try, by the names of their switches
%                     above (a cell array of them, or one): default all of FEATURE_STAGES, the table
%                     that the fit loops over; each is still tried only with its switch on. {}
%                     tries none, and a test of one stage names that stage alone.
%     'LocalPriors'   true or false (default): also count every setting of both grids with the
%                     class priors of each sample's neighbourhood (its k nearest samples of any
%                     class, k the setting's count, the global prior counting as one vote), a
%                     model between the local Gaussians and a k-NN vote. No further search, but
%                     every score of the grids goes to the host, where the priors are applied to
%                     all tables at once: on small sets the fit takes up to about twice as long.
%                     Off by default: on the benchmark it gained on the real sets but lost on the
%                     synthetic ones (bench/README.md).
%     'AverageWithin' a finite nonnegative number of standard errors, default 2: the settings
%                     averaged in prediction are those whose count of correct leave-one-out labels
%                     is at least c - AverageWithin * sqrt(c (N - c) / N), c the chosen setting's
%                     count (sqrt(c (N - c) / N) is its binomial standard error, 0 when every sample
%                     or none is right: then the settings tied with it). It costs the fit nothing;
%                     prediction scores each averaged setting from the same neighbour lists. 0
%                     predicts with the chosen setting alone.
%     'Standardize'   true (default, as in LOCAL_GAUSSIAN_CLASSIFY): features centred and scaled
%                     by the reference samples' mean and standard deviation, constant ones dropped;
%                     no feature left ends the call with local_gaussian_fit:noFeatures.
%     'Prior' or 'Priors', 'ListLength'  as for LOCAL_GAUSSIAN_CLASSIFY ('empirical', the
%                     default, 'uniform', a vector or a struct of ClassNames and ClassProbs;
%                     ListLength at most N - 1, or Inf); kept in the model for prediction, as one
%                     prior per class.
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
%   each weight a pass over them and a score pass per shrinkage floor; the normal scores, the
%   principal axes and the weighted distance repeat all of it with lists of their own, for the
%   compared samples. A query that gets no class (LOCAL_GAUSSIAN_CLASSIFY) counts as wrong.
%   LOCAL_GAUSSIAN_CROSSVAL estimates the accuracy of the whole fit on held-out samples.
%
%   model, a LOCAL_GAUSSIAN_MODEL: displayed, it prints a short summary (classes and their sizes
%   and priors, the chosen settings, their own leave-one-out accuracy, what prediction uses); its
%   fields read as a struct's (model.Accuracy), struct(model) gives them all, and it saves and
%   loads in every format of save that takes a struct. Its fields:
%     Type               'local_gaussian_model'
%     X_ref, y_ref       the reference samples (X_ref as double, F x N) and their labels, as given
%                        (those of the ClassNames classes)
%     Classes            the class order (sorted unique labels, or ClassNames)
%     Priors             one prior per class, in class order
%     NumNeighbors, VarianceFloor, Shrinkage, LocalPriors   the chosen settings (Shrinkage 0:
%                        none; LocalPriors true: the neighbourhood's class priors)
%     Standardize        whether features are standardised
%     ListLength         [] or Inf (every sample), or the list length
%     Standardization    what the reference samples give (Kept, Center, Spread, Scale; see
%                        STANDARDIZE_FEATURES), [] without standardisation; prediction uses it
%     NormalScores       [] (the features as given), or 1 x F cell, one 2 x U matrix per feature:
%                        its distinct reference values, increasing, over their normal scores;
%                        prediction scores every feature with them before the standardisation
%                        (Standardization is then that of the scores)
%     PrincipalAxes      [] (no rotation), or F' x R, the principal axes (orthonormal columns) of
%                        the F' features left by the standardisation; prediction puts the
%                        standardised features onto them, and the R coordinates are the features
%                        that the weights, the lists and the scores see
%     FeatureWeights     [] (the plain distance), or 1 x F', the chosen relevance weights of the
%                        F' features left by the standardisation (1 x R on principal axes); the
%                        accuracy tables are then those of the weighted distance
%     NumNeighborsGrid   1 x K, the counts tried, increasing
%     VarianceFloorGrid  1 x F, the floors tried, increasing
%     Accuracy           K x F leave-one-out accuracy: Accuracy(i, j) for NumNeighborsGrid(i) and
%                        VarianceFloorGrid(j), each the fraction of the N samples classified right
%     ShrinkageGrid, ShrinkageFloorGrid  1 x W and 1 x G, the positive weights and the floors
%                        tried with shrinkage, increasing
%     ShrinkageAccuracy  K x W x G leave-one-out accuracy with shrinkage: (i, w, j) for
%                        NumNeighborsGrid(i), ShrinkageGrid(w) and ShrinkageFloorGrid(j)
%     LocalPriorAccuracy, LocalPriorShrinkageAccuracy  the same as Accuracy and ShrinkageAccuracy
%                        with the local priors; 0 rows with LocalPriors false
%     AveragedSettings   [] with AverageWithin 0, else S x 4, the settings that prediction
%                        averages, one row [NumNeighbors VarianceFloor Shrinkage LocalPriors] each:
%                        the chosen setting first, then the others of the plain grid count by
%                        count, then those of the shrinkage grid count by count and weight by
%                        weight, the floors of each in increasing order, first with the global
%                        priors, then with the local ones
%     LeaveOneOutAccuracy  the chosen settings' leave-one-out accuracy, of them alone: with
%                        AveragedSettings, prediction's own is that of LOCAL_GAUSSIAN_PREDICT's
%                        'LeaveOneOut', which the fit does not measure (a second pass)
%
%   Errors: bad arguments end the call with an identifier local_gaussian_fit:* before any
%   plug-in is called.
%
%   A newer choice switched off gives the model of before it, to the last bit; NEWS.md says when
%   each came.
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
  priors = class_priors(options.Priors, class_codes, num_classes, caller, classes);

  Z_ref = X_ref;
  standardization = [];
  if options.Standardize
    [Z_ref, ~, standardization] = standardize_features(X_ref, [], caller);
  end
  neighbour_counts = options.NumNeighbors;
  floors = options.VarianceFloor;
  weights = options.Shrinkage(options.Shrinkage > 0);
  shrinkage_floors = options.ShrinkageFloor;
  if isempty(weights)
    shrinkage_floors = zeros(1, 0);
  end
  grid = struct('neighbour_counts', neighbour_counts, 'floors', floors, 'weights', weights, ...
                'shrinkage_floors', shrinkage_floors, 'list_length', list_length, 'priors', priors, ...
                'local_priors', options.LocalPriors);
  % The stages that change the features (FEATURE_STAGES), those the options select; each is tried
  % on the features the stages before it left.
  stages = selected_stages(options, caller);
  features = struct('X', X_ref, 'Z', Z_ref, 'class_codes', class_codes, 'num_classes', num_classes, ...
                    'caller', caller);
  % Features are compared on every m-th sample, at most 1,000 of them (two candidates label the
  % same samples mostly alike, so their difference is known to about a point), and only the
  % chosen ones are tuned on the rest: each further candidate then costs at most 1,000 queries'
  % search, not a whole fit (on the development splits 2,000 and 500 chose as well). Up to 1,000
  % samples, or with nothing to compare, all are tuned at once.
  tables = @(Z, samples) leave_one_out_tables(Z, class_codes, num_classes, grid, samples, options, caller);
  compared = true(1, num_ref);
  if any(arrayfun(@(stage) stage.tried(options, features), stages))
    compared(:) = false;
    compared(1:ceil(num_ref / 1000):num_ref) = true;
  end
  counted = tables(Z_ref, find(compared));
  % The model's fields of the stages: [] for each one not taken. A stage is judged with the
  % global priors (the local ones are a choice within the features).
  taken = struct('Standardization', standardization);
  for stage = feature_stages()
    taken.(stage.name) = [];
  end
  for stage = stages
    if stage.tried(options, features)
      [fields, Z_candidate] = stage.fit(features);
      candidate = tables(Z_candidate, find(compared));
      if stage.accepted(best_setting(candidate, grid, false).Correct, ...
                        best_setting(counted, grid, false).Correct, nnz(compared))
        [features.Z, counted] = deal(Z_candidate, candidate);
        for name = fieldnames(fields).'
          taken.(name{1}) = fields.(name{1});
        end
      end
    end
  end
  Z_chosen = features.Z;
  if ~all(compared)
    rest = tables(Z_chosen, find(~compared));
    counted = cell2struct(cellfun(@plus, struct2cell(counted), struct2cell(rest), 'UniformOutput', false), ...
                          fieldnames(counted));
  end
  chosen = best_setting(counted, grid, true);
  averaged = averaged_settings(counted, grid, chosen, options.AverageWithin, num_ref);
  chosen_settings = struct('Type', 'local_gaussian_model', 'X_ref', X_ref, 'y_ref', {y_ref}, ...
                 'Classes', {classes}, 'Priors', priors, 'NumNeighbors', chosen.NumNeighbors, ...
                 'VarianceFloor', chosen.VarianceFloor, 'Shrinkage', chosen.Shrinkage, ...
                 'LocalPriors', chosen.LocalPriors, 'Standardize', options.Standardize, ...
                 'ListLength', options.ListLength);
  search = struct('NumNeighborsGrid', neighbour_counts, 'VarianceFloorGrid', floors, ...
                  'Accuracy', counted.plain / num_ref, 'ShrinkageGrid', weights, ...
                  'ShrinkageFloorGrid', shrinkage_floors, 'ShrinkageAccuracy', counted.shrunk / num_ref, ...
                  'LocalPriorAccuracy', counted.local / num_ref, ...
                  'LocalPriorShrinkageAccuracy', counted.local_shrunk / num_ref, ...
                  'AveragedSettings', averaged, 'LeaveOneOutAccuracy', chosen.Correct / num_ref);
  % The chosen settings, the standardisation and the stages' fields in the stages' order, then
  % the search.
  model = local_gaussian_model(cell2struct( ...
      [struct2cell(chosen_settings); struct2cell(taken); struct2cell(search)], ...
      [fieldnames(chosen_settings); fieldnames(taken); fieldnames(search)], 1));
end

function counted = leave_one_out_tables(Z_ref, class_codes, num_classes, grid, samples, options, caller)
  % The reference samples numbered in samples, each classified from all the others at every
  % setting of the grids: how many are right, over the plain grid and over the shrinkage grid
  % (fields plain and shrunk), and the same with the local priors (local and local_shrunk, with
  % no rows when they are not tried).
  num_ref = size(Z_ref, 2);
  [neighbour_counts, floors, weights, shrinkage_floors] = deal(grid.neighbour_counts, grid.floors, ...
                                                               grid.weights, grid.shrinkage_floors);
  list_rows = min(grid.list_length, num_classes * max(neighbour_counts));
  % The plan numbers a batch's queries from 1; the job needs their places in the reference set.
  plan = batch_plan(options, caller, Z_ref(:, samples), true, list_rows, num_classes, num_ref);
  plan.self_batches = cellfun(@(positions) samples(positions), plan.self_batches, 'UniformOutput', false);
  show_progress = options.Progress && numel(plan.batches) > 1;
  % The job holds the reference set and the grids, never the connections: it is sent to the
  % cluster servers. Its threads come with every batch (RUN_QUERY_BATCHES).
  list_length = grid.list_length;
  priors = grid.priors;
  local_priors = grid.local_priors;
  job = @(queries, self, threads) ...
      leave_one_out_counts(Z_ref, class_codes, queries, self, neighbour_counts, floors, list_length, ...
                           priors, weights, shrinkage_floors, local_priors, threads);
  % What a server returns is used only if it is what this job gives: counts 0 to the batch's
  % size, over the plain grid and over the shrinkage grid (counts x weights x floors), and with
  % the local priors the same again.
  local_rows = numel(neighbour_counts) * local_priors;
  sizes = {[numel(neighbour_counts), numel(floors)], ...
           size(zeros(numel(neighbour_counts), numel(weights), numel(shrinkage_floors))), ...
           [local_rows, numel(floors)], size(zeros(local_rows, numel(weights), numel(shrinkage_floors)))};
  check = @(outputs, queries, self) all(cellfun(@(table, table_size) isequal(size(table), table_size) && ...
      is_result_matrix(table(:), prod(table_size), 1, numel(self)), outputs, sizes));
  results = run_query_batches(job, plan, 4, show_progress, caller, check);
  names = {'plain', 'shrunk', 'local', 'local_shrunk'};
  for t = 1:4
    counted.(names{t}) = zeros(sizes{t});
    for b = 1:numel(results{t})
      counted.(names{t}) = counted.(names{t}) + results{t}{b};
    end
  end
end

function chosen = best_setting(counted, grid, with_local_priors)
  % The setting (GRID_SETTINGS) with the most correct labels, of the global priors' tables or
  % with_local_priors of all. On a tie the simpler model: the global priors before the local
  % ones, no shrinkage before shrinkage, then the larger weight, the larger floor, the more
  % neighbours. So shrinkage, and the local priors, are taken only when strictly better.
  [settings, correct] = grid_settings(counted, grid);
  tried = with_local_priors | settings(:, 4) == 0;
  [settings, correct] = deal(settings(tried, :), correct(tried));
  [~, order] = sortrows([-correct, settings(:, 4), settings(:, 3) > 0, -settings(:, 3), -settings(:, 2), ...
                         -settings(:, 1)]);
  best = settings(order(1), :);
  chosen = struct('NumNeighbors', best(1), 'VarianceFloor', best(2), 'Shrinkage', best(3), ...
                  'LocalPriors', best(4) == 1, 'Setting', best, 'Correct', correct(order(1)));
end

function settings = averaged_settings(counted, grid, chosen, width, num_ref)
  % Every setting whose count of correct labels is within width binomial standard errors of the
  % chosen one's (sqrt(n p (1 - p)) samples at its accuracy p): the chosen setting first, then
  % the others in the order of GRID_SETTINGS, so that prediction scores the floors of one count
  % together. Width 0 averages nothing.
  settings = [];
  if width == 0
    return;
  end
  best = chosen.Correct;
  [settings, correct] = grid_settings(counted, grid);
  settings = settings(correct >= best - width * binomial_error(best, num_ref), :);
  first = ismember(settings, chosen.Setting, 'rows');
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

%!test
%! % A feature whose class means are all equal (here to the bit) has no weight, and the weighted
%! % distance is not tried: one search over the samples, not the two it takes when every feature
%! % has a weight.
%! Xs = [0 1 2 3 10 11 12 13; 5 4 6 5 1 0 2 1];
%! ys = [3 3 3 3 7 7 7 7];
%! equal_means = [-1 1 -2 2 -1 1 -2 2];
%! assert (relevance_weights (standardize_features ([Xs; equal_means]), 1 + (ys == 7), 2)(3), 0);
%! passes = zeros (1, 2);
%! for unequal = [false true]
%!   extra = equal_means + unequal * [0 0 0 0 1 1 1 1];
%!   shown = evalc ("local_gaussian_fit ([Xs; extra], ys, 'BatchSize', 4, 'FeatureStages', 'FeatureWeights');");
%!   passes(1 + unequal) = numel (strfind (shown, "local_gaussian_fit: 8 of 8 queries"));
%! endfor
%! assert (passes, [1 2]);

%!test
%! % After the principal axes are taken, the weights are those of the rotated features. Three
%! % measurements of one size, whose classes differ by a small step across it, and two of noise:
%! % the axes put the step on an axis of its own, which the weights then pick out.
%! rand ("seed", 5); randn ("seed", 5);
%! yr = [zeros(1, 30), ones(1, 30)];
%! Xr = [repmat(20 * rand(1, 60) - 10, 3, 1) + 0.15 * [1; -1; 0] * (2 * yr - 1) + 0.05 * randn(3, 60); randn(2, 60)];
%! model = local_gaussian_fit (Xr, yr, "NumNeighbors", [1 3 10], "VarianceFloor", [0.003 1], "Progress", false);
%! assert (size (model.PrincipalAxes, 2) == 5 && ! isempty (model.FeatureWeights), ...
%!         "the fixture should take the axes and the weights");
%! on_axes = rotated_features (standardize_features (Xr), model.PrincipalAxes);
%! assert (isequal (num2hex (model.FeatureWeights), num2hex (relevance_weights (on_axes, yr + 1, 2))));

%!test
%! % FeatureStages picks the stages to try, each still behind its own switch: naming the weights
%! % alone is the fit with the other stages switched off, and naming none the fit with all of them
%! % off. On this fixture the axes are taken by default.
%! rand ("seed", 5); randn ("seed", 5);
%! yr = [zeros(1, 30), ones(1, 30)];
%! Xr = [repmat(20 * rand(1, 60) - 10, 3, 1) + 0.15 * [1; -1; 0] * (2 * yr - 1) + 0.05 * randn(3, 60); randn(2, 60)];
%! grids = {"NumNeighbors", [1 3 10], "VarianceFloor", [0.003 1], "Progress", false};
%! weights_only = local_gaussian_fit (Xr, yr, grids{:}, "FeatureStages", {"FeatureWeights"});
%! assert (! isempty (local_gaussian_fit (Xr, yr, grids{:}).PrincipalAxes) && isempty (weights_only.PrincipalAxes));
%! assert (isequal (weights_only, local_gaussian_fit (Xr, yr, grids{:}, "NormalScores", false, "PrincipalAxes", false)));
%! assert (isequal (local_gaussian_fit (Xr, yr, grids{:}, "FeatureStages", {}), ...
%!                  local_gaussian_fit (Xr, yr, grids{:}, "NormalScores", false, "PrincipalAxes", false, ...
%!                                      "FeatureWeights", false)));
%! assert (isempty (local_gaussian_fit (Xr, yr, grids{:}, "FeatureStages", {"PrincipalAxes"}, ...
%!                                      "PrincipalAxes", false).PrincipalAxes));

%!error id=local_gaussian_fit:badFeatureStages local_gaussian_fit (X, y, "FeatureStages", {"Rotation"})
%!error id=local_gaussian_fit:badFeatureStages local_gaussian_fit (X, y, "FeatureStages", 2)
