function bench_plugins (plugin_dir, empty_dir, results_file)
  % Host-level benchmarks: each plug-in against the same computation in vectorised host code, on
  % the same inputs, and a call on tiny inputs against an empty plug-in. Medians of repetitions
  % that alternate the two sides, so a drift of the machine's speed moves both; the tables go to
  % the screen and to RESULTS_FILE.
  addpath (plugin_dir);
  addpath (empty_dir);
  repetitions = 7;
  rand ("seed", 20261218);
  Fea_Dim = 64; Num_Ref = 5000; Num_y_t = 1000; Num_X = 500; Num_Classes = 10; K = 10;
  X = rand (Fea_Dim, Num_Ref) * 2 - 1;
  y_s = randi (Num_Classes, Num_Ref, 1);
  y_t = randi (Num_Classes, Num_y_t, 1);
  IX = randi (Num_Ref, Num_X, Num_y_t);
  Classes = (1:Num_Classes)';
  queries = rand (Fea_Dim, Num_y_t) * 2 - 1;
  priors = ones (Num_Classes, 1) / Num_Classes;
  [locmeans, locvars] = ClassMoments (X, y_s, IX, K, Classes);

  rows = {};
  [plugin, host] = alternate (repetitions, ...
    @() ClassMoments (X, y_s, IX, K, Classes), ...
    @() class_moments_host (X, y_s, IX, K, Classes), 2);
  rows(end+1, :) = {"ClassMoments", plugin, host, 40};
  % The query-by-query host code takes seconds a call: fewer repetitions.
  [plugin, host] = alternate (3, ...
    @() ClassMoments (X, y_s, IX, K, Classes), ...
    @() class_moments_host_loop (X, y_s, IX, K, Classes), 2);
  rows(end+1, :) = {"ClassMoments, host code query by query", plugin, host, 40};
  [plugin, host] = alternate (repetitions, ...
    @() RivalMoments (X, y_t, y_s, IX, K, Num_Classes, Classes), ...
    @() rival_moments_host (X, y_t, y_s, IX, K, Num_Classes, Classes), 4);
  rows(end+1, :) = {"RivalMoments", plugin, host, NaN};
  [plugin, host] = alternate (repetitions, ...
    @() ClassScore (queries, locmeans, locvars, priors, Num_Classes), ...
    @() class_score_host (queries, locmeans, locvars, priors, Num_Classes), 1);
  rows(end+1, :) = {"ClassScore", plugin, host, 3};

  % Tiny inputs: X 2 x 3, three labels, one list of two, one class.
  tX = [1 3 5; 2 4 6]; ty = [1; 1; 2]; tIX = [1; 2];
  calls = 2000;
  [moments, empty] = alternate (repetitions, ...
    @() repeat_call (calls, @() ClassMoments (tX, ty, tIX, 2, 1), 2), ...
    @() repeat_call (calls, @() EmptyMex (tX, ty, tIX, 2, 1), 2), 0);
  [score, empty_score] = alternate (repetitions, ...
    @() repeat_call (calls, @() ClassScore (tX(:, 1), tX(:, 1), [1; 1], 1, 1), 1), ...
    @() repeat_call (calls, @() EmptyMex (tX(:, 1), tX(:, 1), [1; 1], 1, 1), 1), 0);

  text = sprintf ("### Octave: plug-ins against vectorised host code\n\n");
  text = [text sprintf(["Octave %s; medians of %d alternating repetitions; the reference batch " ...
                        "(N = 5,000, 64 features, 1,000 queries, lists of 500, 10 classes, " ...
                        "Num_Neighbors 10).\n\n"], version (), repetitions)];
  text = [text sprintf("| plug-in | plug-in (ms) | host code (ms) | speed-up | target |\n|---|---:|---:|---:|---|\n")];
  for r = 1:size (rows, 1)
    target = "";
    if (! isnan (rows{r, 4}))
      target = sprintf (">= %d", rows{r, 4});
    endif
    text = [text sprintf("| %s | %.2f | %.1f | %.1f | %s |\n", rows{r, 1}, 1e3 * rows{r, 2}, ...
                         1e3 * rows{r, 3}, rows{r, 3} / rows{r, 2}, target)];
  endfor
  text = [text sprintf("\n### Octave: a call on tiny inputs against an empty plug-in\n\n")];
  text = [text sprintf("Same arguments and outputs requested; the empty plug-in returns an empty matrix for each.\n\n")];
  text = [text sprintf("| call | us per call | empty plug-in (us) | ratio | target |\n|---|---:|---:|---:|---|\n")];
  text = [text sprintf("| ClassMoments | %.2f | %.2f | %.2f | <= 2 |\n", 1e6 * moments / calls, ...
                       1e6 * empty / calls, moments / empty)];
  text = [text sprintf("| ClassScore | %.2f | %.2f | %.2f | <= 2 |\n", 1e6 * score / calls, ...
                       1e6 * empty_score / calls, score / empty_score)];
  printf ("%s", text);
  fid = fopen (results_file, "w");
  if (fid < 0)
    error ("bench_plugins: cannot write %s", results_file);
  endif
  fputs (fid, text);
  fclose (fid);
endfunction

% Median seconds of A and of B over repetitions that alternate them. With outputs > 0 the two
% sides' results are compared, to show that both compute the same tables.
function [a, b] = alternate (repetitions, A, B, outputs)
  ta = zeros (repetitions, 1);
  tb = zeros (repetitions, 1);
  for r = 1:repetitions
    [ta(r), ra] = timed (A, outputs);
    [tb(r), rb] = timed (B, outputs);
    if (r == 1)
      agree (ra, rb);
    endif
  endfor
  a = median (ta);
  b = median (tb);
endfunction

function [seconds, results] = timed (f, outputs)
  results = cell (1, outputs);
  start = tic ();
  if (outputs > 0)
    [results{:}] = f ();
  else
    f ();
  endif
  seconds = toc (start);
endfunction

% The host code sums in its own order, so its results agree to rounding, not to the bit.
function agree (ra, rb)
  for k = 1:numel (ra)
    a = ra{k}; b = rb{k};
    same_shape = isequal (size (a), size (b));
    same_nan = same_shape && isequal (isnan (a), isnan (b));
    close = same_nan && all (abs (a(! isnan (a)) - b(! isnan (b))) <= 1e-9 * max (1, abs (a(! isnan (a)))));
    if (! close)
      error ("bench_plugins: output %d of the plug-in and of the host code differ", k);
    endif
  endfor
endfunction

function repeat_call (calls, f, outputs)
  results = cell (1, outputs);
  for c = 1:calls
    [results{:}] = f ();
  endfor
endfunction
