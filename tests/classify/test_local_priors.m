function test_local_priors()
  % Class priors from each query's neighbourhood: the scores against the plug-ins' scores and
  % votes counted here from a full sort of the distances; the fit's tables of them; the rule
  % that takes them; a label they change.
  randn('state', 5);
  y = 1 + (1:90 > 30) + (1:90 > 75);                 % classes of 30, 45 and 15 samples
  X = [y + 1.1 * randn(1, 90); randn(2, 90)];
  Xq = [1 + mod(0:19, 3) + 1.1 * randn(1, 20); randn(2, 20)];
  quiet = {'Progress', false, 'Standardize', false};
  priors = [30 45 15] / 90;

  % Queries and leave-one-out: score - 2 (log((votes + prior) / (k + 1)) - log(prior)), the votes
  % those of the k nearest samples of any class.
  for k = [1 4 9]
    for leave_one_out = [false true]
      if leave_one_out
        queries = X;
        given = {[], k, 'LeaveOneOut', true};
      else
        queries = Xq;
        given = {Xq, k};
      end
      [~, ~, scores] = local_gaussian_classify(X, y, given{:}, quiet{:});
      [labels, posterior, local_scores] = local_gaussian_classify(X, y, given{:}, 'LocalPriors', true, quiet{:});
      votes = nearest_votes(X, y, queries, k, leave_one_out);
      expected = scores - 2 * (log((votes + priors) / (k + 1)) - log(priors));
      assert(same_bits(local_scores, expected), 'k = %d: not the scores with the local priors', k);
      [~, lowest] = min(expected, [], 2);
      assert(isequal(labels, lowest(:)) && all(abs(sum(posterior, 2) - 1) <= 4 * eps), ...
             'k = %d: labels and posteriors should follow the local scores', k);
    end
  end
  % They change labels here.
  plain_labels = local_gaussian_classify(X, y, Xq, 4, quiet{:});
  assert(any(plain_labels ~= local_gaussian_classify(X, y, Xq, 4, 'LocalPriors', true, quiet{:})), ...
         'the fixture should show the local priors change a label');
  % A zero prior keeps its class out.
  zero = local_gaussian_classify(X, y, Xq, 4, 'LocalPriors', true, 'Priors', [0.5 0.5 0], quiet{:});
  assert(~any(zero == 3), 'a class of prior 0 should win nowhere');

  % The fit's tables with local priors are leave-one-out classification with them, the
  % shrinkage grid's too; they are taken only when strictly better, and off there are none.
  grids = {'NumNeighbors', [1 3 10], 'VarianceFloor', [0 0.1], 'Shrinkage', 5, 'ShrinkageFloor', 0.1, ...
           'FeatureWeights', false, 'AverageWithin', 0, 'LocalPriors', true, 'Progress', false};
  model = local_gaussian_fit(X, y, grids{:});
  Z = standardize_features(X);
  loo = {'LeaveOneOut', true, 'Standardize', false, 'Progress', false, 'LocalPriors', true};
  for i = 1:3
    for j = 1:2
      labels = local_gaussian_classify(Z, y, [], model.NumNeighborsGrid(i), loo{:}, ...
                                       'VarianceFloor', model.VarianceFloorGrid(j));
      assert(model.LocalPriorAccuracy(i, j) == sum(labels(:) == y(:)) / 90, 'pair (%d, %d)', i, j);
    end
    labels = local_gaussian_classify(Z, y, [], model.NumNeighborsGrid(i), loo{:}, 'VarianceFloor', 0.1, ...
                                     'Shrinkage', 5);
    assert(model.LocalPriorShrinkageAccuracy(i, 1, 1) == sum(labels(:) == y(:)) / 90, 'shrunk count %d', i);
  end
  global_best = max([model.Accuracy(:); model.ShrinkageAccuracy(:)]);
  local_best = max([model.LocalPriorAccuracy(:); model.LocalPriorShrinkageAccuracy(:)]);
  assert(model.LocalPriors == (local_best > global_best) && ...
         model.LeaveOneOutAccuracy == max(global_best, local_best), ...
         'the local priors should be taken exactly when strictly better');
  assert(model.LocalPriors, 'the fixture should take the local priors');
  apart = local_gaussian_fit([X(1, :) + 10 * y; X(2:3, :)], y, grids{:});
  assert(apart.LeaveOneOutAccuracy == 1 && ~apart.LocalPriors, 'a tie should keep the global priors');
  [~, ~, predicted] = local_gaussian_predict(model, Xq, 'Progress', false);
  [~, Zq] = standardize_features(X, Xq);
  [~, ~, expected] = local_gaussian_classify(Z, y, Zq, model.NumNeighbors, 'VarianceFloor', model.VarianceFloor, ...
                                             'Shrinkage', model.Shrinkage, 'LocalPriors', true, quiet{:});
  assert(same_bits(predicted, expected), 'predict should use the chosen local priors');
  off = local_gaussian_fit(X, y, grids{:}, 'LocalPriors', false);
  assert(~off.LocalPriors && isempty(off.LocalPriorAccuracy) && isempty(off.LocalPriorShrinkageAccuracy) && ...
         isequal(off.Accuracy, model.Accuracy), 'off, the fit should try no local priors');

  id = caught_error(@() local_gaussian_classify(X, y, Xq, 3, 'LocalPriors', 2));
  assert(strcmp(id, 'local_gaussian_classify:badLocalPriors'), 'LocalPriors 2: %s', id);
  id = caught_error(@() local_gaussian_classify(X, y, Xq, [3 4], 'LocalPriors', [true false true]));
  assert(strcmp(id, 'local_gaussian_classify:badSettings'), 'three choices for two settings: %s', id);
  id = caught_error(@() local_gaussian_fit(X, y, 'LocalPriors', 'maybe'));
  assert(strcmp(id, 'local_gaussian_fit:badLocalPriors'), 'a bad switch: %s', id);
end

function votes = nearest_votes(X, y, queries, k, leave_one_out)
  % Class counts of each query's k nearest samples, from the full sorted distances (ties to the
  % lower sample number, as the lists have them); a query never counts itself in leave-one-out.
  votes = zeros(size(queries, 2), 3);
  for q = 1:size(queries, 2)
    distances = sum((X - queries(:, q)) .^ 2, 1);
    if leave_one_out
      distances(q) = Inf;
    end
    [~, order] = sort(distances);
    votes(q, :) = accumarray(y(order(1:k)).', 1, [3 1]).';
  end
end
