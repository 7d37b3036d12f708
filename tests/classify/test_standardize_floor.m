function test_standardize_floor()
  % The Standardize and VarianceFloor options of local_gaussian_classify: by default features are
  % standardised and no floor is added; with Standardize false and no floor the results are the
  % plug-ins' bits on the features as given; on, they give the plug-ins' bits on standardised features and floored variances; and a
  % query whose scores are all NaN gets no class, with a warning that counts such queries.
  [X, y, Xq] = small_problem();
  num_ref = size(X, 2);
  priors = [mean(y == 2); mean(y == 5); mean(y == 9)];
  IX = nearest_neighbour_lists(X, Xq, num_ref);

  [labels, ~, scores] = local_gaussian_classify(X, y, Xq, 4, 'Progress', false);
  [on_labels, ~, on_scores] = local_gaussian_classify(X, y, Xq, 4, 'Standardize', true, ...
                                                   'VarianceFloor', 0, 'Progress', false);
  assert(same_bits(on_scores, scores) && same_bits(on_labels, labels), ...
         'the defaults should be Standardize true and VarianceFloor 0');
  [off_labels, ~, off_scores] = local_gaussian_classify(X, y, Xq, 4, 'Standardize', false, 'Progress', false);
  [expected_labels, expected_scores] = direct_pipeline(X, y, Xq, IX, 4, priors);
  assert(same_bits(off_scores, expected_scores) && same_bits(off_labels, expected_labels) && ...
         ~same_bits(off_scores, scores), 'Standardize false should leave the features as given');

  % Floors against ClassScore on the plug-in's variances plus the floor.
  for k = [3 16]
    [means, vars] = ClassMoments(X, y, IX, k, [2; 5; 9]);
    for floor = [1e-3 0.5]
      [~, ~, floored] = local_gaussian_classify(X, y, Xq, k, 'VarianceFloor', floor, 'Standardize', false, ...
                                             'Progress', false);
      assert(same_bits(floored, ClassScore(Xq, means, vars + floor, priors, 3)), ...
             'k = %d, floor %g: the floor should be added to every local variance', k, floor);
    end
  end

  % Standardisation: the plain formula's bits, whatever power of two scales the features; a
  % feature constant over the reference samples is dropped, whatever the queries hold there.
  center = mean(X, 2);
  spread = std(X, 0, 2);
  Z = bsxfun(@rdivide, bsxfun(@minus, X, center), spread);
  Zq = bsxfun(@rdivide, bsxfun(@minus, Xq, center), spread);
  [~, ~, plain] = local_gaussian_classify(Z, y, Zq, 4, 'Standardize', false, 'Progress', false);
  constant_row = 0.1 * ones(1, num_ref);   % its mean is not exactly 0.1 in binary
  variants = {
    'as given',              X,                      Xq
    'times 2^515',           X * 2^515,              Xq * 2^515
    'times 2^-1000',         X * 2^-1000,            Xq * 2^-1000
    'times 2^1022, beyond 2^1023', X * 2^1022,      Xq * 2^1022
    'with a constant row',   [X(1, :); constant_row; X(2:end, :)], [Xq(1, :); 5 * Xq(2, :); Xq(2:end, :)]
  };
  assert(max(abs(X(:))) * 2^1022 >= 2^1023, 'a feature should reach 2^1023, the largest power of two');
  for v = 1:size(variants, 1)
    [~, ~, standardized] = local_gaussian_classify(variants{v, 2}, y, variants{v, 3}, 4, ...
                                                'Standardize', true, 'Progress', false);
    assert(same_bits(standardized, plain), 'features %s: not the bits of the standardised features', ...
           variants{v, 1});
  end

  % Features too large for the arithmetic: some queries have NaN for every score, others +Inf
  % beside NaN, and neither kind gets a class. Scale, queries with every score NaN, queries whose
  % lowest score is +Inf.
  fixtures = {1e154, 22, 3; 3e153, 0, 3};
  label_kinds = {
    'numbers',   y,                                     'NaN'
    'integers',  int8(y),                               'NaN, as double'
    'text',      arrayfun(@(v) sprintf('c%d', v), y, 'UniformOutput', false), 'the empty string'
  };
  for f = 1:size(fixtures, 1)
    [scale, num_all_nan, num_infinite] = fixtures{f, :};
    for c = 1:size(label_kinds, 1)
      lastwarn('');
      [huge_labels, huge_posterior, huge_scores] = local_gaussian_classify(X * scale, label_kinds{c, 2}, Xq * scale, 4, ...
                                                           'Standardize', false, 'Progress', false);
      [message, id] = lastwarn();
      [lowest, winner] = min(huge_scores, [], 2);
      unclassified = ~isfinite(lowest);
      assert(sum(all(isnan(huge_scores), 2)) == num_all_nan && sum(lowest == Inf) == num_infinite, ...
             'scale %g: the fixture should have %d all-NaN and %d +Inf queries', scale, num_all_nan, ...
             num_infinite);
      assert(strcmp(id, 'local_gaussian_classify:unclassified') && ...
             strncmp(message, sprintf('%d of %d queries', sum(unclassified), numel(unclassified)), 12), ...
             '%s: expected a warning that counts the unclassified queries, got ''%s''', label_kinds{c, 1}, ...
             message);
      classes = unique(label_kinds{c, 2}(:));
      expected = classes(winner);
      if iscell(expected)
        expected(unclassified) = {''};
      else
        expected = double(expected);
        expected(unclassified) = NaN;
      end
      assert(same_bits(huge_labels, expected(:)), 'scale %g, %s: unclassified queries should get %s', ...
             scale, label_kinds{c, 1}, label_kinds{c, 3});
      assert(all(all(isnan(huge_posterior(unclassified, :)))) && ...
             ~any(any(isnan(huge_posterior(~unclassified, :)))), ...
             'scale %g, %s: exactly the unclassified queries should get posteriors of NaN', scale, ...
             label_kinds{c, 1});
    end
  end
  huge = X * 1e154;
  huge_queries = Xq * 1e154;
  lastwarn('');
  [~, ~, rescued] = local_gaussian_classify(huge, y, huge_queries, 4, 'Standardize', true, 'Progress', false);
  assert(isempty(lastwarn()) && ~any(isnan(rescued(:))), 'standardised, every query should be classified');
  fprintf('standardize and floor: %d floors, %d feature variants, %d label kinds\n', 4, ...
          size(variants, 1), size(label_kinds, 1));
end
