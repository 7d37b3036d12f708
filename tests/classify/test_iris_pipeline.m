function test_iris_pipeline(data_dir)
  % ClassMoments then ClassScore on the bundled iris data, every sample classified from lists
  % that leave it out, standardised features, 10 neighbours per class: leave-one-out accuracy is
  % 95.3% here; the test asks for more than 90%. The classification function gives the same bits.
  [X, y] = read_labelled_csv(fullfile(data_dir, 'iris.csv'));
  Z = bsxfun(@rdivide, bsxfun(@minus, X, mean(X, 2)), std(X, 0, 2));
  N = size(Z, 2);
  IX = nearest_neighbour_lists(Z, Z, N - 1, 1:N);
  [means, vars] = ClassMoments(Z, y, IX, 10, [0; 1; 2]);
  scores = ClassScore(Z, means, vars, [50; 50; 50] / 150, 3);
  [~, winner] = min(scores, [], 2);
  accuracy = mean(winner - 1 == y(:));
  fprintf('iris pipeline: leave-one-out accuracy %.1f%% (%d of %d)\n', 100 * accuracy, ...
          sum(winner - 1 == y(:)), N);
  assert(accuracy > 0.9, 'iris leave-one-out accuracy %.3f is not above 0.9', accuracy);
  [labels, ~, function_scores] = local_gaussian_classify(Z, y, [], 10, 'LeaveOneOut', true, 'Standardize', false, ...
                                                     'Progress', false);
  assert(same_bits(function_scores, scores) && isequal(labels, winner - 1), ...
         'local_gaussian_classify should give the pipeline''s bits');
  % A finite query that standardisation takes beyond finite squared distances ends the call that
  % was made, naming the query and the feature; one far out but within them gets a class.
  model = local_gaussian_fit(X, y, 'Progress', false);
  calls = {
    @() local_gaussian_classify(X, y, [5; 1.7e308; 1; 1], 5, 'Progress', false), 'local_gaussian_classify'
    @() local_gaussian_predict(model, [5; 1.7e308; 1; 1], 'Progress', false),    'local_gaussian_predict'
    @() local_gaussian_predict(model, [5; 1; 1; 1e160], 'Progress', false),      'local_gaussian_predict'
  };
  for c = 1:size(calls, 1)
    [id, message] = caught_error(calls{c, 1});
    assert(strcmp(id, [calls{c, 2} ':queryOutOfRange']) && strncmp(message, 'Query 1 ', 8) && ...
           ~isempty(regexp(message, 'its feature [24] is 1\.7e\+308|1e\+160', 'once')), ...
           'case %d: got %s (%s)', c, id, message);
  end
  lastwarn('');
  far_label = local_gaussian_predict(model, [5; 1e150; 1; 1], 'Progress', false);
  assert(isfinite(far_label) && isempty(lastwarn()), 'a query far out within finite distances should get a class');
end
