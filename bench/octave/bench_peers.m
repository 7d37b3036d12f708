function bench_peers (plugin_dir, classifier_dir, peer_script, openblas_dir, openblas_name, cpu, results_file)
  % The whole job against what a user would otherwise pick, side by side in one run, on one
  % thread and on every core: local_gaussian_classify (10 neighbours of each class) against
  % scikit-learn's brute-force KNeighborsClassifier and FAISS's exact IndexFlatL2 (k = 10), then
  % local_gaussian_fit against scikit-learn's 300-tree random forest. Every job runs in a process
  % of its own (OWN_JOB, PEER_SCRIPT), the peers with the OpenBLAS in OPENBLAS_DIR (which the
  % table calls OPENBLAS_NAME, since the folder's path means nothing on another machine); one-thread
  % runs are pinned to CPU CPU with taskset. Each figure is the fastest of its runs, the runs of a
  % case alternating between the jobs. The tables go to the screen and to RESULTS_FILE.
  work = tempname ();
  mkdir (work);
  cleanup = onCleanup (@() remove_folder (work));
  K = 10;
  runs = 3;
  setup = struct ("plugin_dir", plugin_dir, "classifier_dir", classifier_dir, "peer_script", peer_script, ...
                  "openblas_dir", openblas_dir, "cpu", cpu, "work", work, "K", K);
  % references, queries, features, classes, runs on one thread (the million references' one-thread
  % runs take the peers about a minute each, so one of those).
  cases = [  10000 10000 10  5 runs
             10000 10000 64  5 runs
            100000 10000 10  5 runs
            100000 10000 64  5 runs
             20000 20000 16 26 runs
           1000000 10000 10  5 1];

  text = sprintf (["### The whole job against scikit-learn and FAISS\n\nLoad (uptime) when these " ...
                   "tables began: %s.\n\n"], uptime_load ());
  table_rows = "";
  memory = "";
  for c = 1:rows (cases)
    [N, Q, F, C, one_thread_runs] = num2cell (cases(c, :)){:};
    [X, y, Xq] = bench_problem (N, Q, F, C, c);
    write_bench_problem (work, X, y, Xq);
    clear X y Xq;
    one = NaN (one_thread_runs, 3);   % ours, scikit-learn, FAISS
    every = NaN (runs, 3);
    peak = 0;
    for r = 1:runs
      if (r <= one_thread_runs)
        [one(r, 1), threads_taken] = own_seconds (setup, "classify", F, 1);
        [one(r, 2), one_thread_libraries] = peer_seconds (setup, "knn", F, 1);
        one(r, 3) = peer_seconds (setup, "flat", F, 1);
      endif
      [every(r, 1), ~, resident_start, resident_read, run_peak] = own_seconds (setup, "classify", F, 0);
      peak = max (peak, run_peak);
      [every(r, 2), all_core_libraries] = peer_seconds (setup, "knn", F, 0);
      every(r, 3) = peer_seconds (setup, "flat", F, 0);
    endfor
    one = min (one, [], 1);
    every = min (every, [], 1);
    row = sprintf ("| %s x %s, %d, %d | %s | %.2f | <= %.1f | %s | %.2f | <= 0.5%s |\n", ...
                   thousands (N), thousands (Q), F, C, seconds_text (one, one_thread_runs), ...
                   one(1) / min (one(2:3)), 0.5 + 0.5 * (F != 10), seconds_text (every, runs), ...
                   every(1) / min (every(2:3)), ifelse_text (N == 1e6, ", <= 2 s", ""));
    printf ("%s", row);
    table_rows = [table_rows row];
    if (N == 1e6)
      inputs = 8 * (F * N + N + F * Q) / 2^20;
      memory = sprintf (["Memory at %s references: the peak resident set of our process (the largest " ...
                         "of the all-core runs) was %.0f MiB: %.0f MiB before the inputs were read " ...
                         "(Octave itself), %.0f MiB once they were (the inputs take %.1f MiB), so the " ...
                         "peak lay %.0f MiB beyond Octave and the inputs (target: at most 100 MB, " ...
                         "%.0f MiB).\n"], thousands (N), peak / 1024, resident_start / 1024, ...
                        resident_read / 1024, inputs, (peak - resident_start) / 1024 - inputs, 1e8 / 2^20);
    endif
  endfor

  text = [text sprintf(["Seconds from features to labels, each the fastest of %d runs (the one-thread " ...
                        "figures of a row marked (1 run) from one run each), the runs of a case " ...
                        "alternating between the jobs; a ratio is ours over the fastest peer. Normal " ...
                        "features, labels drawn uniformly. Ours: local_gaussian_classify with %d " ...
                        "neighbours of each class, default options; on one thread pinned to CPU %d " ...
                        "with taskset, %s. Peers, with OpenBLAS (%s): KNeighborsClassifier(" ...
                        "n_neighbors=%d, algorithm='brute'), fit and predict on the doubles; FAISS " ...
                        "IndexFlatL2 on float32 copies of the doubles (copies, add, search for %d, " ...
                        "majority vote), on one thread (BLAS and OpenMP held to one, pinned like ours; " ...
                        "%s) and on all cores (%s).\n\n"], ...
                       runs, K, cpu, ifelse_text (threads_taken, "with 'Threads', 1", ...
                                                  "without 'Threads' (this build has no such option)"), ...
                       openblas_name, K, K, one_thread_libraries, all_core_libraries)];
  text = [text "| case (references x queries, features, classes) | ours, 1 thread | scikit-learn, " ...
               "1 thread | FAISS, 1 thread | ratio | target | ours, defaults | scikit-learn, all cores " ...
               "| FAISS, all cores | ratio | target |\n" ...
               "|---|---:|---:|---:|---:|---|---:|---:|---:|---:|---|\n" table_rows "\n" memory];

  fit = fit_row (setup, runs);
  text = [text "\n" fit];
  printf ("%s", fit);
  text = [text sprintf("\nLoad (uptime) when they ended: %s.\n", uptime_load ())];

  printf ("%s", text);
  fid = fopen (results_file, "w");
  fputs (fid, text);
  fclose (fid);
endfunction

% local_gaussian_fit with its defaults against the random forest on all cores, on 14,000 samples of
% 16 features in 26 classes around centres of their own (both learn something).
function text = fit_row (setup, runs)
  [N, F, C] = deal (14000, 16, 26);
  [X, y] = bench_problem (N, 0, F, C, 99, 1);
  write_bench_problem (setup.work, X, y, zeros (F, 0));
  seconds = NaN (runs, 2);
  for r = 1:runs
    seconds(r, 1) = own_seconds (setup, "fit", F, 0);
    seconds(r, 2) = peer_seconds (setup, "forest", F, 0);
  endfor
  seconds = min (seconds, [], 1);
  text = sprintf (["Fit: local_gaussian_fit with its default grids and options against " ...
                   "RandomForestClassifier(n_estimators=300, n_jobs=-1) fitting the same data, " ...
                   "all cores; %s samples of %d features, %d classes around normal centres; the " ...
                   "fastest of %d alternating runs.\n\n" ...
                   "| job | ours, defaults | random forest, all cores | ratio | target |\n" ...
                   "|---|---:|---:|---:|---|\n" ...
                   "| fit, %s x %d, %d classes | %.2f s | %.2f s | %.2f | <= 2 s and <= 1.0 |\n"], ...
                  thousands (N), F, C, runs, thousands (N), F, C, seconds(1), seconds(2), ...
                  seconds(1) / seconds(2));
endfunction

% THREADS 1: pinned, 'Threads', 1 where taken; 0: the defaults, unpinned.
function [seconds, threads_taken, resident_start, resident_read, peak] = own_seconds (setup, job, F, threads)
  here = fileparts (mfilename ("fullpath"));
  command = sprintf (["%s'%s' --no-gui --norc --quiet --no-history --eval \"addpath ('%s'); addpath " ...
                      "('%s'); addpath ('%s'); own_job ('%s', '%s', %d, %d, %d)\""], pin (setup, threads), ...
                     fullfile (OCTAVE_HOME (), "bin", "octave-cli"), here, setup.classifier_dir, ...
                     setup.plugin_dir, job, setup.work, F, setup.K, threads);
  fields = sscanf (last_line (command), "%f");
  [seconds, threads_taken, resident_start, resident_read, peak] = num2cell (fields){:};
endfunction

function [seconds, libraries] = peer_seconds (setup, job, F, threads)
  command = sprintf ("LD_LIBRARY_PATH='%s' %s/usr/bin/python3 '%s' %s '%s' %d %d %d", setup.openblas_dir, ...
                     pin (setup, threads), setup.peer_script, job, setup.work, F, setup.K, threads);
  [seconds, libraries] = strtok (last_line (command));
  seconds = str2double (seconds);
  libraries = strtrim (libraries);
endfunction

function prefix = pin (setup, threads)
  prefix = ifelse_text (threads == 1, sprintf ("taskset -c %d ", setup.cpu), "");
endfunction

function line = last_line (command)
  [status, output] = system (command);
  if (status != 0)
    error ("bench_peers: this failed:\n%s\n%s", command, output);
  endif
  lines = strsplit (strtrim (output), "\n");
  line = lines{end};
endfunction

function text = seconds_text (seconds, num_runs)
  text = [sprintf("%.3f s", seconds(1)) ifelse_text(num_runs == 1, " (1 run)", "") ...
          sprintf(" | %.3f s | %.3f s", seconds(2:3))];
endfunction

function text = thousands (n)
  text = regexprep (sprintf ("%d", n), '(\d)(?=(\d{3})+$)', '$1,');
endfunction

function text = uptime_load ()
  [~, text] = system ("uptime");
  text = strtrim (regexprep (text, '.*load average: *', ''));
endfunction

function remove_folder (work)
  confirm_recursive_rmdir (false, "local");
  rmdir (work, "s");
endfunction
