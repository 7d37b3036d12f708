%LOCAL_GAUSSIAN_CLASSIFY Classify queries by local diagonal Gaussians of their nearest neighbours.
%   [labels, scores] = local_gaussian_classify(X_ref, y_ref, X_query, num_neighbors)
%   [labels, scores] = local_gaussian_classify(..., 'Name', value, ...)
%
%   For every query, the num_neighbors nearest reference samples of each class (Euclidean
%   distance, ClassNeighbors) give that class a local Gaussian with diagonal covariance
%   (ClassMoments); the query is scored against every class (ClassScore) and takes the class with
%   the lowest score.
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
%   Options:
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
%                    when not; MATLAB uses parfor (serial without a parallel pool). Results are the
%                    same bits as the serial run.
%
%   Errors: bad arguments end the call with an identifier local_gaussian_classify:* before any
%   plug-in is called.
%
%   Example:
%     [X, y] = read_labelled_csv('data/iris.csv');
%     labels = local_gaussian_classify(X, y, [], 5, 'LeaveOneOut', true);
%     accuracy = mean(labels(:) == y(:))
%
%   See also CLASSNEIGHBORS, CLASSMOMENTS, CLASSSCORE, NEAREST_NEIGHBOUR_LISTS, READ_LABELLED_CSV.

function [labels, scores] = local_gaussian_classify(X_ref, y_ref, X_query, num_neighbors, varargin)
  if nargin < 4
    error('local_gaussian_classify:notEnoughInputs', ...
          'Give reference features, their labels, query features and the neighbour count.');
  end
  options = parse_options(varargin);
  X_ref = checked_features(X_ref, 'X_ref');
  num_ref = size(X_ref, 2);
  if options.LeaveOneOut
    if isempty(X_query)
      X_query = X_ref;
    elseif ~isequal(X_query, X_ref)
      error('local_gaussian_classify:badLeaveOneOut', ...
            'With LeaveOneOut the queries are the reference samples: give [] or X_ref as X_query.');
    end
  end
  X_query = checked_features(X_query, 'X_query');
  if size(X_query, 1) ~= size(X_ref, 1)
    error('local_gaussian_classify:featureMismatch', ...
          'X_ref has %d features (rows) but X_query has %d.', size(X_ref, 1), size(X_query, 1));
  end
  [classes, class_codes] = class_order(y_ref, num_ref);
  num_classes = numel(classes);
  if ~is_positive_integer(num_neighbors)
    error('local_gaussian_classify:badNeighbourCount', ...
          'The number of neighbours per class must be a positive integer.');
  end
  num_neighbors = double(num_neighbors);
  available = num_ref - options.LeaveOneOut;
  if available < 1
    error('local_gaussian_classify:tooFewReferences', ...
          'There is no reference sample to list as a neighbour.');
  end
  list_length = available;
  if ~isempty(options.ListLength)
    list_length = options.ListLength;
    if list_length > available
      error('local_gaussian_classify:badListLength', ...
            'The neighbour lists can hold at most %d samples.', available);
    end
  end
  if isempty(options.Priors)
    priors = accumarray(class_codes(:), 1, [num_classes 1]) / num_ref;
  else
    priors = double(options.Priors(:));
    if numel(priors) ~= num_classes
      error('local_gaussian_classify:badPriors', ...
            'Give one prior for each of the %d classes.', num_classes);
    end
  end

  num_query = size(X_query, 2);
  batch_size = options.BatchSize;
  if isempty(batch_size)
    % What a batch holds per query: its features, its list, its two moment tables, its scores.
    list_rows = min(list_length, num_classes * num_neighbors);
    num_features = size(X_ref, 1);
    bytes_per_query = 8 * (num_features + list_rows + 2 * num_features * num_classes + 2 * num_classes);
    batch_size = max(1, floor(64 * 2^20 / bytes_per_query));
    if options.Workers > 1
      batch_size = min(batch_size, ceil(num_query / options.Workers));
    end
  end
  starts = 1:batch_size:num_query;
  stops = min(starts + batch_size - 1, num_query);
  num_batches = numel(starts);
  query_batches = cell(num_batches, 1);
  self_batches = cell(num_batches, 1);
  for b = 1:num_batches
    query_batches{b} = X_query(:, starts(b):stops(b));
    if options.LeaveOneOut
      self_batches{b} = starts(b):stops(b);
    end
  end
  show_progress = options.Progress && num_batches > 1;

  job = @(queries, self) classify_query_batch(X_ref, class_codes, queries, self, ...
                                              num_neighbors, list_length, priors);
  if options.Workers > 1 && num_batches > 1
    [winners, tables] = run_on_workers(job, query_batches, self_batches, options.Workers, show_progress);
  else
    [winners, tables] = run_serially(job, query_batches, self_batches, show_progress);
  end
  winner = vertcat(winners{:}, zeros(0, 1));
  scores = vertcat(tables{:}, zeros(0, num_classes));
  labels = classes(winner);
  labels = labels(:);
end

function options = parse_options(arguments)
  options = struct('ListLength', [], 'Priors', [], 'LeaveOneOut', false, 'BatchSize', [], ...
                   'Progress', true, 'Workers', 1);
  names = fieldnames(options);
  if mod(numel(arguments), 2) ~= 0
    error('local_gaussian_classify:badOption', 'Options come as name, value pairs.');
  end
  for a = 1:2:numel(arguments)
    name = arguments{a};
    value = arguments{a + 1};
    match = [];
    if ischar(name)
      match = find(strcmpi(name, names));
    end
    if isempty(match)
      error('local_gaussian_classify:badOption', 'Unknown option; the options are %s.', ...
            sprintf('%s ', names{:}));
    end
    name = names{match};
    switch name
      case {'ListLength', 'BatchSize', 'Workers'}
        if ~is_positive_integer(value)
          error(['local_gaussian_classify:bad' name], '%s must be a positive integer.', name);
        end
        value = double(value);
      case {'LeaveOneOut', 'Progress'}
        if ~(isscalar(value) && (islogical(value) || (isnumeric(value) && (value == 0 || value == 1))))
          error(['local_gaussian_classify:bad' name], '%s must be true or false.', name);
        end
        value = logical(value);
      case 'Priors'
        if ~(isnumeric(value) && isreal(value) && isvector(value) && all(isfinite(value)) && all(value >= 0))
          error('local_gaussian_classify:badPriors', 'Priors must be finite nonnegative numbers.');
        end
    end
    options.(name) = value;
  end
end

function ok = is_positive_integer(value)
  ok = isnumeric(value) && isreal(value) && isscalar(value) && value >= 1 && ...
       value <= 2147483647 && value == fix(value);
end

function X = checked_features(X, name)
  if ~(isnumeric(X) && isreal(X) && ~issparse(X) && ndims(X) == 2)
    error('local_gaussian_classify:badFeatures', '%s must be a real, full matrix of numbers.', name);
  end
  X = double(X);
  if ~all(isfinite(X(:)))
    error('local_gaussian_classify:badFeatures', '%s holds a NaN or an infinite value.', name);
  end
end

function [classes, class_codes] = class_order(y_ref, num_ref)
  if ~((isnumeric(y_ref) && isreal(y_ref)) || islogical(y_ref) || iscellstr(y_ref))
    error('local_gaussian_classify:badLabels', 'Labels must be real numbers or a cell array of strings.');
  end
  if numel(y_ref) ~= num_ref || (num_ref > 0 && ~isvector(y_ref))
    error('local_gaussian_classify:badLabels', ...
          'Give one label per reference sample: %d labels for %d samples.', numel(y_ref), num_ref);
  end
  if isnumeric(y_ref) && any(isnan(y_ref(:)))
    error('local_gaussian_classify:badLabels', 'A label is NaN.');
  end
  [classes, ~, class_codes] = unique(y_ref(:));
  class_codes = double(class_codes(:)).';
end

function [winners, tables] = run_serially(job, query_batches, self_batches, show_progress)
  num_batches = numel(query_batches);
  winners = cell(num_batches, 1);
  tables = cell(num_batches, 1);
  total = sum(cellfun(@(q) size(q, 2), query_batches));
  done = 0;
  shown = '';
  for b = 1:num_batches
    [winners{b}, tables{b}] = job(query_batches{b}, self_batches{b});
    done = done + size(query_batches{b}, 2);
    if show_progress
      shown = show_line(shown, sprintf('local_gaussian_classify: %d of %d queries', done, total));
    end
  end
  if show_progress
    fprintf(1, '\n');
  end
end

function shown = show_line(previous, text)
  % Backspaces rather than a carriage return, so the line updates in a terminal and in MATLAB's
  % command window alike.
  fprintf(1, '%s%s', repmat(sprintf('\b'), 1, numel(previous)), text);
  if exist('OCTAVE_VERSION', 'builtin') ~= 0
    fflush(stdout);
  end
  shown = text;
end

function [winners, tables] = run_on_workers(job, query_batches, self_batches, num_workers, show_progress)
  if exist('OCTAVE_VERSION', 'builtin') ~= 0
    if ~parallel_package_loaded()
      warning('local_gaussian_classify:serialFallback', ...
              'The parallel package is not installed; running in this process.');
      [winners, tables] = run_serially(job, query_batches, self_batches, show_progress);
      return;
    end
    % parcellfun hands its workers this process's path, so they find the same plug-ins.
    [winners, tables] = parcellfun(num_workers, job, query_batches, self_batches, ...
                                   'UniformOutput', false, 'VerboseLevel', double(show_progress));
  else
    num_batches = numel(query_batches);
    winners = cell(num_batches, 1);
    tables = cell(num_batches, 1);
    parfor (b = 1:num_batches, num_workers)
      [winner, table] = job(query_batches{b}, self_batches{b});
      winners{b} = winner;
      tables{b} = table;
    end
  end
end

function ok = parallel_package_loaded()
  ok = exist('parcellfun', 'file') ~= 0;
  if ~ok
    try
      pkg('load', 'parallel');
      ok = exist('parcellfun', 'file') ~= 0;
    catch
      ok = false;
    end
  end
end
