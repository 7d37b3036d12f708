function test_cluster_shards(classifier_dir, plugin_dir)
  % Run by cluster_sandbox.sh with three servers. With Shards, each server takes only its part of
  % the reference set, and local_gaussian_classify and local_gaussian_predict give one machine's
  % bits on 1, 2 and 3 servers: for the full lists and list lengths short and long, with and
  % without leave-one-out, several settings, ties at equal distances, batch sizes and thread
  % counts. Each server is sent, and its peak memory grows by, about its part; a server killed
  % mid-call is named.
  sandbox = cluster_environment();
  hosts = sandbox.hosts;
  reach = sandbox.options;

  % 300 references, 5 classes of unequal sizes, one of them smaller than the neighbour counts
  % (lists with padding rows), columns repeated far apart (ties across parts).
  X = round(4 * sin(0.37 * (1:4).' * (1:300) + (1:4).'));
  X(:, 250:260) = X(:, 20:30);
  y = 1 + mod(floor(7 * sqrt(1:300)), 4);
  y(290:300) = 4;
  y([150 151]) = 5;
  Xq = round(4 * cos(0.29 * (1:4).' * (1:37)));
  settings = {[2 5], 'VarianceFloor', [0 0.1], 'Shrinkage', [0 2], 'LocalPriors', [false true]};
  % list lengths: the full lists, one shorter than the parts' per-class lists, one a part's size
  lengths = {{}, {'ListLength', 9}, {'ListLength', 110}};
  runs = {{Xq}, {[], 'LeaveOneOut', true}};
  % Batches of one query search the smallest unions.
  cuts = {{'Threads', 1}, {'BatchSize', 7, 'Threads', 3}, {'BatchSize', 1, 'Threads', 2}};
  for num_servers = 1:3
    conns = pconnect(hosts(1:num_servers), reach);
    add_server_paths(conns(2:end), plugin_dir, classifier_dir);
    network_set(conns(2), 'nlocaljobs', 2);
    for r = 1:numel(runs)
      for l = 1:numel(lengths)
        arguments = [runs{r}(2:end), lengths{l}, {'Progress', false}];
        [labels, posterior, scores] = local_gaussian_classify(X, y, runs{r}{1}, settings{1}, ...
                                                              settings{2:end}, arguments{:});
        for c = 1:numel(cuts)
          [shard_labels, shard_posterior, shard_scores] = local_gaussian_classify(X, y, runs{r}{1}, ...
              settings{1}, settings{2:end}, arguments{:}, cuts{c}{:}, 'Cluster', conns, 'Shards', true);
          assert(same_bits(shard_scores, scores) && same_bits(shard_posterior, posterior) && ...
                 same_bits(shard_labels, labels), ...
                 '%d servers, run %d, list length %d, cut %d: the shards change the result', ...
                 num_servers, r, l, c);
        end
      end
    end
    sclose(conns);
  end

  % The standardised default, one setting and text labels; and a model's predictions.
  text_y = arrayfun(@(v) sprintf('class %d', v), y, 'UniformOutput', false);
  conns = pconnect(hosts, reach);
  add_server_paths(conns(2:end), plugin_dir, classifier_dir);
  [labels, ~, scores] = local_gaussian_classify(X, text_y, Xq, 3, 'Progress', false);
  [shard_labels, ~, shard_scores] = local_gaussian_classify(X, text_y, Xq, 3, 'Progress', false, ...
                                                            'Cluster', conns, 'Shards', true);
  assert(same_bits(shard_scores, scores) && isequal(shard_labels, labels), 'text labels: the shards change the result');
  % Labels alone, which take the winners alone from the merged lists.
  alone = local_gaussian_classify(X, text_y, Xq, 3, 'Progress', false, 'Cluster', conns, 'Shards', true, ...
                                  'BatchSize', 11);
  assert(isequal(alone, labels), 'text labels alone: the shards change the result');
  model = local_gaussian_fit(X, y, 'NumNeighbors', [2 4], 'VarianceFloor', [0 0.05], 'Progress', false);
  for queries = {{Xq}, {[], 'LeaveOneOut', true}}
    [labels, posterior, scores] = local_gaussian_predict(model, queries{1}{:}, 'Progress', false);
    [shard_labels, shard_posterior, shard_scores] = local_gaussian_predict(model, queries{1}{:}, ...
        'Progress', false, 'Cluster', conns, 'Shards', true, 'BatchSize', 11);
    assert(same_bits(shard_scores, scores) && same_bits(shard_posterior, posterior) && ...
           same_bits(shard_labels, labels), 'predict: the shards change the result');
  end
  shown = evalc('local_gaussian_classify(X, y, Xq, 3, ''Cluster'', conns, ''Shards'', true, ''BatchSize'', 10);');
  assert(~isempty(strfind(shown, '12 of 12 batches done on 3 servers')), 'progress shows: %s', shown);
  sclose(conns);

  % Each server takes its third of 200,000 references (with the labels, 9.6 MB in all): 3.2 MB and
  % the queries of every batch, besides the commands, their TLS records and the packets' headers
  % (about 80 kB over the rounds, as in test_cluster_jobs). Its process's peak memory grows by
  % about as much (on fresh connections, whose server processes have done nothing else): not by
  % the whole set.
  X_wide = sin(0.37 * (1:5).' * (1:200000));
  y_wide = mod(1:200000, 3);
  X_query = cos(0.21 * (1:5).' * (1:200));
  part_bytes = 8 * (numel(X_wide) + numel(y_wide)) / 3;
  conns = pconnect(hosts, reach);
  add_server_paths(conns(2:end), plugin_dir, classifier_dir);
  peak_before = server_peak_bytes(conns);
  before = cellfun(@sent_bytes, sandbox.links);
  [shard_labels, ~, shard_scores] = local_gaussian_classify(X_wide, y_wide, X_query, 3, 'Cluster', conns, ...
                                                            'Shards', true, 'BatchSize', 20, 'Progress', false);
  sent = cellfun(@sent_bytes, sandbox.links) - before;
  growth = server_peak_bytes(conns) - peak_before;
  assert(all(sent > part_bytes) && all(sent < part_bytes + 8 * numel(X_query) + 128e3), ...
         'bytes sent to the servers: %d, %d and %d, a part %d', sent, part_bytes);
  assert(all(growth < part_bytes + 3e6), 'the servers'' peak memory grew by %d, %d and %d bytes, a part %d', ...
         growth, part_bytes);
  [labels, ~, scores] = local_gaussian_classify(X_wide, y_wide, X_query, 3, 'Progress', false);
  assert(same_bits(shard_scores, scores) && same_bits(shard_labels, labels), 'the wide job''s shards change the result');
  sclose(conns);

  % A server killed while it computes holds a part that no other has: the call ends soon with an
  % error naming it, and no result.
  conns = pconnect(hosts, reach);
  add_server_paths(conns(2:end), plugin_dir, classifier_dir);
  victim = sandbox.namespaces{2};
  system(sprintf(['(base=$(ip netns pids %s | wc -l); for _ in $(seq 1 1000); do ' ...
                  '[ $(ip netns pids %s | wc -l) -gt $base ] && { kill -9 $(ip netns pids %s); exit; }; ' ...
                  'sleep 0.005; done) &'], victim, victim, victim));
  started = tic();
  expect_error(@() local_gaussian_classify(X_wide, y_wide, cos(0.13 * (1:5).' * (1:10000)), 3, 'Cluster', conns, ...
                                           'Shards', true, 'BatchSize', 50, 'Progress', false), ...
               'local_gaussian_classify:serverLost', {hosts{2}}, {hosts{1}, hosts{3}});
  elapsed = toc(started);
  assert(elapsed < 10, 'the killed server was noticed after %.1f s', elapsed);

  fprintf(['cluster: shards give one machine''s bits on 1 to 3 servers; each took a third (%d, %d, %d ' ...
           'bytes; its peak memory grew by %d, %d, %d bytes)\n'], sent, growth);
end
