function test_fit_predict_bad_arguments(fake_plugin_dir)
  % Every bad argument of local_gaussian_fit and local_gaussian_predict, a model that is not one
  % among them, ends the call with its own identifier before a plug-in is reached: the plug-ins on
  % the path are stand-ins that fail with fake:pluginCalled once the model has been fitted.
  [X, y, Xq] = small_problem();
  model = local_gaussian_fit(X, y, 'NumNeighbors', [2 4], 'VarianceFloor', [0 0.1], 'Progress', false);
  addpath(fake_plugin_dir);
  fit_cases = {
    'notEnoughInputs',   {X}
    'badFeatures',       {X * 1i, y}
    'badFeatures',       {[X(:, 1:end - 1), [NaN; 0; 0]], y}
    'badLabels',         {X, y(1:end - 1)}
    'badLabels',         {X, [y(1:end - 1), NaN]}
    'tooFewReferences',  {X(:, 1), y(1)}
    'badNumNeighbors',   {X, y, 'NumNeighbors', [1 0]}
    'badNumNeighbors',   {X, y, 'NumNeighbors', 2.5}
    'badNumNeighbors',   {X, y, 'NumNeighbors', sparse([1 2])}
    'badNumNeighbors',   {X, y, 'NumNeighbors', [1 2; 3 4]}
    'badVarianceFloor',  {X, y, 'VarianceFloor', [0 -1]}
    'badVarianceFloor',  {X, y, 'VarianceFloor', [0 Inf]}
    'badVarianceFloor',  {X, y, 'VarianceFloor', '1'}
    'badVarianceFloor',  {X, y, 'VarianceFloor', sparse(0.1)}
    'badStandardize',    {X, y, 'Standardize', 'yes'}
    'badPrincipalAxes',  {X, y, 'PrincipalAxes', 2}
    'badPriors',         {X, y, 'Priors', [0.5 0.5]}
    'badListLength',     {X, y, 'ListLength', size(X, 2)}
    'badWorkers',        {X, y, 'Workers', 0}
    'badThreads',        {X, y, 'Threads', -1}
    'badBatchSize',      {X, y, 'BatchSize', 1.5}
    'badProgress',       {X, y, 'Progress', 2}
    'badCluster',        {X, y, 'Cluster', {'node1'}}
    'badOption',         {X, y, 'LeaveOneOut', true}
    'badOption',         {X, y, 'NumNeighbors'}
    'badOption',         {X, y, 'C', 3}
    'badLabels',         {X.', y}
    'badLabels',         {X, [{''}, num2cell(char('a' + mod(1:size(X, 2) - 1, 3)))]}
    'badPriors',         {X, y, 'Prior', [0 0 0]}
    'badClassNames',     {X, y, 'ClassNames', [2 3]}
    'noFeatures',        {ones(size(X)), y}
  };
  fields = struct(model);
  not_models = {model.Accuracy, [model, model], rmfield(fields, 'VarianceFloor'), ...
                setfield(fields, 'Type', 'other'), setfield(fields, 'X_ref', X(:, 2:end)), ...
                setfield(fields, 'NumNeighbors', 0), setfield(fields, 'VarianceFloor', -1), ...
                setfield(fields, 'VarianceFloor', []), rmfield(fields, 'Standardization'), ...
                setfield(fields, 'Standardization', []), ...
                setfield(fields, 'Standardization', rmfield(fields.Standardization, 'Scale')), ...
                setfield(fields, 'Standardization', setfield(fields.Standardization, 'Spread', 0 * fields.Standardization.Spread)), ...
                setfield(fields, 'Priors', [1 1]), setfield(fields, 'Standardize', []), ...
                setfield(fields, 'ListLength', size(X, 2)), setfield(fields, 'Classes', [5; 2]), ...
                rmfield(fields, 'Classes'), setfield(fields, 'FeatureWeights', [1 -1 1]), ...
                setfield(fields, 'FeatureWeights', [1 1]), setfield(fields, 'FeatureWeights', [1 NaN 1]), ...
                setfield(fields, 'PrincipalAxes', eye(2)), setfield(fields, 'PrincipalAxes', [1; NaN; 0]), ...
                setfield(fields, 'PrincipalAxes', zeros(3, 0)), setfield(fields, 'PrincipalAxes', {eye(3)}), ...
                setfield(fields, 'AveragedSettings', [0 1 0 0]), setfield(fields, 'AveragedSettings', [2 -1 0 0]), ...
                setfield(fields, 'AveragedSettings', [2 1 NaN 0]), setfield(fields, 'AveragedSettings', [2 1 0]), ...
                setfield(fields, 'AveragedSettings', [2 1 0 0.5]), setfield(fields, 'LocalPriors', 2), ...
                setfield(fields, 'LocalPriors', []), setfield(fields, 'NormalScores', 5), ...
                setfield(fields, 'NormalScores', {[1; 0]}), ...
                setfield(fields, 'NormalScores', {[1 1; 0 0], [1; 0], [1; 0]}), ...
                setfield(fields, 'NormalScores', {[1 NaN; 0 1], [1; 0], [1; 0]}), ...
                setfield(fields, 'NormalScores', {[1; 0], [1; 0], [1 2 3]})};
  % Fields changed in a way that would still classify, but give other labels: of another type,
  % axes that are not orthonormal, weights on another scale, knots whose scores do not follow their
  % values, a scale that is no power of two.
  rotation = [cos(0.3) -sin(0.3) 0; sin(0.3) cos(0.3) 0; 0 0 1];
  tampered = {
    'X_ref',            int32(fields.X_ref)
    'X_ref',            single(fields.X_ref)
    'Classes',          int32(fields.Classes)
    'Priors',           single(fields.Priors)
    'Priors',           'uniform'
    'NumNeighbors',     int32(fields.NumNeighbors)
    'VarianceFloor',    single(fields.VarianceFloor)
    'Shrinkage',        int8(fields.Shrinkage)
    'Standardize',      'on'
    'LocalPriors',      int8(0)
    'ListLength',       int32(10)
    'PrincipalAxes',    zeros(3)
    'PrincipalAxes',    2 * eye(3)
    'PrincipalAxes',    rotation + 2e-9
    'PrincipalAxes',    single(rotation)
    'FeatureWeights',   2 * fields.FeatureWeights
    'FeatureWeights',   single(fields.FeatureWeights)
    'NormalScores',     {[1 2; 1 0], [1; 0], [1; 0]}
    'Standardization',  setfield(fields.Standardization, 'Scale', [2; 3; 2])
    'Standardization',  setfield(fields.Standardization, 'Center', single(fields.Standardization.Center))
    'Standardization',  setfield(fields.Standardization, 'Kept', false(1, 3))
    'AveragedSettings', single(fields.AveragedSettings)
  };
  for t = 1:size(tampered, 1)
    not_models{end + 1} = setfield(fields, tampered{t, :});
  end
  % A feature that varies, dropped (with the weights of the plain distance, which fit any count).
  not_models{end + 1} = setfield(setfield(fields, 'FeatureWeights', []), 'Standardization', ...
                                 setfield(fields.Standardization, 'Kept', [true false true]));
  predict_cases = [{
    'notEnoughInputs',   {model}
    'featureMismatch',   {model, Xq(1:2, :)}
    'featureMismatch',   {model, []}
    'badFeatures',       {model, {Xq}}
    'badFeatures',       {model, [Xq, [Inf; 0; 0]]}
    'badLeaveOneOut',    {model, Xq, 'LeaveOneOut', true}
    'badWorkers',        {model, Xq, 'Workers', -2}
    'badThreads',        {model, Xq, 'Threads', Inf}
    'badBatchSize',      {model, Xq, 'BatchSize', 0}
    'badCluster',        {model, Xq, 'Cluster', 'node1'}
    'badOption',         {model, Xq, 'VarianceFloor', 0.1}
    'featureMismatch',   {model, Xq.'}
    'featureMismatch',   {model, Xq, 'ObservationsIn', 'rows'}
    'badLeaveOneOut',    {model, X, 'LeaveOneOut', true, 'ObservationsIn', 'rows'}
    'queryOutOfRange',   {model, [Xq, [0; 1.7e308; 0]]}
    'queryOutOfRange',   {model, [Xq, [1e160; 0; 0]]}
    'queryOutOfRange',   {setfield(fields, 'Standardize', false), [Xq, [1.7e308; 0; 0]]}
  }; [repmat({'badModel'}, numel(not_models), 1), cellfun(@(m) {m, Xq}, not_models(:), 'UniformOutput', false)]];
  tables = {'local_gaussian_fit', fit_cases; 'local_gaussian_predict', predict_cases};
  for t = 1:size(tables, 1)
    [caller, cases] = tables{t, :};
    for c = 1:size(cases, 1)
      expected = [caller ':' cases{c, 1}];
      got = error_of(caller, cases{c, 2});
      assert(strcmp(got, expected), '%s case %d: expected %s, got %s', caller, c, expected, got);
    end
  end
  % Valid arguments, and [] for an option's default, do reach the stand-in plug-ins.
  assert(strcmp(error_of('local_gaussian_fit', {X, y, 'numneighbors', 3, 'Progress', false}), 'fake:pluginCalled') && ...
         strcmp(error_of('local_gaussian_fit', {X, y, 'NumNeighbors', [], 'VarianceFloor', [], 'Standardize', []}), ...
                'fake:pluginCalled') && ...
         strcmp(error_of('local_gaussian_predict', {model, Xq, 'Cluster', [], 'Progress', false}), ...
                'fake:pluginCalled') && ...
         strcmp(error_of('local_gaussian_predict', {model, Xq.', 'Obs', 'rows', 'Progress', 'off'}), ...
                'fake:pluginCalled') && ...
         strcmp(error_of('local_gaussian_predict', {struct(model), X.', 'LeaveOneOut', 'on', 'Obs', 'rows'}), ...
                'fake:pluginCalled') && ...
         strcmp(error_of('local_gaussian_predict', {setfield(fields, 'PrincipalAxes', rotation), Xq}), ...
                'fake:pluginCalled') && ...
         strcmp(error_of('local_gaussian_predict', {model, [Xq, [1e150; 0; 0]]}), 'fake:pluginCalled'), ...
         'valid arguments should reach the plug-ins');
  fprintf('fit and predict bad arguments: %d and %d cases rejected before any plug-in call\n', ...
          size(fit_cases, 1), size(predict_cases, 1));
end

function id = error_of(caller, call_arguments)
  id = caught_error(@() feval(caller, call_arguments{:}));
end
