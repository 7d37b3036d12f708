function test_cluster_jobs(classifier_dir, plugin_dir)
  % Run by cluster_sandbox.sh with three servers. Jobs across the servers give the serial bits,
  % send the reference set once per server and call, and show their batches done, for
  % local_gaussian_classify and for local_gaussian_fit and local_gaussian_predict; a server without
  % the plug-ins is named; a server killed or cut off mid-job ends the call with an error naming
  % it, within a bounded time, with no result.
  sandbox = cluster_environment();
  hosts = sandbox.hosts;
  plain = struct('use_tls', false);
  [X, y, Xq] = small_problem();

  conns = pconnect(hosts(1:2), plain);
  add_paths(conns(2:3), plugin_dir, classifier_dir);
  network_set(conns(2), 'nlocaljobs', 1);
  network_set(conns(3), 'nlocaljobs', 2);
  run_classify = @(queries, options) ...
      local_gaussian_classify(X, y, queries{1}, 4, queries{2:end}, options{:});
  check_serial_bits(run_classify, conns, Xq, 'classify');
  expect_error(@() local_gaussian_classify(X, y, Xq, 4, 'Cluster', conns, 'Workers', 2), ...
               'local_gaussian_classify:badCluster', {});

  % 40 batches of 5 queries against 4000 references: the reference set (with the labels, 192 kB)
  % reaches each server once; sent with every batch it would be 3.8 MB per server.
  X_wide = sin(0.37 * (1:5).' * (1:4000));
  y_wide = mod(1:4000, 3);
  X_query = cos(0.21 * (1:5).' * (1:200));
  reference_bytes = 8 * (numel(X_wide) + numel(y_wide));
  before = cellfun(@sent_bytes, sandbox.links(1:2));
  [cluster_labels, cluster_scores] = local_gaussian_classify(X_wide, y_wide, X_query, 3, 'Cluster', conns, ...
                                                           'BatchSize', 5, 'Progress', false);
  sent = cellfun(@sent_bytes, sandbox.links(1:2)) - before;
  assert(all(sent > reference_bytes) && all(sent < reference_bytes + 8 * numel(X_query) + 64e3), ...
         'bytes sent to the servers: %d and %d, the reference set %d', sent, reference_bytes);
  [labels, scores] = local_gaussian_classify(X_wide, y_wide, X_query, 3, 'BatchSize', 5, 'Progress', false);
  assert(same_bits(cluster_scores, scores) && same_bits(cluster_labels, labels), ...
         'the wide job on the cluster changes the result');
  fit_sent = check_fit_predict_on_cluster(conns, sandbox.links(1:2));
  sclose(conns);

  % The third server has the help files but not the plug-ins; once it has them, the same
  % connections work.
  conns = pconnect(hosts([1 3]), plain);
  add_paths(conns(2), plugin_dir, classifier_dir);
  add_paths(conns(3), classifier_dir);
  expect_error(@() local_gaussian_classify(X, y, Xq, 4, 'Cluster', conns), ...
               'local_gaussian_classify:missingPlugins', {hosts{3}, 'ClassGridScores'}, {hosts{1}});
  expect_error(@() local_gaussian_fit(X, y, 'Cluster', conns), 'local_gaussian_fit:missingPlugins', ...
               {hosts{3}, 'ClassGridScores'}, {hosts{1}});
  % Neither failed call leaves its job, reference set and all, on the server that took it.
  reval('psend (exist (''lgc_job'', ''var''), sockets(1));', conns(2));
  assert(precv(conns(2)) == 0, 'a call refused for missing plug-ins left its job on a server');
  add_paths(conns(3), plugin_dir);
  [labels, scores] = local_gaussian_classify(X, y, Xq, 4, 'Progress', false);
  [cluster_labels, cluster_scores] = local_gaussian_classify(X, y, Xq, 4, 'Cluster', conns, 'Progress', false);
  assert(same_bits(cluster_scores, scores) && same_bits(cluster_labels, labels), ...
         'after the plug-ins were added, the cluster changes the result');
  sclose(conns);

  % A server killed while it computes (once its parcellfun processes have appeared) ends the call
  % with an error naming it, soon, and no result.
  conns = pconnect(hosts(1:2), plain);
  add_paths(conns(2:3), plugin_dir, classifier_dir);
  network_set(conns, 'nlocaljobs', 2);
  victim = sandbox.namespaces{2};
  system(sprintf(['(base=$(ip netns pids %s | wc -l); for _ in $(seq 1 1000); do ' ...
                  '[ $(ip netns pids %s | wc -l) -gt $base ] && { kill -9 $(ip netns pids %s); exit; }; ' ...
                  'sleep 0.005; done) &'], victim, victim, victim));
  started = tic();
  expect_error(@() local_gaussian_classify(X_wide, y_wide, cos(0.13 * (1:5).' * (1:10000)), 3, 'Cluster', conns, ...
                                           'BatchSize', 50, 'Progress', false), ...
               'local_gaussian_classify:serverLost', {hosts{2}}, {hosts{1}});
  elapsed = toc(started);
  assert(elapsed < 10, 'the killed server was noticed after %.1f s', elapsed);
  % The connections are closed, and refused, never handed to select_sockets (which would abort
  % Octave on them).
  expect_error(@() local_gaussian_classify(X, y, Xq, 4, 'Cluster', conns), 'local_gaussian_classify:badCluster', {});
  fprintf('cluster: the killed server ended the call after %.1f s\n', elapsed);

  % A server cut off mid-job, in the dispatcher that local_gaussian_classify uses, with a short
  % silence allowed: 40 batches of a quarter of a second on two servers, the cut after 1.5 s. The
  % call ends after the silence allowed, or ten times the longest round when that is longer
  % (rounds grow to about a second here).
  job = @(x) x + 0 * system('sleep 0.25');
  batches = num2cell(num2cell(1:40).');
  settings = struct('caller', 'cluster_test', 'plugins', {{}}, 'progress', false, 'silence', 3);
  conns = pconnect(hosts([1 3]), plain);
  network_set(conns, 'nlocaljobs', 1);
  system(sprintf('(sleep 1.5; ip -n %s link set eth0 down) &', sandbox.namespaces{3}));
  started = tic();
  expect_error(@() run_batches_on_cluster(conns, job, batches, 1, settings), 'cluster_test:serverLost', ...
               {hosts{3}}, {hosts{1}});
  elapsed = toc(started);
  assert(elapsed > 4.5 && elapsed < 30, 'the cut-off server was noticed after %.1f s', elapsed);
  expect_error(@() local_gaussian_classify(X, y, Xq, 4, 'Cluster', conns), 'local_gaussian_classify:badCluster', {});
  fprintf('cluster: the cut-off server ended the call after %.1f s\n', elapsed);
  fprintf(['cluster: serial bits on two servers, reference set sent once (%d and %d bytes; in a fit ' ...
           '%d and %d), faults named\n'], sent, fit_sent);
end

function add_paths(connections, varargin)
  % The folders go first on the servers' path, in the order given: the plug-ins must come before
  % the help files of the same names.
  reval(sprintf('addpath (%s);', strjoin(cellfun(@(d) ['''' d ''''], varargin, 'UniformOutput', false), ', ')), ...
        connections);
end
