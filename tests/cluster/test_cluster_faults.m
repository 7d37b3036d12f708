function test_cluster_faults(classifier_dir, plugin_dir)
  % Run by cluster_sandbox.sh with three servers. A batch longer than the silence allowed is
  % waited for; a server that stops answering, one that fails on a batch, one that returns outputs
  % that its job does not give, one that is killed and one that is cut off each end the call with
  % an error naming that server and no other, printing nothing, with the connections closed; the
  % servers of an abandoned job stop working on it; and a reply cut off or stopped half-way, or a
  % batch cut off half-way, ends the call within the silence allowed, while a slow reply is read
  % whole.
  sandbox = cluster_environment();
  hosts = sandbox.hosts;
  namespaces = sandbox.namespaces;
  reach = sandbox.options;
  [X, y, Xq] = small_problem();
  % The dispatcher alone, on servers that hold nothing of this project, with 3 s of silence allowed.
  quick = struct('caller', 'cluster_test', 'plugins', {{}}, 'progress', false, 'silence', 3);
  closed = @(conns) expect_error(@() local_gaussian_classify(X, y, Xq, 4, 'Cluster', conns), ...
                                 'local_gaussian_classify:badCluster', {});

  % Batches of 7 s, over twice the silence allowed: the heartbeats keep both servers in, and leave
  % the progress line as it is.
  conns = pconnect(hosts(1:2), reach);
  network_set(conns, 'nlocaljobs', 1);
  started = tic();
  shown_progress = setfield(quick, 'progress', true);
  shown = evalc('outputs = run_batches_on_cluster(conns, paused_job(), {{7, 1}; {7, 2}; {0, 3}}, 1, shown_progress);');
  elapsed = toc(started);
  assert(isequal(outputs, {1; 2; 3}) && elapsed > 7, ...
         'the long batches came back wrong, or too soon: after %.1f s', elapsed);
  assert(numel(strfind(shown, 'cluster_test: 0 of 3 batches')) == 1 && ...
         numel(strfind(shown, 'cluster_test: 3 of 3 batches')) == 1, 'the progress line shows: %s', shown);
  fprintf('cluster: batches of 7 s with 3 s of silence allowed came back after %.1f s\n', elapsed);

  % The second server stops (every process of it) while both run batches of 30 s: the call ends
  % once it has been silent for 3 s, naming it. The first server's round stops as the call ends,
  % the stopped server's once it goes on.
  system(sprintf('(sleep 1; kill -STOP $(ip netns pids %s)) &', namespaces{2}));
  started = tic();
  expect_error(@() run_batches_on_cluster(conns, paused_job(), {{30, 1}; {30, 2}}, 1, quick), ...
               'cluster_test:serverLost', {hosts{2}}, {hosts{1}});
  elapsed = toc(started);
  assert(elapsed > 3.5 && elapsed < 12, 'the stopped server was noticed after %.1f s', elapsed);
  expect_idle(namespaces{1}, 5, 'the other server of the abandoned job');
  system(sprintf('kill -CONT $(ip netns pids %s)', namespaces{2}));
  expect_idle(namespaces{2}, 5, 'the stopped server, once it went on');
  closed(conns);
  fprintf('cluster: the stopped server ended the call after %.1f s\n', elapsed);

  % A batch that raises an error on the second server: its message names the server and the
  % cause; the first server's round stops; the connections are closed.
  conns = pconnect(hosts(1:2), reach);
  network_set(conns, 'nlocaljobs', 1);
  expect_error(@() run_batches_on_cluster(conns, paused_job(hosts{2}), {{30, 1}; {0.5, 2}}, 1, quick), ...
               'cluster_test:serverFailed', {['Server ' hosts{2}], 'deliberate failure'}, {hosts{1}});
  expect_idle(namespaces{1}, 5, 'the other server of the failed job');
  closed(conns);

  % A job whose process writes to the client's connection itself, ahead of any heartbeat (10 s of
  % silence allowed, a beat per second): no such message is taken for a reply or for outputs.
  % the message written, what the error names
  junk = {
    '42',                   'not a reply'
    '{''done'', ''junk''}', 'no 1 x 1 cell of outputs'
    '{''done'', {1, 2}}',   'no 1 x 1 cell of outputs'
  };
  for j = 1:size(junk, 1)
    conns = pconnect(hosts(1:2), reach);
    write = sprintf('evalin (''base'', ''psend (%s, sockets(1));''); pause (1);', ...
                    strrep(junk{j, 1}, '''', ''''''));
    job = @(y) y + 0 * numel(evalc(write));
    expect_error(@() run_batches_on_cluster(conns, job, {{1}}, 1, setfield(quick, 'silence', 10)), ...
                 'cluster_test:serverFailed', {['Server ' hosts{1}], junk{j, 2}}, {hosts{2}});
    closed(conns);
  end

  % A check of the outputs that raises an error of its own: the call ends with it, and the
  % connections are closed, since a round may still be under way.
  conns = pconnect(hosts(1:2), reach);
  broken = setfield(quick, 'check', @(varargin) error('cluster_test:brokenCheck', 'the check broke'));
  expect_error(@() run_batches_on_cluster(conns, paused_job(), {{0, 1}; {1, 2}}, 1, broken), ...
               'cluster_test:brokenCheck', {});
  closed(conns);

  % A server whose process for this client died between calls: the next call names it, at once.
  conns = pconnect(hosts(1:2), reach);
  system(sprintf('kill -9 $(ps -o pid= -o args= -p $(ip netns pids %s) | awk ''/__octave_server__/ {print $1}'')', ...
                 namespaces{2}));
  expect_idle(namespaces{2}, 5, 'the server whose process was killed');
  expect_error(@() run_batches_on_cluster(conns, paused_job(), {{0, 1}; {0, 2}}, 1, quick), ...
               'cluster_test:serverLost', {hosts{2}}, {hosts{1}});
  closed(conns);

  check_outputs_at_the_door(hosts, reach, plugin_dir, classifier_dir, fullfile(fileparts(mfilename('fullpath')), 'other_version'));

  % A server killed while it computes (once its processes for a round have appeared) ends the
  % call with an error naming it, soon, and no result.
  conns = pconnect(hosts(1:2), reach);
  add_server_paths(conns(2:3), plugin_dir, classifier_dir);
  network_set(conns, 'nlocaljobs', 2);
  victim = namespaces{2};
  system(sprintf(['(base=$(ip netns pids %s | wc -l); for _ in $(seq 1 1000); do ' ...
                  '[ $(ip netns pids %s | wc -l) -gt $base ] && { kill -9 $(ip netns pids %s); exit; }; ' ...
                  'sleep 0.005; done) &'], victim, victim, victim));
  X_wide = sin(0.37 * (1:5).' * (1:4000));
  y_wide = mod(1:4000, 3);
  started = tic();
  expect_error(@() local_gaussian_classify(X_wide, y_wide, cos(0.13 * (1:5).' * (1:10000)), 3, 'Cluster', conns, ...
                                           'BatchSize', 50, 'Progress', false), ...
               'local_gaussian_classify:serverLost', {hosts{2}}, {hosts{1}});
  elapsed = toc(started);
  assert(elapsed < 10, 'the killed server was noticed after %.1f s', elapsed);
  % The connections are closed, and refused, never handed to select_sockets (which would abort
  % Octave on them).
  closed(conns);
  fprintf('cluster: the killed server ended the call after %.1f s\n', elapsed);

  % A server cut off mid-job: 40 batches of a quarter of a second on two servers, the cut after
  % 1.5 s. The call ends once the server has been silent for 3 s, its last answer at most a beat
  % (0.3 s) before the cut.
  conns = pconnect(hosts([1 3]), reach);
  network_set(conns, 'nlocaljobs', 1);
  system(sprintf('(sleep 1.5; ip -n %s link set eth0 down) &', namespaces{3}));
  started = tic();
  expect_error(@() run_batches_on_cluster(conns, paused_job(), num2cell([repmat({0.25}, 40, 1), num2cell(1:40).'], 2), ...
                                          1, quick), 'cluster_test:serverLost', {hosts{3}}, {hosts{1}});
  elapsed = toc(started);
  assert(elapsed > 4 && elapsed < 30, 'the cut-off server was noticed after %.1f s', elapsed);
  closed(conns);
  fprintf('cluster: the cut-off server ended the call after %.1f s\n', elapsed);

  % A reply of 20 MB from the third server, its link back and slowed to 2 MB/s: read whole though
  % it takes over three times the silence allowed, since it moves.
  system(sprintf('ip -n %s link set eth0 up', namespaces{3}));
  conns = pconnect(hosts([1 3]), reach);
  network_set(conns, 'nlocaljobs', 1);
  slow_link('eth0', namespaces{3});
  large = @(count, y) y + zeros(count, 1);
  batches = {{1, 1}; {2.5e6, 2}};
  started = tic();
  outputs = run_batches_on_cluster(conns, large, batches, 1, quick);
  elapsed = toc(started);
  assert(isequal(outputs, {1; 2 + zeros(2.5e6, 1)}) && elapsed > 9, ...
         'the slow reply came back wrong, or too soon: after %.1f s', elapsed);
  fprintf('cluster: a slow reply of 20 MB came back whole after %.1f s with 3 s of silence allowed\n', elapsed);
  sclose(conns);
  % Then the same reply with the link cut, or the server stopped, once 2 MB are through: the call
  % ends with the error naming that server once nothing has moved for 3 s, long before the link
  % would come back or the server go on, and gives no outputs.
  received = sprintf('/sys/class/net/%s/statistics/rx_bytes', sandbox.links{3});
  faults = {'cut', sprintf('ip -n %s link set eth0 down', namespaces{3})
            'stopped', sprintf('kill -STOP $(ip netns pids %s)', namespaces{3})};
  for f = [2 1]
    conns = pconnect(hosts([1 3]), reach);
    network_set(conns, 'nlocaljobs', 1);
    after_bytes(received, 2e6, faults{f, 2});
    started = tic();
    expect_error(@() run_batches_on_cluster(conns, large, batches, 1, quick), 'cluster_test:serverLost', ...
                 {hosts{3}, 'nothing moved for 3 seconds in the middle of a message'}, {hosts{1}});
    elapsed = toc(started);
    assert(elapsed > 3 && elapsed < 10, 'the reply %s half-way ended the call after %.1f s', faults{f, 1}, elapsed);
    closed(conns);
    fprintf('cluster: the reply %s half-way ended the call after %.1f s\n', faults{f, 1}, elapsed);
    system(sprintf('kill -CONT $(ip netns pids %s)', namespaces{3}));
  end

  % A batch of 20 MB on its way to the third server, this side of the link slowed to 2 MB/s, and
  % the link cut once 2 MB are through: the send ends, and the call with the error naming that
  % server, once nothing has moved for 3 s.
  system(sprintf('ip -n %s link set eth0 up', namespaces{3}));
  conns = pconnect(hosts([1 3]), reach);
  network_set(conns, 'nlocaljobs', 1);
  slow_link(sandbox.links{3});
  after_bytes(sprintf('/sys/class/net/%s/statistics/tx_bytes', sandbox.links{3}), 2e6, ...
              sprintf('ip -n %s link set eth0 down', namespaces{3}));
  started = tic();
  expect_error(@() run_batches_on_cluster(conns, @(x, y) y, {{1, 1}; {zeros(2.5e6, 1), 2}}, 1, quick), ...
               'cluster_test:serverLost', {hosts{3}, 'nothing moved for 3 seconds in the middle of a message'}, ...
               {hosts{1}});
  elapsed = toc(started);
  assert(elapsed > 3 && elapsed < 9, 'the batch cut half-way ended the call after %.1f s', elapsed);
  closed(conns);
  fprintf('cluster: the batch cut half-way ended the call after %.1f s\n', elapsed);
end
