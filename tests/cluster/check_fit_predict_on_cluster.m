function sent = check_fit_predict_on_cluster(conns, links)
  % conns: two servers of test_cluster_jobs, with 1 and 2 local processes; links: the client's end
  % of their links. local_gaussian_fit across them gives the serial model to the last bit (the
  % chosen settings and the whole accuracy table) and holds no connections; its reference set
  % reaches each server once per call; it shows its batches done. local_gaussian_predict passes
  % Cluster on and gives the serial bits. Either refuses Workers with Cluster under its own name.
  % sent: the bytes each server received during the wide fit.
  [X, y, Xq] = small_problem();
  text_y = arrayfun(@(v) sprintf('class %d', v), y, 'UniformOutput', false);
  % labels, fit options
  fits = {
    y,       {'NumNeighbors', [1 3 16], 'VarianceFloor', [0 0.01 0.3]}
    text_y,  {'NumNeighbors', [2 5], 'VarianceFloor', [0 1e-3], 'Standardize', false, ...
              'Priors', [0.2 0.3 0.5], 'ListLength', 12, 'BatchSize', 3}
  };
  for f = 1:size(fits, 1)
    [labels, options] = fits{f, :};
    serial = local_gaussian_fit(X, labels, options{:}, 'Progress', false);
    model = local_gaussian_fit(X, labels, options{:}, 'Cluster', conns, 'Progress', false);
    assert(isequal(model, serial) && same_bits(model.Accuracy, serial.Accuracy) && ...
           same_bits(model.VarianceFloor, serial.VarianceFloor), 'fit %d: the cluster changes the model', f);
  end
  shown = evalc('local_gaussian_fit(X, y, ''Cluster'', conns, ''BatchSize'', 10);');
  assert(~isempty(strfind(shown, 'local_gaussian_fit: 4 of 4 batches done on 2 servers')), ...
         'fit progress shows: %s', shown);

  % 30 leave-one-out batches of 50 of 1500 references: the reference set (with the labels, 72 kB)
  % reaches each server once per distance, besides the queries (the references again, with their
  % positions); sent with every batch it would be over 1 MB per server. The plain distance alone
  % sends it once, the default fit its weighted copy too. Beside them go, per round, the commands,
  % their TLS records and the packets' headers (and the acknowledgements of the heartbeats): 70 kB
  % measured on a loaded machine, whose slower rounds make them many.
  X_wide = sin(0.37 * (1:5).' * (1:1500));
  y_wide = 1 + (X_wide(1, :) > 0) + (X_wide(3, :) > 0.5);
  grids = {'NumNeighbors', [1 3], 'VarianceFloor', [0 0.1], 'FeatureStages', 'FeatureWeights', ...
           'BatchSize', 50, 'Progress', false};
  reference_bytes = 8 * (numel(X_wide) + numel(y_wide));
  for distances = 1:2
    weighted = {'FeatureWeights', distances == 2};
    before = cellfun(@sent_bytes, links);
    model = local_gaussian_fit(X_wide, y_wide, grids{:}, weighted{:}, 'Cluster', conns);
    sent = cellfun(@sent_bytes, links) - before;
    assert(all(sent > distances * reference_bytes) && all(sent < distances * (2 * reference_bytes + 128e3)), ...
           'bytes sent to the servers during the fit (%d distances): %d and %d, the reference set %d', ...
           distances, sent, reference_bytes);
    serial = local_gaussian_fit(X_wide, y_wide, grids{:}, weighted{:});
    assert(isequal(model, serial) && same_bits(model.Accuracy, serial.Accuracy), ...
           'the wide fit on the cluster changes the model');
  end
  % The normal scores and the principal axes of more than 1,000 samples are compared on the
  % servers too.
  for tried = {{'NormalScores', true}, {'PrincipalAxes', true}}
    assert(isequal(local_gaussian_fit(X_wide, y_wide, grids{:}, tried{1}{:}, 'Cluster', conns), ...
                   local_gaussian_fit(X_wide, y_wide, grids{:}, tried{1}{:})), ...
           'the fit that tries %s on the cluster changes the model', tried{1}{1});
  end

  model = local_gaussian_fit(X, y, 'NumNeighbors', [2 4], 'VarianceFloor', [0 0.1], 'Progress', false);
  run_predict = @(queries, options) local_gaussian_predict(model, queries{:}, options{:});
  check_serial_bits(run_predict, conns, Xq, 'predict');

  expect_error(@() local_gaussian_fit(X, y, 'Cluster', conns, 'Workers', 2), 'local_gaussian_fit:badCluster', {});
  expect_error(@() local_gaussian_predict(model, Xq, 'Workers', 2, 'Cluster', conns), ...
               'local_gaussian_predict:badCluster', {});
end
