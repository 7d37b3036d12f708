function worker_speedup(worker_counts)
  % Times local_gaussian_classify serially and on worker processes on a synthetic problem of
  % 10000 reference samples and 10000 queries (10 features, 5 classes, 10 neighbours per class),
  % and checks that every run gives the serial bits.
  if nargin < 1
    worker_counts = [2 4 8 16];
  end
  num_samples = 10000;
  [X_ref, y_ref, X_query] = synthetic_problem(num_samples, num_samples);
  started = tic;
  [~, ~, serial_scores] = local_gaussian_classify(X_ref, y_ref, X_query, 10, 'Progress', false);
  serial_time = toc(started);
  fprintf('%d references, %d queries, %d features, %d classes, %d cores\n', num_samples, ...
          size(X_query, 2), size(X_ref, 1), numel(unique(y_ref)), nproc_count());
  fprintf('workers   seconds   speed-up   same bits\n');
  fprintf('%7d   %7.2f   %8.2f   %9s\n', 1, serial_time, 1, 'yes');
  for workers = worker_counts
    started = tic;
    [~, ~, scores] = local_gaussian_classify(X_ref, y_ref, X_query, 10, 'Progress', false, 'Workers', workers);
    elapsed = toc(started);
    same = isequal(num2hex(scores(:)), num2hex(serial_scores(:)));
    answers = {'NO', 'yes'};
    fprintf('%7d   %7.2f   %8.2f   %9s\n', workers, elapsed, serial_time / elapsed, answers{same + 1});
  end
end

function count = nproc_count()
  if exist('OCTAVE_VERSION', 'builtin') ~= 0
    count = nproc();
  else
    count = feature('numcores');
  end
end
