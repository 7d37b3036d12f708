function test_plugin_equivalence()
  % local_gaussian_classify gives the bits of ClassMoments and ClassScore called by hand on lists
  % that are nearest first, ties in column order.
  [X, y, Xq] = small_problem();
  num_ref = size(X, 2);
  IX = nearest_neighbour_lists(X, Xq, num_ref);
  check_nearest_first(X, Xq, IX);

  frequencies = [mean(y == 2); mean(y == 5); mean(y == 9)];
  % num_neighbors, list length, priors ([] for the default), whether some score must be NaN
  cases = {
    4,  num_ref, [],               false
    16, num_ref, [0.5; 0.3; 0.2],  false
    2,  5,       [],               true
    1,  num_ref, [0.2 0.2 0.6],    false
  };
  for c = 1:size(cases, 1)
    [k, list_length, priors, expect_nan] = cases{c, :};
    options = {'ListLength', list_length, 'Standardize', false, 'Progress', false};
    if isempty(priors)
      used_priors = frequencies;
    else
      options = [options, {'Priors', priors}];
      used_priors = priors;
    end
    [labels, ~, scores] = local_gaussian_classify(X, y, Xq, k, options{:});
    [expected_labels, expected_scores] = direct_pipeline(X, y, Xq, IX(1:list_length, :), k, used_priors);
    assert(same_bits(scores, expected_scores), 'case %d: scores differ from the plug-ins''', c);
    assert(same_bits(labels, expected_labels), 'case %d: labels differ from the plug-ins''', c);
    assert(any(isnan(scores(:))) == expect_nan, 'case %d: a class without neighbours should score NaN', c);
  end

  % [] for an option is its default, also after another value for it.
  [labels, ~, scores] = local_gaussian_classify(X, y, Xq, 4);
  others = {'ListLength', 5; 'Priors', [0.2 0.2 0.6]; 'LeaveOneOut', true; 'BatchSize', 7; ...
            'Progress', false; 'Workers', 2};
  for o = 1:size(others, 1)
    [given_labels, ~, given_scores] = local_gaussian_classify(X, y, Xq, 4, others{o, :}, others{o, 1}, []);
    assert(same_bits(given_scores, scores) && same_bits(given_labels, labels), ...
           '%s given as [] should take its default', others{o, 1});
  end

  % Two classes built from the same samples score alike: the first class of the order wins.
  twins = [X, X];
  for order = {[7 * ones(1, num_ref), 3 * ones(1, num_ref)], [3 * ones(1, num_ref), 7 * ones(1, num_ref)]}
    [labels, ~, scores] = local_gaussian_classify(twins, order{1}, Xq, 3, 'Progress', false);
    assert(same_bits(scores(:, 1), scores(:, 2)), 'twin classes should score alike');
    assert(isequal(labels, 3 * ones(size(Xq, 2), 1)), 'a tie should go to the first class');
  end

  % Labels of any kind map to the sorted unique labels.
  names = {'iris', 'lily', 'rose'};
  text_labels = names((y == 5) + 2 * (y == 9) + 1);
  [labels, ~, scores] = local_gaussian_classify(X, text_labels, Xq, 4, 'Progress', false);
  [number_labels, ~, number_scores] = local_gaussian_classify(X, y, Xq, 4, 'Progress', false);
  assert(same_bits(scores, number_scores), 'text labels should give the same scores');
  [~, ~, integer_scores] = local_gaussian_classify(int16(X), int8(y), int16(Xq), int32(4), 'Progress', false);
  assert(same_bits(integer_scores, local_gaussian_classify_scores(round(X), y, round(Xq), 4)), ...
         'integer-typed arguments should classify as their double values');
  assert(isequal(labels, reshape(names((number_labels == 5) + 2 * (number_labels == 9) + 1), [], 1)), ...
         'text labels should come back as the class names');
  fprintf('plug-in equivalence: %d cases, ties and label kinds agree\n', size(cases, 1));
end

function scores = local_gaussian_classify_scores(varargin)
  [~, ~, scores] = local_gaussian_classify(varargin{:}, 'Progress', false);
end

function check_nearest_first(X, Xq, IX)
  for i = 1:size(Xq, 2)
    distance = zeros(1, size(X, 2));
    for k = 1:size(X, 1)
      distance = distance + (X(k, :) - Xq(k, i)) .^ 2;
    end
    listed = distance(IX(:, i));
    assert(isequal(sort(IX(:, i)).', 1:size(X, 2)), 'query %d: the list should hold every sample once', i);
    assert(all(diff(listed) >= 0), 'query %d: the list is not nearest first', i);
    steps = diff(IX(:, i)).';
    assert(all(steps(diff(listed) == 0) > 0), 'query %d: equal distances should keep column order', i);
  end
end
