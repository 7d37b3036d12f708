function bench_classify (plugin_dir, classifier_dir, results_file, read_floor)
  % How the whole job (local_gaussian_classify, one worker) scales with N = Q, with the peak
  % resident memory of the largest row, what worker processes give, and what the job costs beyond
  % its search against ten million references, beside the memory's floor that READ_FLOOR (the
  % bench_read_floor program) measures; BENCH_PEERS times the job against its peers. The tables
  % go to the screen and to RESULTS_FILE.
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

  text = [text large_reference_set(K, C, read_floor)];

  printf ("%s", text);
  fid = fopen (results_file, "w");
  fputs (fid, text);
  fclose (fid);
endfunction

% Against 10,000,000 references the job's cost beyond its search shows: everything the call does
% once (labels, checks, standardisation) and what each batch's ClassNeighbors call does before
% its search, which one query alone shows; a pass over the references costs at least one read of
% them at the memory's speed.
function text = large_reference_set (K, C, read_floor)
  N = 1e7; Q = 1e4; F = 10;
  threads = default_thread_count ();
  [X, y, Xq] = bench_problem (N, Q, F, C, 11);
  % The fastest of two runs of each: the load of other work swings between runs of seconds.
  [ours, standardisation, search] = deal (Inf);
  for run = 1:2
    ours = min (ours, seconds_of (@() local_gaussian_classify (X, y, Xq, K, "Progress", false)));
    started = tic;
    [Z, Zq] = standardize_features (X, Xq);
    standardisation = min (standardisation, toc (started));
    search = min (search, seconds_of (@() ClassNeighbors (Z, y, Zq, K, (1:C)', Inf, [], threads)));
  endfor
  clear X;
  one_query = Inf;
  for q = 1:5
    one_query = min (one_query, seconds_of (@() ClassNeighbors (Z, y, Zq(:, q), K, (1:C)', Inf, [], threads)));
  endfor
  [status, floor_text] = system (sprintf ("'%s' %d %d", read_floor, N * F, threads));
  if (status != 0)
    error ("bench_classify: %s failed: %s", read_floor, floor_text);
  endif
  memory_floor = str2double (floor_text);
  loadavg = strsplit (strtrim (fileread ("/proc/loadavg")));
  text = "\n### Octave: ten million references\n\n";
  text = [text sprintf(["%d x %d references (%.0f MB), %d queries, %d classes, %d neighbours of each " ...
                        "class, %d threads, standardised (the default); the fastest of two runs each, one " ...
                        "query the fastest of 5. Load average when it ended: %s %s %s.\n\n"], ...
                       F, N, N * F * 8 / 1e6, Q, C, K, threads, loadavg{1:3})];
  text = [text "| figure | seconds | goal |\n|---|---:|---|\n"];
  text = [text sprintf("| local_gaussian_classify | %.2f | |\n", ours)];
  text = [text sprintf("| standardize_features, references and queries | %.2f | |\n", standardisation)];
  text = [text sprintf("| ClassNeighbors, every query in one call | %.2f | |\n", search)];
  text = [text sprintf("| the job over the two above | %.2f | at most 1.2 |\n", ours / (search + standardisation))];
  text = [text sprintf("| ClassNeighbors, one query | %.3f | under 0.05 |\n", one_query)];
  text = [text sprintf("| one read of the references on %d threads (bench_read_floor), fastest of 5 | %.3f | the floor of a pass |\n", ...
                       threads, memory_floor)];
endfunction

% One output is asked for: the plug-ins reject calls that ask for none.
function seconds = seconds_of (work)
  started = tic;
  [~] = work ();
  seconds = toc (started);
endfunction
