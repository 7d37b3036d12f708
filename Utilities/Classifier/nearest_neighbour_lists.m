%NEAREST_NEIGHBOUR_LISTS Reference samples of every query, nearest first.
%   IX = nearest_neighbour_lists(X_ref, X_query, list_length)
%   IX = nearest_neighbour_lists(X_ref, X_query, list_length, self_index)
%   IX = nearest_neighbour_lists(..., 'ObservationsIn', 'rows')
%   IX = nearest_neighbour_lists(..., 'Threads', num_threads)
%
%   Column i of IX holds the 1-based column numbers of the list_length reference samples nearest
%   to query i by Euclidean distance, nearest first: the neighbour index matrix that ClassMoments
%   reads.
%
%   X_ref       F x N reference features, one column per sample, finite.
%   X_query     F x Q query features, finite (ClassNeighbors:badFeature otherwise).
%   list_length entries per list, 0 to N (N - 1 with self_index).
%   self_index  optional, one reference column number per query: query i is reference sample
%               self_index(i) and is left out of its own list (leave-one-out). Another sample at
%               distance zero stays listed.
%   'Threads'   threads of the search, a positive integer; default: the cores this process may use
%               (DEFAULT_THREAD_COUNT). The lists are the same for every count.
%
%   'ObservationsIn'  'columns' (default): X_ref and X_query hold one sample per column, and IX
%               one list per column; 'rows': one sample per row each, and IX (Q x list_length)
%               one list per row, the same lists. The option name may be cut short and is read
%               in any case.
%
%   Features of any numeric type are taken as doubles, so integer data cannot saturate. Features
%   that are not real full matrices, a query with another feature count than the references, a
%   list_length beyond the references and a self_index that is not one reference column per query
%   end the call with an identifier nearest_neighbour_lists:*, as do unknown options and a Threads
%   that is not a positive integer.
%
%   Lists are ordered by the squared distance, summed feature by feature in a fixed order, so each
%   query's list depends on that query alone and never on how the queries are batched. Equal
%   distances keep the lower column number first. ClassNeighbors finds them (a bounded selection
%   per query, no table of all distances); for classification it lists only what ClassMoments
%   takes, which is what LOCAL_GAUSSIAN_CLASSIFY uses.
%
%   Example:
%     X = [0 1 2 3 10 11];
%     IX = nearest_neighbour_lists(X, [0.4 10.4], 3)               % [1 5; 2 6; 3 4]
%     IX = nearest_neighbour_lists(X.', [0.4; 10.4], 3, 'ObservationsIn', 'rows')   % one per row
%
%   See also LOCAL_GAUSSIAN_CLASSIFY, CLASSNEIGHBORS, CLASSMOMENTS.

function IX = nearest_neighbour_lists(X_ref, X_query, list_length, varargin)
  self_index = [];
  self_given = ~isempty(varargin) && ~ischar(varargin{1});
  if self_given
    self_index = varargin{1};
    varargin = varargin(2:end);
  end
  options = checked_options(varargin, 3 + self_given, ...
                            struct('ObservationsIn', 'columns', 'Threads', default_thread_count()), ...
                            struct('ObservationsIn', 'layout', 'Threads', 'count'), 'nearest_neighbour_lists');
  layout = options.ObservationsIn;
  given_query_size = size(X_query);
  X_ref = double_features(X_ref, 'X_ref', layout);
  X_query = double_features(X_query, 'X_query', layout);
  num_ref = size(X_ref, 2);
  num_query = size(X_query, 2);
  num_features = size(X_ref, 1);
  if size(X_query, 1) ~= num_features
    feature_dimensions = {'rows', 'columns'};
    error('nearest_neighbour_lists:featureMismatch', 'X_ref has %d features (%s) but X_query has %d.%s', ...
          num_features, feature_dimensions{1 + strcmp(layout, 'rows')}, size(X_query, 1), ...
          layout_hint('X_query', given_query_size, layout, 'features', num_features));
  end
  leave_self_out = ~isempty(self_index);
  if leave_self_out && ~(isnumeric(self_index) && isreal(self_index) && numel(self_index) == num_query && ...
                         all(self_index(:) >= 1 & self_index(:) <= num_ref & self_index(:) == fix(self_index(:))))
    error('nearest_neighbour_lists:badSelfIndex', ...
          'self_index must hold one reference column number (1 to %d) for each of the %d queries.', ...
          num_ref, num_query);
  end
  available = num_ref - leave_self_out;
  if ~(isnumeric(list_length) && isreal(list_length) && isscalar(list_length) && list_length >= 0 && ...
       list_length <= available && list_length == fix(list_length))
    error('nearest_neighbour_lists:badListLength', ...
          'list_length must be an integer from 0 to %d, the reference samples a list can hold.', available);
  end
  % One class holding every sample: its list_length nearest are the first list_length of the
  % full list. At least one neighbour must be asked for; a list of 0 rows has none anyway.
  if ~leave_self_out
    self_index = [];
  end
  IX = ClassNeighbors(X_ref, ones(1, num_ref), X_query, max(1, double(list_length)), 1, double(list_length), ...
                      double(self_index), options.Threads);
  if strcmp(layout, 'rows')
    IX = IX.';
  end
end

function X = double_features(X, name, layout)
  if ~(isnumeric(X) && isreal(X) && ~issparse(X) && ndims(X) == 2)
    error('nearest_neighbour_lists:badFeatures', '%s must be a real, full matrix of numbers.', name);
  end
  X = double(X);
  if strcmp(layout, 'rows')
    X = X.';
  end
end

%!test
%! % Lists of integer-typed features are those of their double values. Reference type, query
%! % type: the references lie at 0, m and m/10 of the integer type's largest value m, the query at
%! % m/2, so that differences or squares saturate in the integer type.
%! types = {
%!   "uint8",  "uint8"
%!   "int8",   "int8"
%!   "uint16", "double"
%!   "int16",  "int16"
%!   "double", "int32"
%!   "uint32", "uint32"
%! };
%! for t = 1:size (types, 1)
%!   integer_type = types{t, 1};
%!   if (strcmp (integer_type, "double"))
%!     integer_type = types{t, 2};
%!   endif
%!   m = double (intmax (integer_type));
%!   ref = cast ([0 m round(m / 10); 0 0 0], types{t, 1});
%!   query = cast ([round(m / 2); 0], types{t, 2});
%!   [~, naive] = sort (sum ((ref - query) .^ 2, 1));
%!   expected = nearest_neighbour_lists (double (ref), double (query), 3);
%!   assert (! isequal (naive(:), expected), "row %d: the integer arithmetic should order these wrongly", t);
%!   IX = nearest_neighbour_lists (ref, query, 3);
%!   assert (strcmp (class (IX), class (expected)) && isequal (size (IX), size (expected)) ...
%!           && isequal (num2hex (IX), num2hex (expected)), ...
%!           "%s references and %s queries should list as their double values", types{t, 1}, types{t, 2});
%! endfor

%!test
%! % One sample per row: the same lists, one per row.
%! X = 3 * sin (0.7 * (1:3)' * (1:40) + (1:3)');
%! Xq = 3 * cos (0.45 * (1:3)' * (1:25));
%! for self = {{}, {1:25}}
%!   IX = nearest_neighbour_lists (X, X(:, 1:25), 9, self{1}{:});
%!   IX_rows = nearest_neighbour_lists (X.', X(:, 1:25).', 9, self{1}{:}, "observations", "Rows");
%!   assert (isequal (num2hex (IX_rows), num2hex (IX.')));
%! endfor
%! assert (isequal (nearest_neighbour_lists (X.', Xq.', 4, "ObservationsIn", "rows"), ...
%!                  nearest_neighbour_lists (X, Xq, 4).'));

%!test
%! % An empty list is allowed; bad arguments end the call with their own identifier and say what
%! % is wrong. 40 reference samples and 25 queries of 3 features.
%! X = 3 * sin (0.7 * (1:3)' * (1:40) + (1:3)');
%! Xq = 3 * cos (0.45 * (1:3)' * (1:25));
%! N = size (X, 2);
%! assert (isequal (size (nearest_neighbour_lists (X, Xq, 0)), [0 size(Xq, 2)]), "an empty list is allowed");
%! % identifier, arguments, what the message must say
%! cases = {
%!   "badFeatures",     {"abc", Xq, 3},                     "X_ref must be"
%!   "badFeatures",     {X * 1i, Xq, 3},                    "X_ref must be"
%!   "badFeatures",     {sparse(X), Xq, 3},                 "X_ref must be"
%!   "badFeatures",     {X, {Xq}, 3},                       "X_query must be"
%!   "badFeatures",     {X, Xq > 0, 3},                     "X_query must be"
%!   "featureMismatch", {X, Xq(1, :), 3},                   "X_ref has 3 features (rows) but X_query has 1"
%!   "featureMismatch", {X, [Xq; Xq], 3},                   "X_query has 6"
%!   "badListLength",   {X, Xq, N + 1},                     "from 0 to 40"
%!   "badListLength",   {X, X, N, 1:N},                     "from 0 to 39"
%!   "badListLength",   {X, Xq, -1},                        "from 0 to 40"
%!   "badListLength",   {X, Xq, 2.5},                       "from 0 to 40"
%!   "badListLength",   {X, Xq, [1 2]},                     "from 0 to 40"
%!   "badSelfIndex",    {X, X(:, 1:3), 2, [1 2]},           "1 to 40) for each of the 3 queries"
%!   "badSelfIndex",    {X, X(:, 1:2), 2, [1 N + 1]},       "1 to 40"
%!   "badSelfIndex",    {X, X(:, 1:2), 2, [1 1.5]},         "1 to 40"
%!   "featureMismatch", {X, Xq.', 3},                       "X_query has 3 columns: if its samples are its rows"
%!   "featureMismatch", {X.', Xq, 3, "ObservationsIn", "rows"}, "X_ref has 3 features (columns) but X_query has 25. X_query has 3 rows"
%!   "badObservationsIn", {X, Xq, 3, "ObservationsIn", "samples"}, "'columns' (one sample per column)"
%!   "badOption",       {X, Xq, 3, [], "Layout", "rows"},   "Unknown option 'Layout'"
%!   "badThreads",      {X, Xq, 3, "Threads", 0},           "Threads must be a positive integer"
%!   "badThreads",      {X, X, 3, 1:N, "Threads", 1.5},     "Threads must be a positive integer"
%!   "badOption",       {X, Xq, 3, [], "Treads", 2},        "Unknown option 'Treads'"
%! };
%! for c = 1:size (cases, 1)
%!   expected = ["nearest_neighbour_lists:" cases{c, 1}];
%!   id = "(no error)";
%!   message = "";
%!   try
%!     nearest_neighbour_lists (cases{c, 2}{:});
%!   catch err
%!     id = err.identifier;
%!     message = err.message;
%!   end_try_catch
%!   assert (strcmp (id, expected), "case %d: expected %s, got %s (%s)", c, expected, id, message);
%!   assert (! isempty (strfind (message, cases{c, 3})), "case %d: the message should say \"%s\", not \"%s\"", ...
%!           c, cases{c, 3}, message);
%! endfor

%!test
%! % One thread or several, with or without self_index: the same lists.
%! X = sin ((1:6)' * (1:500)); Xq = cos ((1:6)' * (1:90));
%! one = nearest_neighbour_lists (X, Xq, 12, "Threads", 1);
%! assert (nearest_neighbour_lists (X, Xq, 12, "threads", 5), one);
%! assert (nearest_neighbour_lists (X, Xq, 12), one);
%! own = nearest_neighbour_lists (X, X, 7, 1:500, "Threads", 1);
%! assert (nearest_neighbour_lists (X, X, 7, 1:500, "Threads", 3), own);
%! assert (nearest_neighbour_lists (X, X, 7, 1:500), own);
