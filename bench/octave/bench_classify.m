function bench_classify (plugin_dir, classifier_dir, peer_script, openblas_dir, results_file)
  % The whole job against the classifier a user would otherwise pick: local_gaussian_classify
  % (one worker) and scikit-learn's KNeighborsClassifier (brute force, one thread, run by
  % PEER_SCRIPT) on the same data in the same run, the repetitions alternating; the peer runs with
  % the system's BLAS and, when OPENBLAS_DIR names a folder holding OpenBLAS's libblas.so.3, also
  % with that. Then how the job scales with N = Q, with the peak resident memory of the largest
  % row, and what worker processes give. The tables go to the screen and to RESULTS_FILE.
  addpath (classifier_dir);
  addpath (plugin_dir);   % last, so the plug-ins come before their help files
  work = tempname ();
  mkdir (work);
  K = 10; C = 5; N = 10000;
  text = "";

  text = [text "### Octave: the whole job against scikit-learn\n\n"];
  text = [text sprintf(["N = Q = 10,000 reference samples and queries (normal features), %d classes, " ...
                        "one worker: seconds from features to labels, medians of %d repetitions that " ...
                        "alternate the two. local_gaussian_classify: %d neighbours of each class, the " ...
                        "default options; ClassNeighbors alone is its neighbour search. Peer: " ...
                        "KNeighborsClassifier(n_neighbors=%d, algorithm='brute', n_jobs=1), fit and " ...
                        "predict, BLAS held to one thread: the system's (%s) and OpenBLAS (%s).\n\n"], ...
                       C, 3, K, K, "BLAS_NAME", "OPENBLAS_NAME")];
  text = [text "| features | local_gaussian_classify (s) | of which ClassNeighbors (s) | peer (s) | " ...
               "ratio to the peer | target | peer with OpenBLAS (s) | ratio to it |\n" ...
               "|---:|---:|---:|---:|---:|---|---:|---:|\n"];
  blas = "";
  openblas = "not found";
  with_openblas = exist (fullfile (openblas_dir, "libblas.so.3"), "file") != 0;
  for F = [10 64]
    [X, y, Xq] = problem (N, N, F, C, F);
    write_problem (work, X, y, Xq);
    ours = zeros (3, 1); peer = zeros (3, 1); search = zeros (3, 1); peer_openblas = NaN (3, 1);
    for r = 1:3
      ours(r) = seconds_of (@() local_gaussian_classify (X, y, Xq, K, "Progress", false));
      [peer(r), blas] = peer_seconds (peer_script, work, F, K, "");
      search(r) = seconds_of (@() ClassNeighbors (X, y, Xq, K, (1:C)', Inf, [], default_thread_count ()));
      if (with_openblas)
        [peer_openblas(r), openblas] = peer_seconds (peer_script, work, F, K, openblas_dir);
      endif
    endfor
    text = [text sprintf("| %d | %.2f | %.2f | %.2f | %.2f | <= %.1f | %.2f | %.2f |\n", F, median (ours), ...
                         median (search), median (peer), median (ours) / median (peer), ...
                         0.5 + 0.5 * (F == 64), median (peer_openblas), median (ours) / median (peer_openblas))];
  endfor
  % OpenBLAS's name first: the system's placeholder is part of it.
  text = strrep (strrep (text, "OPENBLAS_NAME", openblas), "BLAS_NAME", blas);

  text = [text "\n### Octave: scaling with N = Q\n\n"];
  text = [text sprintf(["10 features, %d classes, %d neighbours of each class, one worker; one run per row " ...
                        "(the peer up to 20,000). Per N x Q x F: time over N x Q x features, relative " ...
                        "to the first row.\n\n"], C, K)];
  text = [text "| N = Q | local_gaussian_classify (s) | ClassNeighbors (s) | per N x Q x F, relative | " ...
               "peer (s) |\n|---:|---:|---:|---:|---:|\n"];
  F = 10;
  base = NaN;
  resident_before = resident_kib ("VmHWM");
  for n = [2000 5000 10000 20000 50000 100000]
    [X, y, Xq] = problem (n, n, F, C, n);
    ours = seconds_of (@() local_gaussian_classify (X, y, Xq, K, "Progress", false));
    search = seconds_of (@() ClassNeighbors (X, y, Xq, K, (1:C)', Inf, [], default_thread_count ()));
    per_unit = ours / (n * n * F);
    if (isnan (base))
      base = per_unit;
    endif
    peer = "";
    if (n <= 20000)
      write_problem (work, X, y, Xq);
      peer = sprintf ("%.2f", peer_seconds (peer_script, work, F, K, ""));
    endif
    text = [text sprintf("| %d | %.2f | %.2f | %.2f | %s |\n", n, ours, search, per_unit / base, peer)];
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
    [X, y, Xq] = problem (n, n, 10, C, 7);
    single = NaN;
    for workers = [1 2 4 8]
      started = tic;
      [~, scores] = local_gaussian_classify (X, y, Xq, K, "Progress", false, "Workers", workers);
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

  confirm_recursive_rmdir (false, "local");
  rmdir (work, "s");
  printf ("%s", text);
  fid = fopen (results_file, "w");
  fputs (fid, text);
  fclose (fid);
endfunction

function [X, y, Xq] = problem (num_ref, num_query, F, C, seed)
  randn ("seed", seed);
  rand ("seed", seed);
  X = randn (F, num_ref);
  y = randi (C, 1, num_ref);
  Xq = randn (F, num_query);
endfunction

function write_problem (work, X, y, Xq)
  names = {"X.bin", "y.bin", "Q.bin"};
  values = {X, y, Xq};
  for k = 1:3
    fid = fopen (fullfile (work, names{k}), "w");
    fwrite (fid, values{k}, "double");
    fclose (fid);
  endfor
endfunction

% With BLAS_DIR, its libblas.so.3 comes before the system's.
function [seconds, blas] = peer_seconds (peer_script, work, F, K, blas_dir)
  environment = "";
  if (! isempty (blas_dir))
    environment = sprintf ("LD_LIBRARY_PATH='%s' ", blas_dir);
  endif
  [status, output] = system (sprintf ("%s/usr/bin/python3 '%s' '%s' %d %d 1", environment, peer_script, work, F, K));
  if (status != 0)
    error ("bench_classify: the peer failed:\n%s", output);
  endif
  parts = strsplit (strtrim (output), " ");
  seconds = str2double (parts{1});
  blas = parts{2};
endfunction

% One output is asked for: the plug-ins reject calls that ask for none.
function seconds = seconds_of (work)
  started = tic;
  [~] = work ();
  seconds = toc (started);
endfunction

function kib = resident_kib (field)
  status = fileread ("/proc/self/status");
  kib = str2double (regexp (status, [field ":\\s*(\\d+)"], "tokens", "once"){1});
endfunction

function text = ifelse_text (condition, yes, no)
  if (condition)
    text = yes;
  else
    text = no;
  endif
endfunction
