function own_job (job, data_dir, num_features, num_neighbors, threads)
  % Our job on the data a benchmark wrote to DATA_DIR, in a process of its own: one timed run after
  % an untimed one on the first few samples (the function files parsed and the plug-ins loaded out
  % of the timing). JOB is "classify" (local_gaussian_classify with NUM_NEIGHBORS of each class) or
  % "fit" (local_gaussian_fit with its default grids). THREADS 1 passes 'Threads', 1 where the
  % function takes that option; 0 keeps the defaults. Prints the seconds, whether 'Threads' was
  % passed, the resident memory before and after the inputs were read and the process's peak
  % (KiB).
  resident_start = resident_kib ("VmRSS");
  X = read_doubles (data_dir, "X.bin", num_features);
  y = read_doubles (data_dir, "y.bin", 1);
  Q = read_doubles (data_dir, "Q.bin", num_features);
  resident_read = resident_kib ("VmRSS");
  options = {"Progress", false};
  few = 1:min (200, columns (X));
  few_queries = 1:min (200, columns (Q));
  if (threads > 0 && takes_threads (job, X(:, few), y(few), Q(:, few_queries), num_neighbors))
    options = [options {"Threads", threads}];
  endif
  run_job (job, X(:, few), y(few), Q(:, few_queries), num_neighbors, options);
  started = tic;
  run_job (job, X, y, Q, num_neighbors, options);
  seconds = toc (started);
  printf ("%.6f %d %d %d %d\n", seconds, numel (options) > 2, resident_start, resident_read, ...
          resident_kib ("VmHWM"));
endfunction

function run_job (job, X, y, Q, num_neighbors, options)
  if (strcmp (job, "classify"))
    [~] = local_gaussian_classify (X, y, Q, num_neighbors, options{:});
  else
    [~] = local_gaussian_fit (X, y, options{:});
  endif
endfunction

% Builds from before the option refuse it as unknown; any other failure is the bench's to report.
function taken = takes_threads (job, X, y, Q, num_neighbors)
  try
    run_job (job, X, y, Q, num_neighbors, {"Progress", false, "Threads", 1});
    taken = true;
  catch failure
    if (! strcmp (failure.identifier, ["local_gaussian_" job ":badOption"]))
      rethrow (failure);
    endif
    taken = false;
  end_try_catch
endfunction

% Written by Octave as F x N doubles, read back into one matrix of the file's size: a read of
% unknown length grows its buffer and would raise the peak this process reports.
function values = read_doubles (data_dir, name, num_rows)
  file = fullfile (data_dir, name);
  fid = fopen (file, "r");
  values = fread (fid, [num_rows, stat(file).size / 8 / num_rows], "double=>double");
  fclose (fid);
endfunction
