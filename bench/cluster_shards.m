function cluster_shards(plugin_dir, classifier_dir, num_references, num_queries, num_servers)
  % Shards against one machine and against servers that each hold the whole reference set, on the
  % servers of this sandbox; each run checked for one machine's bits. Run through
  % cluster_shards.sh, which starts the servers (the table's head comes with 2 of them).
  sandbox = cluster_environment();
  num_features = 20;
  num_classes = 5;
  num_neighbors = 10;
  [X_ref, y_ref, X_query] = synthetic_problem(num_references, num_queries, num_features);
  if num_servers == 2
    reference_mb = 8 * (numel(X_ref) + numel(y_ref)) / 1e6;
    fprintf(['%d references (%.1f MB with the labels), %d features, %d classes, %d neighbours per class, ' ...
             '%d queries; servers and client on this machine (%d cores), the servers on a share of ' ...
             'them each\n'], num_references, reference_mb, num_features, num_classes, num_neighbors, ...
            num_queries, nproc());
    fprintf(['  servers   Shards   one machine (s)   time (s)   ratio   sent to each server (MB)   ' ...
             'received from each (MB)   each server''s peak growth (MB)   same bits\n']);
  end
  started = tic();
  [~, ~, scores] = local_gaussian_classify(X_ref, y_ref, X_query, num_neighbors, 'Progress', false);
  alone = toc(started);
  answers = {'NO', 'yes'};
  listing = @(values) strjoin(arrayfun(@(v) sprintf('%.1f', v / 1e6), values, 'UniformOutput', false), ', ');
  links = sandbox.links(1:num_servers);
  for shards = [false true]
    % A connection of its own for every run: its server process's peak is that run's.
    conns = pconnect(sandbox.hosts(1:num_servers), sandbox.options);
    reval(sprintf('addpath (''%s'', ''%s'');', plugin_dir, classifier_dir), conns(2:end));
    peak_before = server_peak_bytes(conns);
    [sent_before, received_before] = deal(cellfun(@sent_bytes, links), cellfun(@received_bytes, links));
    started = tic();
    [~, ~, cluster_scores] = local_gaussian_classify(X_ref, y_ref, X_query, num_neighbors, 'Cluster', conns, ...
                                                     'Shards', shards, 'Progress', false);
    elapsed = toc(started);
    sent = cellfun(@sent_bytes, links) - sent_before;
    received = cellfun(@received_bytes, links) - received_before;
    growth = server_peak_bytes(conns) - peak_before;
    fprintf('%9d   %6s   %15.2f   %8.2f   %5.2f   %24s   %23s   %30s   %9s\n', num_servers, answers{shards + 1}, ...
            alone, elapsed, elapsed / alone, listing(sent), listing(received), listing(growth), ...
            answers{same_bits(cluster_scores, scores) + 1});
    sclose(conns);
  end
end
