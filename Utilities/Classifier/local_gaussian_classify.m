%LOCAL_GAUSSIAN_CLASSIFY Classify queries by local diagonal Gaussians of their nearest neighbours.
%   [labels, scores] = local_gaussian_classify(X_ref, y_ref, X_query, num_neighbors)
%   [labels, scores] = local_gaussian_classify(..., 'Name', value, ...)
%
%   For every query, the num_neighbors nearest reference samples of each class (Euclidean
%   distance, ClassNeighbors) give that class a local Gaussian with diagonal covariance
%   (ClassMoments); the query is scored against every class (ClassScore) and takes the class with
%   the lowest score. ClassGridScores does the last two steps in one call, with their bits, on
%   every core the process may use.
%
%   X_ref          F x N reference features, one column per sample (real numbers, finite).
%   y_ref          N class labels: numbers or a cell array of strings. The class order is the
%                  sorted unique labels.
%   X_query        F x Q query features; [] with 'LeaveOneOut'.
%   num_neighbors  neighbours per class, a positive integer. 15 or fewer adds 1e-4 to every local
%                  variance (see ClassMoments).
%
%   labels         Q x 1 predicted labels, of the type of the class order.
%   scores         Q x C scores, column j for the j-th class of the class order: lowest wins, ties
%                  go to the first class, a NaN score (a class with no listed neighbour) loses.
%
%   A query whose scores are all NaN (most often features so large that squared distances or
%   variances overflow; 'Standardize' avoids that) gets no class: its label is NaN, or '' for
%   text labels, and a warning local_gaussian_classify:unclassified gives the number of such
%   queries. Labels of an integer or logical type have no such value, so in a call where this
%   happens they come back as double.
%
%   Options (an option given as [] takes its default):
%     'ListLength'   entries of every query's neighbour list, nearest first, that count. Default:
%                    every reference sample (but the query itself with 'LeaveOneOut'), so each
%                    class contributes its num_neighbors nearest samples whatever its size; with a
%                    shorter list a class with fewer than num_neighbors samples in it uses only
%                    those. Only what ClassMoments takes of a list is listed (ClassNeighbors): at
%                    most num_neighbors entries of each class, so a long list costs nothing more.
%     'Priors'       one prior per class, in class order, nonnegative. Default: the class
%                    frequencies in y_ref.
%     'LeaveOneOut'  true: the queries are the reference samples themselves (X_query [] or equal
%                    to X_ref) and query i never lists reference sample i; any other sample, even
%                    at distance zero, stays listed. Default false.
%     'BatchSize'    queries per batch. The moment tables of a batch hold F x batch x C doubles
%                    each, its lists min(ListLength, C x num_neighbors) x batch; the default keeps
%                    a batch near 64 MiB. Results are the same to the last bit for every batch
%                    size.
%     'Progress'     true (default): show an updating line while more than one batch runs;
%                    false: quiet.
%     'Workers'      number of worker processes (default 1). Octave uses parcellfun from the
%                    parallel package, loading it when installed and warning and running serially
%                    when not; MATLAB uses parfor on the open parallel pool, whichever cluster it
%                    runs on (parpool with any cluster profile; serial without a pool), taking up
%                    to Workers of its workers, which need the plug-ins on their path. Results are
%                    the same bits as the serial run.
%     'Cluster'      Octave only: the connections that pconnect (parallel package) returned for
%                    servers started with pserver; the batches run on the servers and come back
%                    in order, the same bits as the serial run. The reference set goes to each
%                    server once per call. Each server runs as many batches side by side as its
%                    'nlocaljobs' (network_set), or else its processors. A server that cannot find
%                    the plug-ins ends the call with local_gaussian_classify:missingPlugins, naming
%                    it. A server that fails, dies or is cut off ends the call with
%                    local_gaussian_classify:serverFailed or :serverLost, naming it, and closes
%                    the connections (the parallel package closes them all when one breaks); a
%                    server silent for longer than 2 minutes, or ten times the longest round of
%                    batches finished in this call, counts as cut off. No partial result is
%                    returned (RUN_BATCHES_ON_CLUSTER). Not with Workers.
%     'Standardize'  true: every feature is centred and scaled by its mean and standard deviation
%                    over the reference samples, in X_ref and X_query alike, before anything else;
%                    a feature that is constant over the reference samples is dropped
%                    (STANDARDIZE_FEATURES). Distances and local variances then no longer depend
%                    on the units of the features, and the 1e-4 added for 15 or fewer neighbours
%                    is small beside every feature's spread. Default false.
%     'VarianceFloor' a finite nonnegative number added to every local variance before scoring,
%                    in the units of the (standardised) features: a feature that barely varies
%                    among a class's neighbours then no longer swamps the score. Default 0 (the
%                    variances as ClassMoments gives them). LOCAL_GAUSSIAN_FIT picks the neighbour
%                    count and the floor by leave-one-out.
%
%   Errors: bad arguments end the call with an identifier local_gaussian_classify:* before any
%   plug-in is called.
%
%   Example:
%     [X, y] = read_labelled_csv('data/iris.csv');
%     labels = local_gaussian_classify(X, y, [], 5, 'LeaveOneOut', true);
%     accuracy = mean(labels(:) == y(:))
%
%   See also LOCAL_GAUSSIAN_FIT, LOCAL_GAUSSIAN_PREDICT, CLASSNEIGHBORS, CLASSMOMENTS, CLASSSCORE,
%   NEAREST_NEIGHBOUR_LISTS, READ_LABELLED_CSV.

function [labels, scores] = local_gaussian_classify(X_ref, y_ref, X_query, num_neighbors, varargin)
  if nargin < 4
    error('local_gaussian_classify:notEnoughInputs', ...
          'Give reference features, their labels, query features and the neighbour count.');
  end
  options = checked_options(varargin, 4, ...
      struct('ListLength', [], 'Priors', [], 'LeaveOneOut', false, 'BatchSize', [], ...
             'Progress', true, 'Workers', 1, 'Standardize', false, 'VarianceFloor', 0, 'Cluster', []), ...
      struct('ListLength', 'count', 'Priors', 'priors', 'LeaveOneOut', 'flag', 'BatchSize', 'count', ...
             'Progress', 'flag', 'Workers', 'count', 'Standardize', 'flag', 'VarianceFloor', 'floor', ...
             'Cluster', 'cluster'), ...
      'local_gaussian_classify');
  [processes, cluster] = batch_placement(options.Workers, options.Cluster, 'local_gaussian_classify');
  X_ref = checked_features(X_ref, 'X_ref', 'local_gaussian_classify');
  num_ref = size(X_ref, 2);
  if options.LeaveOneOut
    if isempty(X_query)
      X_query = X_ref;
    elseif ~isequal(X_query, X_ref)
      error('local_gaussian_classify:badLeaveOneOut', ...
            'With LeaveOneOut the queries are the reference samples: give [] or X_ref as X_query.');
    end
  end
  X_query = checked_features(X_query, 'X_query', 'local_gaussian_classify');
  if size(X_query, 1) ~= size(X_ref, 1)
    error('local_gaussian_classify:featureMismatch', ...
          'X_ref has %d features (rows) but X_query has %d.', size(X_ref, 1), size(X_query, 1));
  end
  [classes, class_codes] = class_order(y_ref, num_ref, 'local_gaussian_classify');
  num_classes = numel(classes);
  if ~is_positive_integer(num_neighbors)
    error('local_gaussian_classify:badNeighbourCount', ...
          'The number of neighbours per class must be a positive integer, a full (not sparse) scalar.');
  end
  num_neighbors = double(num_neighbors);
  list_length = neighbour_list_length(options.ListLength, num_ref, options.LeaveOneOut, ...
                                      'local_gaussian_classify');
  priors = class_priors(options.Priors, class_codes, num_classes, 'local_gaussian_classify');

  if options.Standardize
    [X_ref, X_query] = standardize_features(X_ref, X_query);
  end

  % A batch holds per query only what ClassMoments takes of its list (ClassNeighbors).
  list_rows = min(list_length, num_classes * num_neighbors);
  [batches, self_batches] = query_batches(X_query, options.LeaveOneOut, options.BatchSize, list_rows, ...
                                          num_classes, processes);
  show_progress = options.Progress && numel(batches) > 1;
  % The job takes only what it uses: it is sent to cluster servers, which cannot take the
  % connections in options.
  variance_floor = options.VarianceFloor;
  threads = default_thread_count();
  job = @(queries, self) classify_query_batch(X_ref, class_codes, queries, self, num_neighbors, ...
                                              list_length, priors, variance_floor, threads);
  results = run_query_batches(job, batches, self_batches, 2, options.Workers, show_progress, ...
                              'local_gaussian_classify', cluster);
  winner = vertcat(results{1}{:}, zeros(0, 1));
  scores = vertcat(results{2}{:}, zeros(0, num_classes));
  labels = labels_of_winners(classes, winner);
end

function labels = labels_of_winners(classes, winner)
  unclassified = winner == 0;
  labels = classes(max(winner, 1));
  labels = labels(:);
  if any(unclassified)
    if iscell(labels)
      labels(unclassified) = {''};
    else
      if ~isfloat(labels)
        labels = double(labels);
      end
      labels(unclassified) = NaN;
    end
    warning('local_gaussian_classify:unclassified', ...
            ['%d of %d queries have NaN scores for every class and get no class; features this ' ...
             'large or small may need ''Standardize''.'], sum(unclassified), numel(winner));
  end
end

%!shared X, y
%! X = [0 1 2 10 11 12; 5 4 6 1 0 2];
%! y = [3 3 3 7 7 7];

%!test
%! % Labels and scores are those of the plug-ins called directly on the same neighbour lists.
%! Q = [1 11 6; 5 1 3];
%! [labels, scores] = local_gaussian_classify (X, y, Q, 2);
%! [m, v] = ClassMoments (X, y, nearest_neighbour_lists (X, Q, 6), 2, [3; 7]);
%! expected = ClassScore (Q, m, v, [0.5; 0.5], 2);
%! assert (scores, expected);
%! [~, best] = min (expected, [], 2);
%! assert (labels(:), [3; 7](best));

%!test
%! % Leave-one-out: no sample lists itself.
%! [labels, scores] = local_gaussian_classify (X, y, [], 2, "LeaveOneOut", true);
%! IX = nearest_neighbour_lists (X, X, 5, 1:6);
%! assert (! any (any (IX == repmat (1:6, 5, 1))));
%! [m, v] = ClassMoments (X, y, IX, 2, [3; 7]);
%! assert (scores, ClassScore (X, m, v, [0.5; 0.5], 2));
%! assert (labels(:), y(:));

%!error <positive integer> local_gaussian_classify (X, y, X, 0)

%!test
%! % Batch sizes 1, 7, all and the default give the same bits, with and without leave-one-out.
%! X = 3 * sin (0.7 * (1:3)' * (1:40) + (1:3)');
%! X(:, [31 32]) = X(:, [4 4]);
%! labels = [2 5 9];
%! y = labels(mod (floor (5 * sqrt (1:40)), 3) + 1);
%! Xq = 3 * cos (0.45 * (1:3)' * (1:25));
%! runs = {{Xq}, {[], "LeaveOneOut", true}};
%! for r = 1:numel (runs)
%!   arguments = runs{r};
%!   num_query = size (Xq, 2);
%!   if (r == 2)
%!     num_query = size (X, 2);
%!   endif
%!   [labels, scores] = local_gaussian_classify (X, y, arguments{1}, 4, arguments{2:end}, "Progress", false);
%!   for batch_size = [1 7 num_query]
%!     [batch_labels, batch_scores] = local_gaussian_classify (X, y, arguments{1}, 4, arguments{2:end}, ...
%!                                                             "BatchSize", batch_size, "Progress", false);
%!     assert (size (batch_scores), size (scores));
%!     assert (isequal (num2hex (batch_scores), num2hex (scores)), "run %d: batch size %d changes the scores", ...
%!             r, batch_size);
%!     assert (isequal (num2hex (batch_labels), num2hex (labels)), "run %d: batch size %d changes the labels", ...
%!             r, batch_size);
%!   endfor
%! endfor
%! % The progress line reports every batch and ends with the total.
%! shown = evalc ("local_gaussian_classify (X, y, Xq, 4, 'BatchSize', 7);");
%! assert (! isempty (strfind (shown, "25 of 25 queries")) && numel (strfind (shown, " of 25 queries")) == 4, ...
%!         "the progress line should count the queries of every batch");
%! quiet = evalc ("local_gaussian_classify (X, y, Xq, 4, 'BatchSize', 7, 'Progress', false);");
%! assert (isempty (quiet), "Progress false should print nothing");
