function test_cluster_authentication(classifier_dir, plugin_dir)
  % Run by cluster_sandbox.sh with one server using TLS: a client with a wrong password, and one
  % without TLS, are refused; with the right password, a job gives the serial bits.
  sandbox = cluster_environment();
  intruders = {'a wrong password', struct('password_file', sandbox.wrong_auth)
               'no TLS',           struct('use_tls', false)};
  for i = 1:size(intruders, 1)
    refused = false;
    try
      conns = pconnect(sandbox.hosts(1), intruders{i, 2});
      sclose(conns);
    catch failure
      refused = true;
      fprintf('cluster: a client with %s was refused: %s\n', intruders{i, 1}, failure.message);
    end
    assert(refused, 'a client with %s was let in', intruders{i, 1});
  end
  conns = pconnect(sandbox.hosts(1), struct('password_file', sandbox.auth));
  reval(sprintf('addpath (''%s'', ''%s'');', plugin_dir, classifier_dir), conns(2));
  [X, y, Xq] = small_problem();
  [labels, ~, scores] = local_gaussian_classify(X, y, Xq, 4, 'Progress', false);
  [cluster_labels, ~, cluster_scores] = local_gaussian_classify(X, y, Xq, 4, 'Cluster', conns, 'Progress', false);
  assert(same_bits(cluster_scores, scores) && same_bits(cluster_labels, labels), ...
         'the cluster changes the result');
  sclose(conns);
  fprintf('cluster: the right password let the client in, and the job gave the serial bits\n');
end
