function check_serial_bits(classify, conns, Xq, what)
  % classify(queries, options) returns [labels, posterior, scores] of one call of the function under test,
  % options added to its own; queries is {Xq}, or {[], 'LeaveOneOut', true}. Across conns (two
  % servers), with the default batches and with batches of 3, the labels and scores are the bits
  % of the serial call, and so are the labels asked for alone; the progress line counts the
  % batches done on the servers.
  runs = {{Xq}, {[], 'LeaveOneOut', true}};
  for r = 1:numel(runs)
    [labels, ~, scores] = classify(runs{r}, {'Progress', false});
    for batch_size = {{}, {'BatchSize', 3}}
      [cluster_labels, ~, cluster_scores] = classify(runs{r}, [{'Cluster', conns, 'Progress', false}, ...
                                                            batch_size{1}]);
      assert(same_bits(cluster_scores, scores) && same_bits(cluster_labels, labels), ...
             '%s, run %d: the cluster changes the result', what, r);
      alone = classify(runs{r}, [{'Cluster', conns, 'Progress', false}, batch_size{1}]);
      assert(same_bits(alone, labels), '%s, run %d: the cluster changes the labels alone', what, r);
    end
  end
  shown = evalc('classify({Xq}, {''Cluster'', conns, ''BatchSize'', 5});');
  assert(~isempty(strfind(shown, '5 of 5 batches done on 2 servers')), '%s: progress shows: %s', what, shown);
end
