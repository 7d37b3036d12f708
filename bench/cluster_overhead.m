function cluster_overhead(plugin_dir, classifier_dir, workers, query_counts)
  % The cost of the Cluster path against Workers on one machine: one server on this machine runs
  % its batches on `workers` local processes, as Workers does on the client. Run through
  % cluster_overhead.sh, which starts the server. Every run is checked for the serial bits of
  % Workers' run.
  sandbox = cluster_environment();
  started = tic();
  conns = pconnect(sandbox.hosts(1), struct('use_tls', false));
  connect_time = toc(started);
  reval(sprintf('addpath (''%s'', ''%s'');', plugin_dir, classifier_dir), conns(2));
  network_set(conns(2), 'nlocaljobs', workers);
  num_references = 10000;
  fprintf(['%d references, 10 features, 5 classes, 10 neighbours per class; %d workers against ' ...
           'one server with %d local processes, both on this machine (%d cores)\n'], ...
          num_references, workers, workers, nproc());
  fprintf('connecting (pconnect, once per session): %.2f s\n', connect_time);
  fprintf('  queries   Workers (s)   Cluster (s)   overhead (s)   overhead   sent to server (MB)   same bits\n');
  times = zeros(numel(query_counts), 2);
  for q = 1:numel(query_counts)
    [X_ref, y_ref, X_query] = synthetic_problem(num_references, query_counts(q));
    started = tic();
    [~, ~, worker_scores] = local_gaussian_classify(X_ref, y_ref, X_query, 10, 'Workers', workers, 'Progress', false);
    times(q, 1) = toc(started);
    before = sent_bytes(sandbox.links{1});
    started = tic();
    [~, ~, cluster_scores] = local_gaussian_classify(X_ref, y_ref, X_query, 10, 'Cluster', conns, 'Progress', false);
    times(q, 2) = toc(started);
    sent = sent_bytes(sandbox.links{1}) - before;
    answers = {'NO', 'yes'};
    fprintf('%9d   %11.2f   %11.2f   %12.2f   %7.1f%%   %19.2f   %9s\n', query_counts(q), times(q, 1), ...
            times(q, 2), diff(times(q, :)), 100 * diff(times(q, :)) / times(q, 1), sent / 1e6, ...
            answers{same_bits(cluster_scores, worker_scores) + 1});
  end
  sclose(conns);
  % Straight lines through the measured times. On M such machines the per-query part of the
  % cluster's time divides by M and its fixed part does not, while the reference set goes to every
  % server: M beat Workers on one from the Q where
  %   cluster_fixed + transfer(M) + cluster_per_query * Q / M < workers_fixed + workers_per_query * Q.
  design = [ones(numel(query_counts), 1), query_counts(:)];
  workers_fit = design \ times(:, 1);
  cluster_fit = design \ times(:, 2);
  fprintf('fit: Workers %.3f s + %.3g s per query; Cluster %.3f s + %.3g s per query\n', ...
          workers_fit, cluster_fit);
  reference_bytes = 8 * num_references * 11;
  for machines = [2 4 8]
    transfer = machines * reference_bytes / 125e6;  % one gigabit per second, one server after another
    saving_per_query = workers_fit(2) - cluster_fit(2) / machines;
    if saving_per_query <= 0
      fprintf('%d machines: never pay off by these figures\n', machines);
    else
      fprintf('%d machines pay off from about %.0f queries (with %.2f s to send the reference set at 1 Gbit/s)\n', ...
              machines, max(0, (cluster_fit(1) + transfer - workers_fit(1)) / saving_per_query), transfer);
    end
  end
end
