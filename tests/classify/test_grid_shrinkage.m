function test_grid_shrinkage()
  % ClassGridScores' shrinkage grid has the bits of the host-side chain (SHRINKAGE_CHAIN), for
  % every thread count, with and without leave-one-out (each query left out of its own class's
  % moments); and the fit's and classification's shrinkage are the plug-in's.
  rand('seed', 19); randn('seed', 19);
  problems = {};
  % Five classes: class 4 the largest, class 5 one sample, no sample of class 6; leave-one-out
  % lists; counts above the class sizes; weights small, large and too large to leave any local part.
  X = randn(3, 120);
  codes = 1 + mod(0:119, 5);
  codes(codes == 5) = 4;
  codes(7) = 5;
  problems{end+1} = {X, codes, X, 1:120, [1 3 7 20 40], rand(1, 6), [0.5 30 1e300 Inf], [0 0.01 1]};
  % The same classes, other queries (nothing left out), a short list.
  problems{end+1} = {X, codes, randn(3, 30), [], [2 16], rand(1, 6), [1 7], [0 0.3]};
  % Features so large that the spreads overflow (Inf and NaN moments), a zero prior, an
  % infinite one: scores of +Inf, -Inf and NaN.
  big = [1e200 * randn(2, 10), randn(2, 10)];
  big_codes = [1 2 1 2 1 2 1 2 1 2, 1 1 1 2 2 2 3 3 3 3];
  problems{end+1} = {big, big_codes, big, 1:20, [1 2 4], [0 1 Inf], [3 1e10], [0 1]};
  % One class of two samples: leaving one out leaves one.
  problems{end+1} = {[1 2; 3 5], [1 1], [1 2; 3 5], 1:2, [1 2], 1, 2, 0};
  for k = 1:numel(problems)
    [X_k, codes_k, Q_k, self_k, counts_k, priors_k, weights_k, floors_k] = problems{k}{:};
    C = numel(priors_k);
    list_length = size(X_k, 2) - ~isempty(self_k);
    if k == 2
      list_length = 40;
    end
    IX = ClassNeighbors(X_k, codes_k, Q_k, max(counts_k), (1:C).', list_length, self_k, 1);
    [expected_winners, expected_scores] = shrinkage_chain(X_k, codes_k, Q_k, self_k, IX, counts_k, ...
                                                          priors_k, weights_k, floors_k);
    for threads = [1 3 16]
      [plain, ~, winners, scores] = ClassGridScores(X_k, codes_k, Q_k, IX, counts_k, [0 1], priors_k, threads, ...
                                                    weights_k, floors_k, codes_k(self_k));
      assert(same_bits(scores, expected_scores), 'problem %d, %d threads: not the chain''s shrunk scores', ...
             k, threads);
      assert(isequal(winners, expected_winners), 'problem %d, %d threads: not the chain''s winners', k, threads);
      % The winners alone, whose scores are skipped where they cannot win, are the same.
      [plain_alone, ~, winners_alone] = ClassGridScores(X_k, codes_k, Q_k, IX, counts_k, [0 1], priors_k, ...
                                                        threads, weights_k, floors_k, codes_k(self_k), 0);
      assert(isequal(plain_alone, plain) && isequal(winners_alone, expected_winners), ...
             'problem %d, %d threads: other winners without the scores', k, threads);
    end
  end

  % The fit's whole shrinkage table is the chain's counted, on the standardised set.
  y = 1 + mod(0:89, 3);
  X = 3 * randn(4, 3)(:, y) + randn(4, 90);
  model = local_gaussian_fit(X, y, 'NumNeighbors', [2 5 40], 'Shrinkage', [0 4 30], ...
                             'ShrinkageFloor', [0 0.01 1], 'Progress', false);
  Z = standardize_features(X);
  IX = ClassNeighbors(Z, y, Z, 40, (1:3).', 89, 1:90, 1);
  winners = shrinkage_chain(Z, y, Z, 1:90, IX, [2 5 40], [1 1 1] / 3, [4 30], [0 0.01 1]);
  expected = reshape(sum(winners == y(:), 1), 3, 2, 3) / 90;
  assert(same_bits(model.ShrinkageAccuracy, expected), 'the fit''s shrinkage table is not the chain''s');

  % Classification with Shrinkage, leave-one-out and not: the chain's scores and labels.
  for self = {[], 1:90}
    queries = X;
    options = {};
    if ~isempty(self{1})
      options = {'LeaveOneOut', true};
      queries = [];
    end
    [labels, ~, scores] = local_gaussian_classify(X, y, queries, 5, options{:}, 'Shrinkage', 4, ...
                                                  'VarianceFloor', 0.01, 'Progress', false);
    IX = ClassNeighbors(Z, y, Z, 5, (1:3).', 90 - ~isempty(self{1}), self{1}, 1);
    [winner, expected_scores] = shrinkage_chain(Z, y, Z, self{1}, IX, 5, [1 1 1] / 3, 4, 0.01);
    assert(same_bits(scores, expected_scores) && isequal(labels(:), winner(:)), ...
           'classification with shrinkage is not the chain''s');
  end
end
