function test_normal_scores()
  % The fit's normal scores: taken when they classify clearly more samples right, the model then
  % that of the plain fit on the scored features, and prediction the bits of that model's on
  % scored queries; not taken, not tried or off, the model of the standardised features.
  options = {'Progress', false};
  % The scoring helper is internal: its folder on the path (Octave allows it) for the reference.
  addpath(fullfile(fileparts(which('local_gaussian_fit')), 'private'));
  randn('state', 11);
  % The class lies in the logarithm of the first feature; all six are heavy-tailed, so a few far
  % values decide the standardised distances, while the scores follow the logarithms.
  num_ref = 1200;
  y = 1 + (1:num_ref > num_ref / 2);
  skewed = @(classes, n) exp(3 * [2 * classes + randn(1, n); randn(5, n)]);
  X = skewed(y, num_ref);
  yq = 1 + mod(0:199, 2);
  Xq = skewed(yq, 200);
  model = local_gaussian_fit(X, y, options{:});
  assert(iscell(model.NormalScores) && isequal(size(model.NormalScores), [1 6]), ...
         'the skewed features should be scored');
  plain = local_gaussian_fit(X, y, options{:}, 'NormalScores', false);
  assert(isempty(plain.NormalScores), 'off, the model should hold no scores');
  assert(model.LeaveOneOutAccuracy > plain.LeaveOneOutAccuracy + 0.03, ...
         'the scores should classify clearly more samples right');
  % The model is the plain fit's on the scored features: the same tables, to the bit.
  scored = normal_scores(X, model.NormalScores);
  on_scores = local_gaussian_fit(scored, y, options{:}, 'NormalScores', false);
  for field = {'Accuracy', 'ShrinkageAccuracy', 'FeatureWeights', 'AveragedSettings', 'Standardization'}
    assert(isequal(model.(field{1}), on_scores.(field{1})), 'the %s should be those of the scored features', field{1});
  end
  % Prediction scores the queries with the reference samples' knots, then classifies as that
  % model does; left out one at a time, the references likewise.
  for leave_out = [false true]
    if leave_out
      [queries, scored_queries, extra] = deal([], [], {'LeaveOneOut', true});
    else
      [queries, scored_queries, extra] = deal(Xq, normal_scores(Xq, model.NormalScores), {});
    end
    [labels, posterior, scores] = local_gaussian_predict(model, queries, extra{:});
    [l, p, s] = local_gaussian_predict(on_scores, scored_queries, extra{:});
    assert(isequal(labels, l) && isequal(num2hex(posterior), num2hex(p)) && isequal(num2hex(scores), num2hex(s)), ...
           'prediction (LeaveOneOut %d) should be that of the scored features', leave_out);
  end
  assert(mean(local_gaussian_predict(model, Xq) == yq(:)) > mean(local_gaussian_predict(plain, Xq) == yq(:)), ...
         'the scores should label more queries right here');

  % Gaussian features, and mildly skewed ones, where the scores gain less than two standard
  % errors (a rule without that margin takes them): not taken. At most 1,000 samples or without
  % standardisation they are not tried. Each time the model is that of the fit without them.
  G = [0.8 * y + randn(1, num_ref); randn(2, num_ref)];
  mild = exp([2 * y + randn(1, num_ref); randn(5, num_ref)]);
  cases = {{G, y, {}}, {mild, y, {}}, {X(:, 1:1000), y(1:1000), {}}, {X, y, {'Standardize', false}}};
  for c = 1:numel(cases)
    [features, labels, given] = cases{c}{:};
    model = local_gaussian_fit(features, labels, options{:}, given{:});
    assert(isequal(model, local_gaussian_fit(features, labels, options{:}, given{:}, 'NormalScores', false)), ...
           'case %d: the model should be the one without normal scores', c);
  end

  % A model of an earlier version has no NormalScores field: it predicts as one without scores.
  older = rmfield(struct(plain), 'NormalScores');
  [labels, posterior] = local_gaussian_predict(older, Xq);
  [l, p] = local_gaussian_predict(plain, Xq);
  assert(isequal(labels, l) && isequal(num2hex(posterior), num2hex(p)), 'a model without the field should predict as before');

  % Not a switch: an error before any plug-in is called.
  try
    local_gaussian_fit(X, y, options{:}, 'NormalScores', 2);
    error('test:noError', 'NormalScores 2 should fail');
  catch err
    assert(strcmp(err.identifier, 'local_gaussian_fit:badNormalScores'), 'NormalScores 2: %s', err.identifier);
  end
end
