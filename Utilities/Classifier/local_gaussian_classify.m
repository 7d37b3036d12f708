%LOCAL_GAUSSIAN_CLASSIFY Classify queries by local diagonal Gaussians of their nearest neighbours.
%   [labels, posterior, scores] = local_gaussian_classify(X_ref, y_ref, X_query, num_neighbors)
%   [labels, posterior, scores] = local_gaussian_classify(..., 'Name', value, ...)
%
%   For every query, the num_neighbors nearest reference samples of each class (Euclidean
%   distance, ClassNeighbors) give that class a local Gaussian with diagonal covariance
%   (ClassMoments); the query is scored against every class (ClassScore) and takes the class with
%   the LOWEST score. ClassGridScores does the last two steps in one call, with their bits, on
%   every core the process may use.
%
%   X_ref          F x N reference features, one column per sample (real numbers, finite); with
%                  'ObservationsIn', 'rows', N x F, one sample per row.
%   y_ref          N class labels: numbers, logical values, a cell array of strings, or a char
%                  matrix with one label per row (read as the cell array of its rows, trailing
%                  blanks dropped; a char row is one label). A text label may not be empty: ''
%                  is the label of a query that gets no class. The class order is the sorted
%                  unique labels, or 'ClassNames'.
%   X_query        F x Q query features (Q x F with 'ObservationsIn', 'rows'); [] with
%                  'LeaveOneOut'.
%   num_neighbors  neighbours per class, a positive integer. 15 or fewer adds 1e-4 to every local
%                  variance (see ClassMoments). Several settings (below): a vector of them.
%
%   labels         Q x 1 predicted labels, of the type of the class order (cell array of strings
%                  for text labels).
%   posterior      Q x C posterior class probabilities, column j for the j-th class of the class
%                  order, each row summing to 1: exp(-score / 2) normalised over the row, taken at
%                  the row's lowest score so that nothing overflows (CLASS_POSTERIORS). A NaN
%                  score gives 0; a query without a class (below) gets a row of NaN. The LARGEST
%                  posterior wins.
%   scores         Q x C scores, column j for the j-th class of the class order. A score is a
%                  cost, -2 log(prior x local Gaussian density) up to a constant: the LOWEST
%                  score wins, and taking the largest picks the LEAST likely class. Ties go to
%                  the first class; a NaN score (a class with no listed neighbour) loses.
%   Asked for the labels alone (one output), the call finds each query's lowest score without
%   computing every class's where it can (CLASSIFY_QUERY_BATCH): the same labels, for less.
%
%   Several settings at once: num_neighbors, 'VarianceFloor', 'Shrinkage' and 'LocalPriors' may
%   each be a vector of S elements (a scalar among them counts for every setting), setting s
%   being element s of each. Every setting classifies the queries as above, from one neighbour
%   list per query, and the query's posterior is the mean of the posteriors of the settings that
%   give it a class;
%   scores is then -2 log of that mean (the lowest again wins, ties to the first class, and the
%   posterior is again that of the scores). LOCAL_GAUSSIAN_PREDICT averages this way over the
%   settings whose leave-one-out accuracies the fit could not tell apart.
%
%   A query whose lowest score is not finite gets no class: every score NaN (most often features
%   so large that squared distances or variances overflow; standardisation avoids that), or
%   +Inf beside NaN, where no class is more likely than another. Its label is NaN, or '' for
%   text labels, and a warning local_gaussian_classify:unclassified gives the number of such
%   queries. Labels of an integer or logical type have no such value, so in a call where this
%   happens they come back as double.
%
%   Options: names in any letter case, and cut short while they stay unique ('Obs' for
%   ObservationsIn; an ambiguous one such as 'P' ends the call, naming the candidates); values
%   that are words ('columns', 'rows', 'empirical', 'uniform') likewise ('ObservationsIn', 'row';
%   'Prior', 'Unif'), text that fits none ending the call with the words listed; switches take
%   true or false, 1 or 0, 'on' or 'off' (in full); an option given as [] takes its default.
%     'ObservationsIn'  'columns' (default): X_ref and X_query hold one sample per column;
%                    'rows': one sample per row, as in the statistics classifiers. The labels and
%                    scores are the same bits either way. A label or feature count that does not
%                    fit says when the other layout would.
%     'ClassNames'   the classes to use, in the order wanted: numbers for numeric labels, a cell
%                    array of strings (or one string) for text labels, each a label of y_ref.
%                    Reference samples of other classes are left out (with 'LeaveOneOut', as
%                    queries too); the scores' columns and the priors follow this order.
%     'ListLength'   entries of every query's neighbour list, nearest first, that count: a
%                    positive integer, or Inf. Default: every reference sample (but the query
%                    itself with 'LeaveOneOut'), so each class contributes its num_neighbors
%                    nearest samples whatever its size; with a shorter list a class with fewer
%                    than num_neighbors samples in it uses only those. Only what ClassMoments
%                    takes of a list is listed (ClassNeighbors): at most num_neighbors entries of
%                    each class, so a long list costs nothing more.
%     'Prior', 'Priors'  'empirical' (default): the class frequencies in y_ref; 'uniform': 1 / C
%                    each; or one prior per class, in class order, nonnegative and not all zero
%                    (a zero prior scores its class +Inf; all zero ends the call with
%                    local_gaussian_classify:badPriors); or, as the statistics classifiers take
%                    it, a struct whose ClassNames (labels, as for 'ClassNames') name every class
%                    and whose ClassProbs give each name's prior (names of other classes are
%                    ignored; a class not named ends the call with :badPriors).
%     'LeaveOneOut'  true: the queries are the reference samples themselves (X_query [] or equal
%                    to X_ref) and query i never lists reference sample i; any other sample, even
%                    at distance zero, stays listed. Default false.
%     'BatchSize'    queries per batch, a positive integer of any size (one past the number of
%                    queries gives a single batch). The moment tables of a batch hold F x batch x
%                    C doubles each, its lists min(ListLength, C x num_neighbors) x batch; the
%                    default keeps a batch within about 64 MiB and about 6 s of search on its
%                    threads (BATCH_PLAN). Results are the same to the last bit for every batch size.
%     'Progress'     true or 'on' (default): show an updating line while more than one batch
%                    runs; false or 'off': quiet.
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
%                    the connections (the parallel package closes them all when one breaks). A
%                    busy server answers every 12 s however long its batches take, so one that
%                    has not answered for 2 minutes counts as cut off; the call then stops the
%                    work of the other servers. A server's outputs are checked before they are
%                    used: outputs that this version does not give (another version of the
%                    package on the server's path) end the call with :serverFailed, naming it.
%                    No partial result is returned (RUN_BATCHES_ON_CLUSTER). Not with Workers.
%     'Shards'       true, with a Cluster: the reference set is split into one contiguous part per
%                    server, in column order, and each server takes only its part, once per call
%                    (about 1/S of the set on each of S servers). Every batch of queries goes to
%                    every server, which returns its part's candidates with their distances (per
%                    class its nearest num_neighbors, or with a ListLength shorter than the set
%                    the first ListLength entries of its part's list); this process merges them
%                    by distance and column, scores the batch and so gives the same bits as one
%                    machine, for every ListLength, with LeaveOneOut too (RUN_SHARDED_BATCHES).
%                    The merge costs per query the candidates alone (servers x classes x
%                    neighbours, or servers x ListLength). A server lost or failed ends the call
%                    as above (its part is on no other server). Not in LOCAL_GAUSSIAN_FIT.
%                    Default false: every server holds the whole set.
%     'Threads'      threads of the neighbour search, a positive integer; default: the cores this
%                    process may use (DEFAULT_THREAD_COUNT). With Workers they are shared out
%                    among the processes that run batches side by side, at least one each
%                    (BATCH_PLAN). With a Cluster each server shares out its own cores, as it
%                    reports them, among its processes instead. Results are the same bits for
%                    every count.
%     'Standardize'  true (default, as in LOCAL_GAUSSIAN_FIT): every feature is centred and
%                    scaled by its mean and standard deviation over the reference samples, in
%                    X_ref and X_query alike, before anything else; a feature that is constant
%                    over the reference samples is dropped (STANDARDIZE_FEATURES), and a set with
%                    no feature left ends the call with local_gaussian_classify:noFeatures.
%                    Distances and local variances then no longer depend on the units of the
%                    features, and the 1e-4 added for 15 or fewer neighbours is small beside every
%                    feature's spread. false: the features as given, the bits of the plug-ins
%                    called by hand (the default up to version 0.1.0; NEWS.md).
%     'VarianceFloor' a finite nonnegative number added to every local variance before scoring,
%                    in the units of the (standardised) features: a feature that barely varies
%                    among a class's neighbours then no longer swamps the score. Default 0 (the
%                    variances as ClassMoments gives them). LOCAL_GAUSSIAN_FIT picks the neighbour
%                    count and the floor by leave-one-out.
%     'Shrinkage'    a finite nonnegative weight, in samples, of the whole class beside each local
%                    model: every class's local mean and variance are drawn toward that class's
%                    mean and variance over all its reference samples (in leave-one-out without the
%                    query) as if those counted as Shrinkage samples beside the neighbours, before
%                    the floor is added (a conjugate prior; CLASSGRIDSCORES). Large weights lead to
%                    one Gaussian per class. Default 0 (the local moments as they are).
%     'LocalPriors'  true: each query's class priors are those of its num_neighbors nearest
%                    reference samples of any class (its first list entries), the global prior
%                    counting as one vote: (votes of the class + its prior) / (num_neighbors + 1),
%                    in place of the prior in the score (LOCAL_PRIOR_TERM). A class of prior 0
%                    keeps +Inf. Between a k-NN vote and the local Gaussians. Default false.
%
%   Errors: bad arguments end the call with an identifier local_gaussian_classify:* before any
%   plug-in is called. So does, with 'Standardize' true, a query that standardisation takes so far
%   from the reference samples that a squared distance to them could overflow: its largest
%   squared differences from the reference values, summed over the features, pass realmax / 4
%   (beyond about 6.7e153 standard deviations in one feature, or 6.7e153 / sqrt(F) in all F at
%   once; a finite value may even overflow, as 1.7e308 does over a spread below 1). It ends the
%   call with local_gaussian_classify:queryOutOfRange, naming the query and its feature farthest
%   out (CHECK_QUERY_DISTANCES). Features used as given are the caller's to scale: with
%   'Standardize' false such a query gets no class (above).
%
%   Example (one sample per row, as in the statistics classifiers):
%     [X, y, names] = read_labelled_csv('data/iris.csv');
%     X = X.';                                        % 150 samples x 4 features
%     [labels, posterior, scores] = local_gaussian_classify(X, y, [], 5, 'LeaveOneOut', true, ...
%                                         'ObservationsIn', 'rows', 'Progress', 'off');
%     accuracy = mean(labels(:) == y(:))
%     [~, best] = min(scores, [], 2);                 % lowest score wins: best is labels + 1 here
%     [~, most_probable] = max(posterior, [], 2);     % largest posterior: the same class
%     names(labels([1 51 101]) + 1)
%
%   See also LOCAL_GAUSSIAN_FIT, LOCAL_GAUSSIAN_PREDICT, LOCAL_GAUSSIAN_CROSSVAL, CLASSNEIGHBORS,
%   CLASSMOMENTS, CLASSSCORE, NEAREST_NEIGHBOUR_LISTS, READ_LABELLED_CSV.

function [labels, posterior, scores] = local_gaussian_classify(X_ref, y_ref, X_query, num_neighbors, varargin)
  if nargin < 4
    error('local_gaussian_classify:notEnoughInputs', ...
          'Give reference features, their labels, query features and the neighbour count.');
  end
  [run_defaults, run_kinds] = run_option_table();
  [defaults, kinds] = with_options( ...
      struct('ListLength', [], 'Priors', [], 'LeaveOneOut', false, 'Standardize', true, ...
             'VarianceFloor', 0, 'Shrinkage', 0, 'LocalPriors', false, 'ClassNames', [], 'Shards', false), ...
      struct('ListLength', 'length', 'Priors', 'priors', 'LeaveOneOut', 'flag', 'Standardize', 'flag', ...
             'VarianceFloor', 'floor values', 'Shrinkage', 'floor values', 'LocalPriors', 'flags', ...
             'ClassNames', 'classes', 'Shards', 'flag'), ...
      run_defaults, run_kinds);
  options = checked_options(varargin, 4, defaults, kinds, 'local_gaussian_classify', ...
                            struct('Prior', 'Priors'));
  if options.Shards && isempty(options.Cluster)
    error('local_gaussian_classify:badShards', 'Shards splits the reference set over a Cluster: give one.');
  end
  if options.LeaveOneOut && ~(isempty(X_query) || isequal(X_query, X_ref))
    error('local_gaussian_classify:badLeaveOneOut', ...
          'With LeaveOneOut the queries are the reference samples: give [] or X_ref as X_query.');
  end
  [X_ref, classes, class_codes] = reference_set(X_ref, y_ref, options.ObservationsIn, ...
                                                options.ClassNames, 'local_gaussian_classify');
  num_ref = size(X_ref, 2);
  if options.LeaveOneOut
    X_query = X_ref;
  else
    X_query = query_features(X_query, size(X_ref, 1), options.ObservationsIn, 'X_ref', ...
                             'local_gaussian_classify');
  end
  num_classes = numel(classes);
  if ~(isnumeric(num_neighbors) && isvector(num_neighbors) && ...
       all(arrayfun(@is_positive_integer, num_neighbors)))
    error('local_gaussian_classify:badNumNeighbors', ...
          ['The number of neighbours per class must be a positive integer, a full (not sparse) ' ...
           'scalar, or a vector of them for several settings.']);
  end
  settings = setting_list(double(num_neighbors(:)).', options.VarianceFloor, options.Shrinkage, ...
                          options.LocalPriors);
  list_length = neighbour_list_length(options.ListLength, num_ref, options.LeaveOneOut, ...
                                      'local_gaussian_classify');
  priors = class_priors(options.Priors, class_codes, num_classes, 'local_gaussian_classify', classes);

  if options.Standardize
    given_query = X_query;
    [X_ref, X_query, standardization, ref_range] = standardize_features(X_ref, X_query, 'local_gaussian_classify');
    if ~options.LeaveOneOut
      check_query_distances(X_query, ref_range, 1, given_query, standardization.Kept, 'local_gaussian_classify');
    end
  end

  % A batch holds per query only what ClassMoments takes of its list (ClassNeighbors).
  list_rows = min(list_length, num_classes * max(settings(:, 1)));
  plan = batch_plan(options, 'local_gaussian_classify', X_query, options.LeaveOneOut, list_rows, ...
                    num_classes, num_ref);
  show_progress = options.Progress && numel(plan.batches) > 1;
  % The job takes only what it uses: it is sent to cluster servers, which cannot take the
  % connections in options. Its threads come with every batch (RUN_QUERY_BATCHES).
  job = @(queries, self, threads) ...
      classify_query_batch(X_ref, class_codes, queries, self, settings, list_length, priors, threads);
  % Labels alone need the winners alone, which the batches then find without scoring every
  % class (CLASSIFY_QUERY_BATCH called with one output).
  num_outputs = 1 + (nargout > 1);
  % What a server returns is used only if it is what this job gives: winners 0 to C, and scores
  % when they are asked for.
  check = @(outputs, queries, self) ...
      is_result_matrix(outputs{1}, size(queries, 2), 1, num_classes) && ...
      (numel(outputs) < 2 || is_result_matrix(outputs{2}, size(queries, 2), num_classes));
  if isempty(plan.shard_edges)
    results = run_query_batches(job, plan, num_outputs, show_progress, 'local_gaussian_classify', check);
  else
    threads = plan.threads;
    score = @(queries, self, IX) ...
        classify_query_batch(X_ref, class_codes, queries, self, settings, list_length, priors, ...
                             threads, IX);
    results = run_sharded_batches(X_ref, class_codes, num_classes, plan, max(settings(:, 1)), list_length, ...
                                  score, num_outputs, show_progress, 'local_gaussian_classify');
  end
  winner = vertcat(results{1}{:}, zeros(0, 1));
  labels = labels_of_winners(classes, winner);
  if num_outputs > 1
    scores = vertcat(results{2}{:}, zeros(0, num_classes));
    posterior = class_posteriors(scores);
  end
end

function settings = setting_list(num_neighbors, variance_floor, shrinkage, local_priors)
  % One row per setting, as GRID_SETTINGS gives them. Settings of one element each count for all
  % of them; the others must agree in number.
  sizes = [numel(num_neighbors), numel(variance_floor), numel(shrinkage), numel(local_priors)];
  num_settings = max(sizes);
  if ~all(sizes == 1 | sizes == num_settings)
    error('local_gaussian_classify:badSettings', ...
          ['num_neighbors, VarianceFloor, Shrinkage and LocalPriors give %d, %d, %d and %d settings: ' ...
           'each must give one, or as many as the others.'], sizes);
  end
  expand = @(values) repmat(double(values(:)), num_settings / numel(values), 1);
  settings = [expand(num_neighbors), expand(variance_floor), expand(shrinkage), expand(local_priors)];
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
            ['%d of %d queries have no finite score (NaN for every class, or +Inf beside NaN) and ' ...
             'get no class; features this large or small need ''Standardize''.'], ...
            sum(unclassified), numel(winner));
  end
end

%!shared X, y
%! X = [0 1 2 10 11 12; 5 4 6 1 0 2];
%! y = [3 3 3 7 7 7];

%!test
%! % The thread count changes no bit: over several tiles of queries, with and without leave-one-out.
%! Xr = sin ((1:5)' * (1:400)); yr = mod (1:400, 3); Q = cos ((1:5)' * (1:150));
%! [labels, scores] = local_gaussian_classify (Xr, yr, Q, 6, "Threads", 1, "Progress", false);
%! [own, own_scores] = local_gaussian_classify (Xr, yr, [], 6, "LeaveOneOut", true, "Threads", 1, ...
%!                                              "Progress", false);
%! for t = [2 5]
%!   [l, s] = local_gaussian_classify (Xr, yr, Q, 6, "Threads", t, "Progress", false);
%!   assert (isequal (l, labels) && isequal (num2hex (s), num2hex (scores)));
%!   [l, s] = local_gaussian_classify (Xr, yr, [], 6, "LeaveOneOut", true, "Threads", t, "Progress", false);
%!   assert (isequal (l, own) && isequal (num2hex (s), num2hex (own_scores)));
%! endfor

%!test
%! % Labels and scores are those of the plug-ins called directly on the same neighbour lists.
%! Q = [1 11 6; 5 1 3];
%! [labels, posterior, scores] = local_gaussian_classify (X, y, Q, 2, "Standardize", false);
%! [m, v] = ClassMoments (X, y, nearest_neighbour_lists (X, Q, 6), 2, [3; 7]);
%! expected = ClassScore (Q, m, v, [0.5; 0.5], 2);
%! assert (isequal (num2hex (scores), num2hex (expected)));
%! [~, best] = min (expected, [], 2);
%! assert (labels(:), [3; 7](best));
%! % The posteriors are those of the scores, and each query's label has the largest.
%! assert (isequal (num2hex (posterior), num2hex (class_posteriors (expected))));
%! [~, most_probable] = max (posterior, [], 2);
%! assert (most_probable, best);
%! assert (all (abs (sum (posterior, 2) - 1) <= eps));

%!test
%! % Leave-one-out: no sample lists itself.
%! [labels, ~, scores] = local_gaussian_classify (X, y, [], 2, "LeaveOneOut", true, "Standardize", false);
%! IX = nearest_neighbour_lists (X, X, 5, 1:6);
%! assert (! any (any (IX == repmat (1:6, 5, 1))));
%! [m, v] = ClassMoments (X, y, IX, 2, [3; 7]);
%! assert (scores, ClassScore (X, m, v, [0.5; 0.5], 2));
%! assert (labels(:), y(:));

%!error <positive integer> local_gaussian_classify (X, y, X, 0)
%!error id=local_gaussian_classify:badShards local_gaussian_classify (X, y, X, 1, "Shards", true)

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
%!   [labels, ~, scores] = local_gaussian_classify (X, y, arguments{1}, 4, arguments{2:end}, "Progress", false);
%!   for batch_size = [1 7 num_query]
%!     [batch_labels, ~, batch_scores] = local_gaussian_classify (X, y, arguments{1}, 4, arguments{2:end}, ...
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

%!test
%! % Labels alone (one output, the winners without most scores) are the labels of the call that
%! % scores every class, on 26 classes where the bounds decide: class 26 repeats class 1's samples
%! % (exact ties: the first class wins), class 25 is class 2's moved by an ulp (near ties),
%! % priors that decide, zero priors (+Inf), short lists (NaN scores), floors, shrinkage, local
%! % priors, several settings, leave-one-out, batches, and a query with no finite score.
%! rand ("seed", 3); randn ("seed", 3);
%! X = randn (4, 520); y = 1 + mod (0:519, 26);
%! X(:, y == 26) = X(:, y == 1);
%! X(:, y == 25) = X(:, y == 2) * (1 + eps);
%! Q = [randn(4, 60), X(:, 1:3)];
%! far = [Q, 1e200 * ones(4, 1)];
%! decisive = 1 + 30 * (mod (1:26, 3) == 0);
%! names = cellstr (char ("a" + (0:25)'));
%! cases = {{y, Q, 5}
%!          {y, Q, 5, "Priors", decisive}
%!          {y, Q, 5, "Priors", [0 decisive(2:25) 0]}
%!          {y, Q, 5, "ListLength", 12}
%!          {y, Q, 16, "VarianceFloor", 0.3}
%!          {y, Q, 5, "Shrinkage", 4, "VarianceFloor", 0.01}
%!          {y, [], 5, "Shrinkage", 4, "LeaveOneOut", true}
%!          {y, [], 5, "LeaveOneOut", true, "BatchSize", 37}
%!          {y, Q, 5, "LocalPriors", true}
%!          {y, Q, [3 8], "VarianceFloor", [0 0.1]}
%!          {y, far, 5, "Standardize", false, "BatchSize", 7}
%!          {names(y), far, 5, "Standardize", false}};
%! state = warning ("off", "local_gaussian_classify:unclassified");
%! for c = 1:numel (cases)
%!   arguments = [cases{c}(1:3), {"Threads", 2, "Progress", false}, cases{c}(4:end)];
%!   alone = local_gaussian_classify (X, arguments{:});
%!   [labels, ~] = local_gaussian_classify (X, arguments{:});
%!   assert (isequaln (alone, labels) && strcmp (class (alone), class (labels)), "case %d", c);
%! endfor
%! % The fixture reaches what it is meant to: exact ties won by the first class, a query without
%! % a class ('' for text labels).
%! [~, ~, scores] = local_gaussian_classify (X, y, far, 5, "Standardize", false, "Progress", false);
%! warning (state);
%! assert (any (scores(:, 1) == scores(:, 26) & strcmp (alone, "a")));
%! assert (isempty (alone{end}) && ! any (cellfun (@isempty, alone(1:end - 1))));
