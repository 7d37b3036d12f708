function bench_classify (plugin_dir, classifier_dir, results_file)
  % How the whole job (local_gaussian_classify, one worker) scales with N = Q, with the peak
  % resident memory of the largest row, and what worker processes give; BENCH_PEERS times the job
  % against its peers. The tables go to the screen and to RESULTS_FILE.
  addpath (classifier_dir);
  addpath (plugin_dir);   % last, so the plug-ins come before their help files
  K = 10; C = 5;
  text = "";

  text = [text "### Octave: scaling with N = Q\n\n"];
  text = [text sprintf(["10 features, %d classes, %d neighbours of each class, one worker; one run per " ...
                        "row. Per N x Q x F: time over N x Q x features, relative to the first " ...
                        "row.\n\n"], C, K)];
  text = [text "| N = Q | local_gaussian_classify (s) | ClassNeighbors (s) | per N x Q x F, relative |\n" ...
               "|---:|---:|---:|---:|\n"];
  F = 10;
  base = NaN;
  resident_before = resident_kib ("VmHWM");
  for n = [2000 5000 10000 20000 50000 100000]
    [X, y, Xq] = bench_problem (n, n, F, C, n);
    ours = seconds_of (@() local_gaussian_classify (X, y, Xq, K, "Standardize", false, "Progress", false));
    search = seconds_of (@() ClassNeighbors (X, y, Xq, K, (1:C)', Inf, [], default_thread_count ()));
    per_unit = ours / (n * n * F);
    if (isnan (base))
      base = per_unit;
    endif
    text = [text sprintf("| %d | %.2f | %.2f | %.2f |\n", n, ours, search, per_unit / base)];
  endfor
  peak = resident_kib ("VmHWM");
  text = [text sprintf(["\nPeak resident memory of this Octave process after the 100,000 row: %.0f MiB " ...
                        "(%.0f MiB before the scaling rows); that row's inputs take %.0f MiB, its " ...
                        "outputs %.1f MiB.\n"], peak / 1024, resident_before / 1024, ...
                       2 * 100000 * F * 8 / 2^20, 100000 * (C + 1) * 8 / 2^20)];

  text = [text "\n### Octave: worker processes\n\n"];
  text = [text sprintf(["10 features, %d classes, %d neighbours of each class: local_gaussian_classify " ...
                        "with 'Workers' (parcellfun of Octave's parallel package; worker start-up " ...
                        "included), one run each.\n\n"], C, K)];
  text = [text "| N = Q | workers | seconds | speed-up | same bits as one worker |\n" ...
               "|---:|---:|---:|---:|---|\n"];
  for n = [10000 50000]
    [X, y, Xq] = bench_problem (n, n, 10, C, 7);
    single = NaN;
    for workers = [1 2 4 8]
      started = tic;
      [~, ~, scores] = local_gaussian_classify (X, y, Xq, K, "Standardize", false, "Progress", false, "Workers", workers);
      seconds = toc (started);
      if (isnan (single))
        single = seconds;
        serial = scores;
      endif
      same = isequal (num2hex (scores(:)), num2hex (serial(:)));
      text = [text sprintf("| %d | %d | %.2f | %.2f | %s |\n", n, workers, seconds, single / seconds, ...
                           ifelse_text (same, "yes", "NO"))];
    endfor
  endfor

  printf ("%s", text);
  fid = fopen (results_file, "w");
  fputs (fid, text);
  fclose (fid);
endfunction

% One output is asked for: the plug-ins reject calls that ask for none.
function seconds = seconds_of (work)
  started = tic;
  [~] = work ();
  seconds = toc (started);
endfunction
