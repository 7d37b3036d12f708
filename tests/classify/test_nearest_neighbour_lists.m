function test_nearest_neighbour_lists()
  % Lists of integer-typed features are those of their double values, and bad arguments end the
  % call with their own identifier and say what is wrong.

  % reference type, query type. The references lie at 0, m and m/10 of the integer type's
  % largest value m, the query at m/2: differences or squares saturate in the integer type.
  types = {
    'uint8',  'uint8'
    'int8',   'int8'
    'uint16', 'double'
    'int16',  'int16'
    'double', 'int32'
    'uint32', 'uint32'
  };
  for t = 1:size(types, 1)
    integer_type = types{t, 1};
    if strcmp(integer_type, 'double')
      integer_type = types{t, 2};
    end
    m = double(intmax(integer_type));
    ref = cast([0 m round(m / 10); 0 0 0], types{t, 1});
    query = cast([round(m / 2); 0], types{t, 2});
    [~, naive] = sort(sum((ref - query) .^ 2, 1));
    expected = nearest_neighbour_lists(double(ref), double(query), 3);
    assert(~isequal(naive(:), expected), 'row %d: the integer arithmetic should order these wrongly', t);
    IX = nearest_neighbour_lists(ref, query, 3);
    assert(same_bits(IX, expected), '%s references and %s queries should list as their double values', ...
           types{t, 1}, types{t, 2});
  end

  [X, ~, Xq] = small_problem();
  N = size(X, 2);
  assert(isequal(size(nearest_neighbour_lists(X, Xq, 0)), [0 size(Xq, 2)]), 'an empty list is allowed');
  % identifier, arguments, what the message must say
  cases = {
    'badFeatures',     {'abc', Xq, 3},                     'X_ref must be'
    'badFeatures',     {X * 1i, Xq, 3},                    'X_ref must be'
    'badFeatures',     {sparse(X), Xq, 3},                 'X_ref must be'
    'badFeatures',     {X, {Xq}, 3},                       'X_query must be'
    'badFeatures',     {X, Xq > 0, 3},                     'X_query must be'
    'featureMismatch', {X, Xq(1, :), 3},                   'X_ref has 3 features (rows) but X_query has 1'
    'featureMismatch', {X, [Xq; Xq], 3},                   'X_query has 6'
    'badListLength',   {X, Xq, N + 1},                     'from 0 to 40'
    'badListLength',   {X, X, N, 1:N},                     'from 0 to 39'
    'badListLength',   {X, Xq, -1},                        'from 0 to 40'
    'badListLength',   {X, Xq, 2.5},                       'from 0 to 40'
    'badListLength',   {X, Xq, [1 2]},                     'from 0 to 40'
    'badSelfIndex',    {X, X(:, 1:3), 2, [1 2]},           '1 to 40) for each of the 3 queries'
    'badSelfIndex',    {X, X(:, 1:2), 2, [1 N + 1]},       '1 to 40'
    'badSelfIndex',    {X, X(:, 1:2), 2, [1 1.5]},         '1 to 40'
  };
  for c = 1:size(cases, 1)
    expected = ['nearest_neighbour_lists:' cases{c, 1}];
    [id, message] = caught_error(@() nearest_neighbour_lists(cases{c, 2}{:}));
    assert(strcmp(id, expected), 'case %d: expected %s, got %s (%s)', c, expected, id, message);
    assert(~isempty(strfind(message, cases{c, 3})), 'case %d: the message should say "%s", not "%s"', ...
           c, cases{c, 3}, message);
  end
  fprintf('nearest_neighbour_lists: %d feature types list as doubles, %d bad calls rejected\n', ...
          size(types, 1), size(cases, 1));
end
