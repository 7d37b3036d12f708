function cluster_shards(plugin_dir, classifier_dir, num_references, num_queries)
  % Shards against one machine and against servers that each hold the whole reference set, on 2
  % and 3 servers of this machine; each run checked for one machine's bits. Run through
  % cluster_shards.sh, which starts the servers.
  sandbox = cluster_environment();
  num_features = 20;
  num_classes = 5;
  num_neighbors = 10;
  [X_ref, y_ref, X_query] = synthetic_problem(num_references, num_queries, num_features);
  reference_mb = 8 * (numel(X_ref) + numel(y_ref)) / 1e6;
  fprintf(['%d references (%.1f MB with the labels), %d features, %d classes, %d neighbours per class, ' ...
           '%d queries; servers and client on this machine (%d cores)\n'], num_references, reference_mb, ...
          num_features, num_classes, num_neighbors, num_queries, nproc());
  started = tic();
  [~, ~, scores] = local_gaussian_classify(X_ref, y_ref, X_query, num_neighbors, 'Progress', false);
  fprintf('one machine, %d threads: %.2f s\n', default_thread_count(), toc(started));
  fprintf(['  servers   Shards   time (s)   sent to each server (MB)   each server''s peak growth (MB)' ...
           '   same bits\n']);
  answers = {'NO', 'yes'};
  listing = @(values) strjoin(arrayfun(@(v) sprintf('%.1f', v / 1e6), values, 'UniformOutput', false), ', ');
  for num_servers = 2:3
    for shards = [false true]
      % A connection of its own for every run: its server process's peak is that run's.
      conns = pconnect(sandbox.hosts(1:num_servers), struct('use_tls', false));
      reval(sprintf('addpath (''%s'', ''%s'');', plugin_dir, classifier_dir), conns(2:end));
      peak_before = server_peak_bytes(conns);
      before = cellfun(@sent_bytes, sandbox.links(1:num_servers));
      started = tic();
      [~, ~, cluster_scores] = local_gaussian_classify(X_ref, y_ref, X_query, num_neighbors, 'Cluster', conns, ...
                                                       'Shards', shards, 'Progress', false);
      elapsed = toc(started);
      sent = cellfun(@sent_bytes, sandbox.links(1:num_servers)) - before;
      growth = server_peak_bytes(conns) - peak_before;
      fprintf('%9d   %6s   %8.2f   %24s   %30s   %9s\n', num_servers, answers{shards + 1}, elapsed, ...
              listing(sent), listing(growth), answers{same_bits(cluster_scores, scores) + 1});
      sclose(conns);
    end
  end
end

