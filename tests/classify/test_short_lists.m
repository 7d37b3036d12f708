function test_short_lists()
  % Random problems: ClassMoments and ClassScore on ClassNeighbors' short lists give the bits they
  % give on the full sorted lists, for every list limit, leave-one-out, classes smaller than the
  % neighbour count, classes missing from the reference set or from the class list, repeated
  % samples (exact ties) and features on a coarse grid (many equal distances).
  rand('seed', 12);
  randn('seed', 12);
  num_problems = 300;
  compared = 0;
  for n = 1:num_problems
    num_ref = randi(40);
    num_features = randi(4) - 1 + (rand < 0.2) * 60;
    num_classes = randi(5);
    if rand < 0.5
      X_ref = randi([-2 2], num_features, num_ref);    % many exact ties
    else
      X_ref = randn(num_features, num_ref) .* 10 .^ randi([-3 3]);
    end
    if num_ref > 3 && rand < 0.5
      X_ref(:, end) = X_ref(:, 1);                     % a repeated sample
    end
    y_ref = randi(num_classes, 1, num_ref) + 0.25 * (rand(1, num_ref) < 0.2);
    classes = (1:num_classes + (rand < 0.3)).';        % sometimes a class with no samples
    if rand < 0.3
      classes = classes(randperm(numel(classes), max(1, numel(classes) - 1)));  % a class not listed
    end
    leave_one_out = rand < 0.4;
    if leave_one_out
      X_query = X_ref;
      self = 1:num_ref;
      available = num_ref - 1;
    else
      X_query = randn(num_features, randi(9)) .* 10 .^ randi([-3 3]);
      if rand < 0.5 && num_features > 0
        X_query = round(X_query);
      end
      self = [];
      available = num_ref;
    end
    k = randi(6) + (rand < 0.2) * 12;
    list_length = available;
    if rand < 0.5
      list_length = randi([0 available]);
    end
    full = full_sorted_lists(X_ref, X_query, list_length, self);
    short = ClassNeighbors(X_ref, y_ref, X_query, k, classes, list_length, self, randi(4));
    assert(size(short, 1) == min(list_length, numel(classes) * k), 'problem %d: wrong number of rows', n);
    [fm, fv] = ClassMoments(X_ref, y_ref, full, k, classes);
    [sm, sv] = ClassMoments(X_ref, y_ref, short, k, classes);
    assert(same_bits(sm, fm) && same_bits(sv, fv), 'problem %d: moments differ from the full lists''', n);
    priors = ones(numel(classes), 1) / numel(classes);
    assert(same_bits(ClassScore(X_query, sm, sv, priors, numel(classes)), ...
                     ClassScore(X_query, fm, fv, priors, numel(classes))), 'problem %d: scores differ', n);
    if ~isempty(self)
      assert(~any(any(bsxfun(@eq, short, self))), 'problem %d: a query lists itself', n);
    end
    compared = compared + (size(short, 1) > 0 && size(short, 2) > 0);
  end
  fprintf('short lists: %d random problems, %d with lists, the full lists'' bits\n', num_problems, compared);
  check_classification(40);
end

function check_classification(num_problems)
  % The whole job: local_gaussian_classify, in random batches, gives the bits of ClassMoments and
  % ClassScore on the full sorted lists, and nearest_neighbour_lists gives those lists.
  for n = 1:num_problems
    num_ref = 2 + randi(60);
    num_features = randi(5);
    X_ref = randi([-3 3], num_features, num_ref) + (rand < 0.5) * randn(num_features, num_ref);
    labels = [2 5 9 11];
    y_ref = labels(randi(numel(labels), 1, num_ref));
    k = randi(8);
    leave_one_out = rand < 0.5;
    available = num_ref - leave_one_out;
    list_length = available;
    if rand < 0.4
      list_length = randi(available);
    end
    if leave_one_out
      X_query = X_ref;
      self = 1:num_ref;
      query_argument = [];
    else
      X_query = randi([-3 3], num_features, randi(30));
      self = [];
      query_argument = X_query;
    end
    full = full_sorted_lists(X_ref, X_query, list_length, self);
    assert(isequal(nearest_neighbour_lists(X_ref, X_query, list_length, self), full), ...
           'problem %d: nearest_neighbour_lists differs from the full sorted lists', n);
    classes = unique(y_ref);
    priors = arrayfun(@(c) mean(y_ref == c), classes(:));
    [expected_labels, expected_scores] = direct_pipeline(X_ref, y_ref, X_query, full, k, priors);
    [labels_got, ~, scores] = local_gaussian_classify(X_ref, y_ref, query_argument, k, 'LeaveOneOut', leave_one_out, ...
                                                   'ListLength', list_length, 'BatchSize', randi(size(X_query, 2)), ...
                                                   'Standardize', false, 'Progress', false);
    assert(same_bits(scores, expected_scores) && same_bits(labels_got, expected_labels(:)), ...
           'problem %d: the classification differs from the plug-ins on the full sorted lists', n);
  end
  fprintf('classification: %d random problems in random batches, the full lists'' bits\n', num_problems);
end
