function test_leave_one_out()
  % With LeaveOneOut no query lists itself, every other sample stays listed in order, and the
  % classification is that of the plug-ins on exactly those lists.
  [X, y] = small_problem();
  num_ref = size(X, 2);
  full_lists = nearest_neighbour_lists(X, X, num_ref);
  IX = nearest_neighbour_lists(X, X, num_ref - 1, 1:num_ref);
  for i = 1:num_ref
    assert(~any(IX(:, i) == i), 'sample %d lists itself', i);
    others = full_lists(:, i);
    assert(isequal(IX(:, i), others(others ~= i)), 'sample %d: the other samples should keep their order', i);
  end
  % Samples 31 and 32 repeat sample 4: at distance zero they stay listed, first.
  assert(isequal(IX(1:2, 4), [31; 32]) && isequal(IX(1:2, 31), [4; 32]) && isequal(IX(1:2, 32), [4; 31]), ...
         'a repeated sample should be listed first');

  priors = [mean(y == 2); mean(y == 5); mean(y == 9)];
  for k = [3 16]
    for list_length = [num_ref - 1, 10]
      [labels, ~, scores] = local_gaussian_classify(X, y, [], k, 'LeaveOneOut', true, ...
                                                 'ListLength', list_length, 'Standardize', false, 'Progress', false);
      [expected_labels, expected_scores] = direct_pipeline(X, y, X, IX(1:list_length, :), k, priors);
      assert(same_bits(scores, expected_scores) && same_bits(labels, expected_labels), ...
             'k = %d, list of %d: leave-one-out differs from the plug-ins on lists without the query', ...
             k, list_length);
      % The query's own sample would change the scores: the check above can tell.
      [~, with_self] = direct_pipeline(X, y, X, full_lists(1:list_length, :), k, priors);
      assert(~same_bits(scores, with_self), 'k = %d: the scores do not depend on leaving the query out', k);
    end
  end
  [~, ~, explicit] = local_gaussian_classify(X, y, X, 3, 'LeaveOneOut', true, 'Progress', false);
  [~, ~, implicit] = local_gaussian_classify(X, y, [], 3, 'LeaveOneOut', true, 'Progress', false);
  assert(same_bits(explicit, implicit), 'X_query = X_ref and [] should mean the same');
  fprintf('leave-one-out: no query lists itself, %d samples\n', num_ref);
end
