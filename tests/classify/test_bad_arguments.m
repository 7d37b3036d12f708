function test_bad_arguments(fake_plugin_dir)
  % Every bad argument ends the call with its own identifier before a plug-in is reached: the
  % plug-ins on the path here are stand-ins that fail with fake:pluginCalled.
  addpath(fake_plugin_dir);
  [X, y, Xq] = small_problem();
  N = size(X, 2);
  matrix_labels = reshape(y, 2, []);
  text_labels = arrayfun(@(v) sprintf('c%d', v), y, 'UniformOutput', false);
  empty_name = text_labels;
  empty_name{5} = '';
  constant = repmat([1; 2; 3], 1, N);
  cases = {
    'notEnoughInputs',   {X, y, Xq}
    'badFeatures',       {'abc', y, Xq, 3}
    'badFeatures',       {X * 1i, y, Xq, 3}
    'badFeatures',       {sparse(X), y, Xq, 3}
    'badFeatures',       {[X(:, 1:end - 1), [NaN; 0; 0]], y, Xq, 3}
    'badFeatures',       {X, y, [Xq, [Inf; 0; 0]], 3}
    'badFeatures',       {X, y, {Xq}, 3}
    'featureMismatch',   {X, y, Xq(1:2, :), 3}
    'featureMismatch',   {X, y, [], 3}
    'badLabels',         {X, y(1:end - 1), Xq, 3}
    'badLabels',         {X, [y, 2], Xq, 3}
    'badLabels',         {X, matrix_labels, Xq, 3}
    'badLabels',         {X, [y(1:end - 1), NaN], Xq, 3}
    'badLabels',         {X, num2cell(y), Xq, 3}
    'badNumNeighbors', {X, y, Xq, 0}
    'badNumNeighbors', {X, y, Xq, -1}
    'badNumNeighbors', {X, y, Xq, 2.5}
    'badNumNeighbors', {X, y, Xq, [2 0]}
    'badNumNeighbors', {X, y, Xq, [2 3; 4 5]}
    'badNumNeighbors', {X, y, Xq, NaN}
    'badNumNeighbors', {X, y, Xq, Inf}
    'badNumNeighbors', {X, y, Xq, '3'}
    'badNumNeighbors', {X, y, Xq, []}
    'badNumNeighbors', {X, y, Xq, sparse(3)}
    'badOption',         {X, y, Xq, 3, 'Priors'}
    'badOption',         {X, y, Xq, 3, 'Neighbours', 3}
    'badOption',         {X, y, Xq, 3, 7, 3}
    'badListLength',     {X, y, Xq, 3, 'ListLength', 0}
    'badListLength',     {X, y, Xq, 3, 'ListLength', N + 1}
    'badListLength',     {X, y, [], 3, 'LeaveOneOut', true, 'ListLength', N}
    'badPriors',         {X, y, Xq, 3, 'Priors', [0.5 0.5]}
    'badPriors',         {X, y, Xq, 3, 'Priors', [0.5 0.6 -0.1]}
    'badPriors',         {X, y, Xq, 3, 'Priors', [0.5 NaN 0.5]}
    'badPriors',         {X, y, Xq, 3, 'Priors', {1, 1, 1}}
    'badPriors',         {X, y, Xq, 3, 'Priors', sparse([1 1 1])}
    'badLeaveOneOut',    {X, y, Xq, 3, 'LeaveOneOut', true}
    'badLeaveOneOut',    {X, y, [], 3, 'LeaveOneOut', 'yes'}
    'badBatchSize',      {X, y, Xq, 3, 'BatchSize', 0}
    'badBatchSize',      {X, y, Xq, 3, 'BatchSize', 1.5}
    'badWorkers',        {X, y, Xq, 3, 'Workers', 0}
    'badWorkers',        {X, y, Xq, 3, 'Workers', sparse(2)}
    'badThreads',        {X, y, Xq, 3, 'Threads', 0}
    'badThreads',        {X, y, Xq, 3, 'Threads', 2.5}
    'badThreads',        {X, y, Xq, 3, 'Threads', [2 2]}
    'badBatchSize',      {X, y, Xq, 3, 'BatchSize', sparse(5)}
    'badProgress',       {X, y, Xq, 3, 'Progress', 2}
    'badStandardize',    {X, y, Xq, 3, 'Standardize', [true true]}
    'badVarianceFloor',  {X, y, Xq, 3, 'VarianceFloor', -1e-9}
    'badVarianceFloor',  {X, y, Xq, 3, 'VarianceFloor', NaN}
    'badVarianceFloor',  {X, y, Xq, 3, 'VarianceFloor', [0 -1]}
    'badVarianceFloor',  {X, y, Xq, 3, 'VarianceFloor', sparse(1)}
    'badCluster',        {X, y, Xq, 3, 'Cluster', 'node1'}
    'badCluster',        {X, y, Xq, 3, 'Cluster', {'node1', 'node2'}}
    'badLabels',         {X, empty_name, Xq, 3}
    'badLabels',         {X, char(empty_name), Xq, 3}
    'badLabels',         {X.', y, Xq, 3}
    'featureMismatch',   {X, y, Xq.', 3}
    'featureMismatch',   {X.', y, Xq, 3, 'ObservationsIn', 'rows'}
    'badObservationsIn', {X, y, Xq, 3, 'ObservationsIn', 'samples'}
    'badPriors',         {X, y, Xq, 3, 'Priors', [0 0 0]}
    'badPriors',         {X, y, Xq, 3, 'Prior', 'flat'}
    'badProgress',       {X, y, Xq, 3, 'Progress', 'of'}
    'badListLength',     {X, y, Xq, 3, 'ListLength', -Inf}
    'badOption',         {X, y, Xq, 3, 'P', 1}
    'badOption',         {X, y, Xq, 3, 'L', 1}
    'badClassNames',     {X, y, Xq, 3, 'ClassNames', [2 4]}
    'badClassNames',     {X, y, Xq, 3, 'ClassNames', {'c2'}}
    'badClassNames',     {X, text_labels, Xq, 3, 'ClassNames', {'c2', ''}}
    'badClassNames',     {X, y, Xq, 3, 'ClassNames', [5 5]}
    'noFeatures',        {constant, y, Xq, 3}
    'noFeatures',        {constant, y, [], 3, 'LeaveOneOut', true}
    'tooFewReferences',  {X(:, 1), y(1), [], 3, 'LeaveOneOut', true}
    'tooFewReferences',  {zeros(3, 0), [], Xq, 3}
    'badPriors',         {X, y, Xq, 3, 'Prior', struct('ClassNames', [2 9], 'ClassProbs', [1 1])}
    'badPriors',         {X, y, Xq, 3, 'Prior', struct('ClassNames', {{'2', '5', '9'}}, 'ClassProbs', [1 1 1])}
    'badObservationsIn', {X, y, Xq, 3, 'ObservationsIn', 'rowz'}
    'queryOutOfRange',   {X, y, [Xq, [0; 1.7e308; 0]], 3}
    'queryOutOfRange',   {X, y, [Xq, [1e160; 0; 0]], 3}
  };
  for c = 1:size(cases, 1)
    expected = ['local_gaussian_classify:' cases{c, 1}];
    assert(strcmp(error_of(cases{c, 2}), expected), 'case %d: expected %s, got %s', c, expected, ...
           error_of(cases{c, 2}));
  end
  % arguments, what the message must say
  messages = {
    {X, y, Xq, 3, 'Neighbours', 3},             'Unknown option ''Neighbours''; the options are ListLength, Priors'
    {X, y, Xq, 3, 'Progress', false, 7, 3},     'argument 7 (an option name) is a double'
    {X, y, Xq, sparse(3)},                      'not sparse'
    {X, y, Xq, 3, 'Priors', sparse([1 1 1])},   'not sparse'
    {X, y, Xq, 3, 'Workers', sparse(2)},        'Workers must be a positive integer, a full (not sparse) scalar'
    {X.', y, Xq.', 3},                          '40 labels for 3 samples. X_ref has 40 rows: if its samples are its rows, give ''ObservationsIn'', ''rows'''
    {X, y, Xq.', 3},                            'X_ref has 3 features (rows) but X_query has 25. X_query has 3 columns'
    {X, y, Xq, 3, 'P', 1},                      'Option ''P'' is ambiguous: it could be Priors or Progress'
    {X, y, Xq, 3, 'Priors', [0 0 0]},           'The priors are all zero'
    {X, y, Xq, 3, 'Prior', struct('ClassNames', [9 2], 'ClassProbs', [1 1])}, 'Prior.ClassNames does not name the class 5; it must name every class'
    {X, empty_name, Xq, 3},                     'A label is empty'
    {constant, y, Xq, 3},                       'Standardisation leaves no feature'
    {X, y, [Xq, [0; 1.7e308; 0]], 3},           'Query 26 lies too far from the reference samples for its squared distances to them to stay finite: its feature 2 is 1.7e+308, which the classification sees as 7.75396e+307.'
    {X.', y, [Xq, [0; 0; -1e160]].', 3, 'Obs', 'rows'}, 'Query 26 lies too far from the reference samples for its squared distances to them to stay finite: its feature 3 is -1e+160'
  };
  for c = 1:size(messages, 1)
    [~, message] = error_of(messages{c, 1});
    assert(~isempty(strfind(message, messages{c, 2})), 'message %d should say "%s", not "%s"', c, ...
           messages{c, 2}, message);
  end
  % Valid arguments, options in any letter case, do reach the stand-in plug-ins.
  assert(strcmp(error_of({X, y, Xq, 3, 'batchsize', 7, 'PRIORS', [1 1 1]}), 'fake:pluginCalled'), ...
         'valid arguments should reach the plug-ins');
  % One sample per row, option names cut short in any case, the statistics classifiers' values.
  assert(strcmp(error_of({X.', char(text_labels), Xq.', 3, 'obs', 'Rows', 'prior', 'uniform', 'ListLength', Inf, ...
                          'Progress', 'off', 'Standardize', 'on', 'ClassNames', {'c9', 'c2'}}), 'fake:pluginCalled'), ...
         'the option conventions of the statistics classifiers should reach the plug-ins');
  % A query far out whose squared distances stay finite, and any query of features used as given,
  % reach the plug-ins.
  assert(strcmp(error_of({X, y, [Xq, [1e150; 0; 0]], 3}), 'fake:pluginCalled') && ...
         strcmp(error_of({X, y, [Xq, [1e160; 0; 0]], 3, 'Standardize', false}), 'fake:pluginCalled'), ...
         'queries whose squared distances stay finite, or that are used as given, should reach the plug-ins');
  % [] for an option is its default, whatever came before it.
  assert(strcmp(error_of({X, y, Xq, 3, 'ListLength', [], 'Priors', [], 'LeaveOneOut', [], 'BatchSize', [], ...
                          'Progress', [], 'Workers', 2, 'Workers', []}), 'fake:pluginCalled'), ...
         'options given as [] should reach the plug-ins');
  fprintf('bad arguments: %d cases rejected before any plug-in call\n', size(cases, 1));
end

function [id, message] = error_of(call_arguments)
  [id, message] = caught_error(@() local_gaussian_classify(call_arguments{:}));
end
