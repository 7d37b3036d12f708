function check_outputs_at_the_door(hosts, reach, plugin_dir, classifier_dir, other_version_dir)
  % The second of two servers has another version of the batch functions first on its path
  % (other_version_dir), answering with outputs of a wrong shape, type or range. Classify, fit and
  % predict each end with serverFailed naming that server and no other, printing nothing, and
  % closing the connections. reach is what pconnect takes to reach the servers.
  [X, y, Xq] = small_problem();
  model = local_gaussian_fit(X, y, 'NumNeighbors', [2 4], 'VarianceFloor', [0 0.1], 'Progress', false);
  % Labels alone take the winners alone from the servers; the scores come when asked for.
  labels = @(conns) local_gaussian_classify(X, y, Xq, 4, 'Cluster', conns, 'Progress', false);
  classify = @(conns) classified_scores(X, y, Xq, conns);
  fit = @(conns) local_gaussian_fit(X, y, 'NumNeighbors', [1 3], 'VarianceFloor', [0 0.1 0.3], ...
                                    'Cluster', conns, 'Progress', false);
  predict = @(conns) local_gaussian_predict(model, Xq, 'Cluster', conns, 'Progress', false);
  % the fault of the other version, the call, the identifier expected
  cases = {
    'winners in a row',               classify, 'local_gaussian_classify:serverFailed'
    'a class beyond the class order', classify, 'local_gaussian_classify:serverFailed'
    'text winners',                   classify, 'local_gaussian_classify:serverFailed'
    'single scores',                  classify, 'local_gaussian_classify:serverFailed'
    'a score column short',           classify, 'local_gaussian_classify:serverFailed'
    'a query short',                  classify, 'local_gaussian_classify:serverFailed'
    'a class beyond the class order', labels,   'local_gaussian_classify:serverFailed'
    'a query short',                  labels,   'local_gaussian_classify:serverFailed'
    'a class beyond the class order', predict,  'local_gaussian_classify:serverFailed'
    'counts transposed',              fit,      'local_gaussian_fit:serverFailed'
    'more correct than queries',      fit,      'local_gaussian_fit:serverFailed'
    'shrinkage counts of one floor short', fit, 'local_gaussian_fit:serverFailed'
  };
  for c = 1:size(cases, 1)
    [fault, call, identifier] = cases{c, :};
    conns = pconnect(hosts(1:2), reach);
    network_set(conns, 'nlocaljobs', 1);
    add_server_paths(conns(2), plugin_dir, classifier_dir);
    add_server_paths(conns(3), other_version_dir, plugin_dir, classifier_dir);
    reval(sprintf('setenv (''LGC_OTHER_VERSION'', ''%s'');', fault), conns(3));
    try
      expect_error(@() call(conns), identifier, {['Server ' hosts{2}], 'another version'}, {hosts{1}});
    catch failure
      error('cluster_test:door', '%s: %s', fault, failure.message);
    end
  end
  fprintf('cluster: %d kinds of outputs that the job does not give were refused at the door\n', size(cases, 1));
end

function scores = classified_scores(X, y, Xq, conns)
  [~, ~, scores] = local_gaussian_classify(X, y, Xq, 4, 'Cluster', conns, 'Progress', false);
end
