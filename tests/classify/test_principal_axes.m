function test_principal_axes()
  % The fit's principal axes: taken only when they classify clearly more samples right, its tables
  % those of classification on the rotated standardised features, prediction the bits of that
  % classification; off, not tried or not clearly better, the model without them.
  % Three measurements of one size that spans a wide range; the classes differ in shape alone, by
  % a small step across the size. Every neighbourhood spans sizes, so along the features its local
  % variances hide the step; along the axes the step lies on an axis of its own.
  rand('seed', 5);
  randn('seed', 5);
  y = [zeros(1, 30), ones(1, 30)];
  step = 0.15 * [1; -1; 0];
  X = repmat(20 * rand(1, 60) - 10, 3, 1) + step * (2 * y - 1) + 0.05 * randn(3, 60);
  Xq = repmat([0 3 -5], 3, 1) + step * [1 -1 1];
  yq = [1 0 1];
  grids = {'NumNeighbors', [1 3 10 50], 'VarianceFloor', [0 0.003 1], 'FeatureWeights', false, ...
           'AverageWithin', 0, 'Progress', false};
  model = local_gaussian_fit(X, y, grids{:});
  plain = local_gaussian_fit(X, y, grids{:}, 'PrincipalAxes', false);
  assert(isempty(plain.PrincipalAxes), 'off, the model should hold no axes');
  assert(isequal(size(model.PrincipalAxes), [3 3]), 'the axes should be taken: %s', mat2str(size(model.PrincipalAxes)));
  right = 60 * plain.LeaveOneOutAccuracy;
  assert(60 * model.LeaveOneOutAccuracy - right > 2 * sqrt(right * (60 - right) / 60), ...
         'the axes are taken only when better by more than two standard errors');

  % Its tables are leave-one-out classification on the standardised features' coordinates on the
  % axes, summed feature by feature.
  [Z, Zq] = standardize_features(X, Xq);
  [R, Rq] = deal(on_axes(Z, model.PrincipalAxes), on_axes(Zq, model.PrincipalAxes));
  options = {'Standardize', false, 'Progress', false};
  for i = 1:numel(model.NumNeighborsGrid)
    for j = 1:numel(model.VarianceFloorGrid)
      loo = local_gaussian_classify(R, y, [], model.NumNeighborsGrid(i), 'LeaveOneOut', true, ...
                                    'VarianceFloor', model.VarianceFloorGrid(j), options{:});
      assert(model.Accuracy(i, j) == sum(loo(:) == y(:)) / 60, 'pair (%d, %d): not leave-one-out''s', i, j);
    end
  end
  % Prediction: the bits of classification on the rotated features, queries and leave-one-out.
  chosen = {model.NumNeighbors, 'VarianceFloor', model.VarianceFloor, 'Shrinkage', model.Shrinkage, options{:}};
  [labels, posterior, scores] = local_gaussian_predict(model, Xq, 'Progress', false);
  [expected_labels, expected_posterior, expected_scores] = local_gaussian_classify(R, y, Rq, chosen{:});
  assert(same_bits(scores, expected_scores) && same_bits(posterior, expected_posterior) && ...
         isequal(labels, expected_labels), 'predict should classify the rotated features');
  [~, ~, loo_scores] = local_gaussian_predict(model, [], 'LeaveOneOut', true, 'Progress', false);
  [~, ~, expected_scores] = local_gaussian_classify(R, y, [], chosen{:}, 'LeaveOneOut', true);
  assert(same_bits(loo_scores, expected_scores), 'leave-one-out predict should classify the rotated features');
  % One query alone has the bits it has among the others.
  [~, ~, alone] = local_gaussian_predict(model, Xq(:, 2), 'Progress', false);
  assert(same_bits(alone, scores(2, :)), 'a query alone should score as among the others');
  % The axes change a label, to the right one; without them every query is class 1.
  plain_labels = local_gaussian_predict(plain, Xq, 'Progress', false);
  assert(isequal(labels(:).', yq) && isequal(plain_labels(:).', [1 1 1]), ...
         'the axes should label the queries %s, without them %s: got %s and %s', mat2str(yq), ...
         mat2str([1 1 1]), mat2str(labels(:).'), mat2str(plain_labels(:).'));
  % The summary says so, and a model of an earlier version, without the field, has none.
  assert(~isempty(strfind(evalc('disp(model)'), 'on their principal axes')), 'the summary should name the axes');
  older = rmfield(struct(plain), 'PrincipalAxes');
  [~, ~, older_scores] = local_gaussian_predict(older, Xq, 'Progress', false);
  [~, ~, plain_scores] = local_gaussian_predict(plain, Xq, 'Progress', false);
  assert(same_bits(older_scores, plain_scores), 'a model without PrincipalAxes should classify without axes');

  % Beyond 100 features not tried: one pass over the samples, as without the axes, not two.
  wide = [X; sin((1:98).' * (1:60))];
  quiet_grids = [grids(1:end - 2), {'BatchSize', 30}];
  for num_features = [100 101]
    shown = evalc('local_gaussian_fit(wide(1:num_features, :), y, quiet_grids{:});');
    passes = numel(strfind(shown, 'local_gaussian_fit: 60 of 60 queries'));
    assert(passes == 1 + (num_features <= 100), '%d features: %d passes', num_features, passes);
  end
  % Not tried without the standardisation or with one feature: the model without them.
  for untried = {{X, {'Standardize', false}}, {X(1, :), {}}}
    [given, more] = deal(untried{1}{:});
    assert(isequal(local_gaussian_fit(given, y, grids{:}, more{:}), ...
                   local_gaussian_fit(given, y, grids{:}, more{:}, 'PrincipalAxes', false)), ...
           'with %s the axes should not be tried', merge(isempty(more), 'one feature', 'features as given'));
  end
  % Better, but by less than two standard errors: not taken. Two classes along one diagonal, side by
  % side, which the neighbours already tell apart.
  t = 4 * rand(1, 200) - 2;
  y_near = [zeros(1, 100), ones(1, 100)];
  X_near = [t; t] + [1; -1] .* (0.35 * (2 * y_near - 1) + 0.3 * randn(1, 200));
  near_plain = local_gaussian_fit(X_near, y_near, grids{:}, 'PrincipalAxes', false);
  Z_near = standardize_features(X_near);
  [vectors, ~] = eig(Z_near * Z_near.' / 200);
  rotated = local_gaussian_fit(vectors.' * Z_near, y_near, grids{:}, 'Standardize', false);
  gain = 200 * (rotated.LeaveOneOutAccuracy - near_plain.LeaveOneOutAccuracy);
  right = 200 * near_plain.LeaveOneOutAccuracy;
  assert(gain >= 1 && gain <= 2 * sqrt(right * (200 - right) / 200), ...
         'the fixture''s axes should gain a little: %g samples', gain);
  assert(isequal(local_gaussian_fit(X_near, y_near, grids{:}), near_plain), ...
         'a gain within two standard errors should not take the axes');

  % Over 1,000 samples the axes are compared on every m-th sample (here every 2nd of 1,200), and
  % only the features chosen are tuned on the rest: three passes of 600 queries, none of 1,200.
  X_large = repmat(20 * rand(1, 1200) - 10, 3, 1) + 0.05 * randn(3, 1200);
  y_large = 1 + mod(0:1199, 2);
  shown = evalc(['local_gaussian_fit(X_large, y_large, ''NumNeighbors'', [1 5], ''VarianceFloor'', 1, ' ...
                 '''Shrinkage'', 0, ''NormalScores'', false, ''FeatureWeights'', false, ''BatchSize'', 300);']);
  assert(numel(strfind(shown, ' of 600 queries')) == 6 && isempty(strfind(shown, ' of 1200 queries')), ...
         'the fit should compare the axes on half the samples: %s', shown);
end

function R = on_axes(Z, directions)
  % The coordinates on the axes, each a sum in feature order.
  R = zeros(size(directions, 2), size(Z, 2));
  for r = 1:size(directions, 2)
    for i = 1:size(Z, 2)
      for k = 1:size(Z, 1)
        R(r, i) = R(r, i) + directions(k, r) * Z(k, i);
      end
    end
  end
end
