function test_workers()
  % Worker processes give the bits of the serial run. Exits with 77 (skipped) when the parallel
  % package is not installed.
  try
    pkg('load', 'parallel');
  catch
  end
  if exist('parcellfun', 'file') == 0
    fprintf('workers: skipped, the parallel package (octave-parallel) is not installed\n');
    exit(77);
  end
  [X, y, Xq] = small_problem();
  runs = {{Xq}, {[], 'LeaveOneOut', true}};
  for r = 1:numel(runs)
    arguments = runs{r};
    [labels, ~, scores] = local_gaussian_classify(X, y, arguments{1}, 4, arguments{2:end}, 'Progress', false);
    for workers = [2 3]
      for batch_size = {{}, {'BatchSize', 4}}
        [worker_labels, ~, worker_scores] = local_gaussian_classify(X, y, arguments{1}, 4, arguments{2:end}, ...
            'Workers', workers, batch_size{1}{:}, 'Progress', false);
        assert(same_bits(worker_scores, scores) && same_bits(worker_labels, labels), ...
               'run %d: %d workers change the result', r, workers);
        alone = local_gaussian_classify(X, y, arguments{1}, 4, arguments{2:end}, 'Workers', workers, ...
                                        batch_size{1}{:}, 'Progress', false);
        assert(same_bits(alone, labels), 'run %d: %d workers change the labels alone', r, workers);
      end
    end
  end
  % The fit's leave-one-out pass too.
  serial = local_gaussian_fit(X, y, 'BatchSize', 6, 'Progress', false);
  for workers = [2 3]
    parallel = local_gaussian_fit(X, y, 'Workers', workers, 'BatchSize', 6, 'Progress', false);
    assert(isequal(parallel, serial), '%d workers change the fitted model', workers);
  end
  fprintf('workers: 2 and 3 worker processes agree with the serial run\n');
end
