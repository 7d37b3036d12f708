function test_cluster_jobs(classifier_dir, plugin_dir)
  % Run by cluster_sandbox.sh with three servers. Jobs across the servers give the serial bits,
  % send the reference set once per server and call, and show their batches done, for
  % local_gaussian_classify and for local_gaussian_fit and local_gaussian_predict; a server without
  % the plug-ins is named, and the same connections serve once it has them; each server's batches
  % get the threads of its own cores. The faults of servers are in test_cluster_faults.
  sandbox = cluster_environment();
  hosts = sandbox.hosts;
  reach = sandbox.options;
  [X, y, Xq] = small_problem();

  conns = pconnect(hosts(1:2), reach);
  add_server_paths(conns(2:3), plugin_dir, classifier_dir);
  network_set(conns(2), 'nlocaljobs', 1);
  network_set(conns(3), 'nlocaljobs', 2);
  run_classify = @(queries, options) ...
      local_gaussian_classify(X, y, queries{1}, 4, queries{2:end}, options{:});
  check_serial_bits(run_classify, conns, Xq, 'classify');
  expect_error(@() local_gaussian_classify(X, y, Xq, 4, 'Cluster', conns, 'Workers', 2), ...
               'local_gaussian_classify:badCluster', {});

  % 40 batches of 5 queries against 4000 references: the reference set (with the labels, 192 kB)
  % reaches each server once; sent with every batch it would be 3.8 MB per server. Beside it go the
  % queries and, per round, the commands, their TLS records and the packets' headers: about 80 kB
  % in all over the rounds, measured (20 kB without TLS).
  X_wide = sin(0.37 * (1:5).' * (1:4000));
  y_wide = mod(1:4000, 3);
  X_query = cos(0.21 * (1:5).' * (1:200));
  reference_bytes = 8 * (numel(X_wide) + numel(y_wide));
  before = cellfun(@sent_bytes, sandbox.links(1:2));
  [cluster_labels, ~, cluster_scores] = local_gaussian_classify(X_wide, y_wide, X_query, 3, 'Cluster', conns, ...
                                                           'BatchSize', 5, 'Progress', false);
  sent = cellfun(@sent_bytes, sandbox.links(1:2)) - before;
  assert(all(sent > reference_bytes) && all(sent < reference_bytes + 8 * numel(X_query) + 128e3), ...
         'bytes sent to the servers: %d and %d, the reference set %d', sent, reference_bytes);
  [labels, ~, scores] = local_gaussian_classify(X_wide, y_wide, X_query, 3, 'BatchSize', 5, 'Progress', false);
  assert(same_bits(cluster_scores, scores) && same_bits(cluster_labels, labels), ...
         'the wide job on the cluster changes the result');
  fit_sent = check_fit_predict_on_cluster(conns, sandbox.links(1:2));
  sclose(conns);

  % With the thread argument, every batch gets the threads of its server's processes: the
  % processors that server reported, shared out among its own processes (2 and 3 here).
  conns = pconnect(hosts(1:2), reach);
  network_set(conns(2), 'nlocaljobs', 2);
  network_set(conns(3), 'nlocaljobs', 3);
  info = network_get_info(conns(2:3));
  share = containers.Map({info.peername}, num2cell(max(1, floor([info.nproc] ./ [2 3]))));
  with_threads = struct('caller', 'cluster_test', 'plugins', {{}}, 'progress', false, 'silence', 60, ...
                        'thread_argument', true);
  outputs = run_batches_on_cluster(conns, @(y, threads) {gethostname(), y, threads}, ...
                                   num2cell(num2cell((1:20).')), 1, with_threads);
  ran = vertcat(outputs{:});
  assert(isequal([ran{:, 2}], 1:20) && all(cellfun(@(host, threads) share(host) == threads, ran(:, 1), ran(:, 3))), ...
         'the batches did not get their servers'' threads');
  assert(numel(unique(ran(:, 1))) == 2, 'one server ran every batch');
  sclose(conns);

  % The second and third servers have the help files but not the plug-ins: the error names both,
  % not the first; once they have them, the same connections work.
  conns = pconnect(hosts, reach);
  add_server_paths(conns(2), plugin_dir, classifier_dir);
  add_server_paths(conns(3:4), classifier_dir);
  expect_error(@() local_gaussian_classify(X, y, Xq, 4, 'Cluster', conns), ...
               'local_gaussian_classify:missingPlugins', {hosts{2}, hosts{3}, 'ClassGridScores'}, {hosts{1}});
  expect_error(@() local_gaussian_fit(X, y, 'Cluster', conns), 'local_gaussian_fit:missingPlugins', ...
                {hosts{2}, hosts{3}, 'ClassGridScores'}, {hosts{1}});
  % Neither failed call leaves its job, reference set and all, or the code of its rounds on the
  % server that took it (the file of that code is on its path: 2, not a command-line function, 103).
  reval('psend ([exist(''lgc_job'', ''var''), exist(''serve_cluster_round'')], sockets(1));', conns(2));
  assert(isequal(precv(conns(2)), [0 2]), 'a call refused for missing plug-ins left its job on a server');
  add_server_paths(conns(3:4), plugin_dir);
  [labels, ~, scores] = local_gaussian_classify(X, y, Xq, 4, 'Progress', false);
  [cluster_labels, ~, cluster_scores] = local_gaussian_classify(X, y, Xq, 4, 'Cluster', conns, 'Progress', false);
  assert(same_bits(cluster_scores, scores) && same_bits(cluster_labels, labels), ...
         'after the plug-ins were added, the cluster changes the result');
  sclose(conns);

  fprintf(['cluster: serial bits on two servers, reference set sent once (%d and %d bytes; in a fit ' ...
           '%d and %d), a server without the plug-ins named\n'], sent, fit_sent);
end

