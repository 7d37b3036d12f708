function test_standardize_floor()
  % The Standardize and VarianceFloor options of local_gaussian_classify: off, they leave today's
  % bits; on, they give the plug-ins' bits on standardised features and floored variances; and a
  % query whose scores are all NaN gets no class, with a warning that counts such queries.
  [X, y, Xq] = small_problem();
  num_ref = size(X, 2);
  priors = [mean(y == 2); mean(y == 5); mean(y == 9)];
  IX = nearest_neighbour_lists(X, Xq, num_ref);

  [labels, ~, scores] = local_gaussian_classify(X, y, Xq, 4, 'Progress', false);
  [off_labels, ~, off_scores] = local_gaussian_classify(X, y, Xq, 4, 'Standardize', false, ...
                                                     'VarianceFloor', 0, 'Progress', false);
  assert(same_bits(off_scores, scores) && same_bits(off_labels, labels), ...
         'Standardize false and VarianceFloor 0 should change nothing');

  % Floors against ClassScore on the plug-in's variances plus the floor.
  for k = [3 16]
    [means, vars] = ClassMoments(X, y, IX, k, [2; 5; 9]);
    for floor = [1e-3 0.5]
      [~, ~, floored] = local_gaussian_classify(X, y, Xq, k, 'VarianceFloor', floor, 'Progress', false);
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
  [~, ~, plain] = local_gaussian_classify(Z, y, Zq, 4, 'Progress', false);
  constant_row = 0.1 * ones(1, num_ref);   % its mean is not exactly 0.1 in binary
  variants = {
    'as given',              X,                      Xq
    'times 2^515',           X * 2^515,              Xq * 2^515
    'times 2^-1000',         X * 2^-1000,            Xq * 2^-1000
    'with a constant row',   [X(1, :); constant_row; X(2:end, :)], [Xq(1, :); 5 * Xq(2, :); Xq(2:end, :)]
  };
  for v = 1:size(variants, 1)
    [~, ~, standardized] = local_gaussian_classify(variants{v, 2}, y, variants{v, 3}, 4, ...
                                                'Standardize', true, 'Progress', false);
    assert(same_bits(standardized, plain), 'features %s: not the bits of the standardised features', ...
           variants{v, 1});
  end

  % Features too large for the arithmetic: every score of some queries is NaN.
  huge = X * 1e154;
  huge_queries = Xq * 1e154;
  label_kinds = {
    'numbers',   y,                                     'NaN'
    'integers',  int8(y),                               'NaN, as double'
    'text',      arrayfun(@(v) sprintf('c%d', v), y, 'UniformOutput', false), 'the empty string'
  };
  for c = 1:size(label_kinds, 1)
    lastwarn('');
    [huge_labels, huge_posterior, huge_scores] = local_gaussian_classify(huge, label_kinds{c, 2}, ...
                                                                         huge_queries, 4, 'Progress', false);
    [message, id] = lastwarn();
    unclassified = all(isnan(huge_scores), 2);
    assert(any(unclassified) && ~all(unclassified), 'the fixture should leave some queries unclassified');
    assert(strcmp(id, 'local_gaussian_classify:unclassified') && ...
           strncmp(message, sprintf('%d of %d queries', sum(unclassified), numel(unclassified)), 12), ...
           '%s: expected a warning that counts the unclassified queries, got ''%s''', label_kinds{c, 1}, message);
    [~, winner] = min(huge_scores, [], 2);
    classes = unique(label_kinds{c, 2}(:));
    expected = classes(winner);
    if iscell(expected)
      expected(unclassified) = {''};
    else
      expected = double(expected);
      expected(unclassified) = NaN;
    end
    assert(same_bits(huge_labels, expected(:)), '%s: unclassified queries should get %s', ...
           label_kinds{c, 1}, label_kinds{c, 3});
    assert(all(all(isnan(huge_posterior(unclassified, :)))) && ...
           ~any(any(isnan(huge_posterior(~unclassified, :)))), ...
           '%s: exactly the unclassified queries should get posteriors of NaN', label_kinds{c, 1});
  end
  lastwarn('');
  [~, ~, rescued] = local_gaussian_classify(huge, y, huge_queries, 4, 'Standardize', true, 'Progress', false);
  assert(isempty(lastwarn()) && ~any(isnan(rescued(:))), 'standardised, every query should be classified');
  fprintf('standardize and floor: %d floors, %d feature variants, %d label kinds\n', 4, ...
          size(variants, 1), size(label_kinds, 1));
end
