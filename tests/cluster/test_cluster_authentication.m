function test_cluster_authentication(classifier_dir, plugin_dir)
  % Run by cluster_sandbox.sh with one server using TLS: a client with a wrong password is refused;
  % with the right one, a job gives the serial bits.
  sandbox = cluster_environment();
  refused = false;
  try
    conns = pconnect(sandbox.hosts(1), struct('password_file', sandbox.wrong_auth));
    sclose(conns);
  catch failure
    refused = true;
    fprintf('cluster: the wrong password was refused: %s\n', failure.message);
  end
  assert(refused, 'a client with a wrong password was let in');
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
