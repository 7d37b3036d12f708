function cluster_memory(plugin_dir, classifier_dir, num_references, num_queries, num_features, limit_bytes)
  % A reference set too large for one server's memory limit, classified exactly on three with
  % Shards. Run through cluster_memory.sh, which starts the servers under that limit.
  sandbox = cluster_environment();
  num_neighbors = 10;
  [X_ref, y_ref, X_query] = synthetic_problem(num_references, num_queries, num_features);
  set_bytes = 8 * (numel(X_ref) + numel(y_ref));
  fprintf(['%d references (%.1f MB with the labels), %d features, 5 classes, %d neighbours per class, ' ...
           '%d queries; every server process limited to %.1f MB of address space (ulimit -v)\n'], ...
          num_references, set_bytes / 1e6, num_features, num_neighbors, num_queries, limit_bytes / 1e6);
  started = tic();
  [~, ~, scores] = local_gaussian_classify(X_ref, y_ref, X_query, num_neighbors, 'Progress', false);
  fprintf('one machine, no limit, %d threads: %.2f s\n', default_thread_count(), toc(started));

  conns = pconnect(sandbox.hosts(1), sandbox.options);
  reval(sprintf('addpath (''%s'', ''%s'');', plugin_dir, classifier_dir), conns(2:end));
  started = tic();
  try
    local_gaussian_classify(X_ref, y_ref, X_query, num_neighbors, 'Cluster', conns, 'Progress', false);
    fprintf('one server, the whole set: returned in %.2f s (the limit did not bind)\n', toc(started));
    sclose(conns);
  catch failure
    fprintf('one server, the whole set: %s after %.2f s: %s\n', failure.identifier, toc(started), failure.message);
  end

  answers = {'NO', 'yes'};
  target = set_bytes / 3 + 100e6;
  fprintf(['  server   processes   time (s)   same bits   peak resident (MB)   peak address space (MB)   ' ...
           'all its processes (MB)   within a third of the set + 100 MB (%.1f MB)\n'], target / 1e6);
  % The servers' default, a process per processor with a thread each, then one process with a
  % thread per processor: every process's search holds 12 bytes per reference sample of the part.
  for processes = {'per core', 1}
    % Fresh connections: their server processes' peaks are this call's.
    conns = pconnect(sandbox.hosts, sandbox.options);
    reval(sprintf('addpath (''%s'', ''%s'');', plugin_dir, classifier_dir), conns(2:end));
    if isnumeric(processes{1})
      network_set(conns, 'nlocaljobs', processes{1});
    end
    sampler = namespace_memory_sampler(sandbox.namespaces);
    started = tic();
    [~, ~, shard_scores] = local_gaussian_classify(X_ref, y_ref, X_query, num_neighbors, 'Cluster', conns, ...
                                                   'Shards', true, 'Progress', false);
    elapsed = toc(started);
    all_processes = namespace_memory_peaks(sampler);
    resident = server_peak_bytes(conns);
    address_space = server_peak_bytes(conns, 'VmPeak');
    for s = 1:numel(resident)
      fprintf('%8d   %9s   %8.2f   %9s   %18.1f   %23.1f   %22.1f   %s\n', s, num2str(processes{1}), elapsed, ...
              answers{same_bits(shard_scores, scores) + 1}, resident(s) / 1e6, address_space(s) / 1e6, ...
              all_processes(s) / 1e6, answers{(max(resident(s), all_processes(s)) <= target) + 1});
    end
    sclose(conns);
  end
end
