function failed_calls_resident_memory (plugin_dir)
  % Many thousands of calls that fail after creating their outputs (a neighbour index past the
  % reference samples), between calls that succeed: Octave must free what every failed call
  % created, so resident memory stays flat. Each leaked call would keep about 200 kB.
  addpath (plugin_dir);
  X = reshape (mod (1:2000, 7), 100, 20);
  y_s = mod (0:19, 3)' + 1;
  IX = mod (reshape (0:199, 5, 40), 20) + 1;
  bad_IX = IX;
  bad_IX(1, 1) = 21;
  Classes = [1; 2; 3];
  y_t = mod (0:39, 3)' + 1;
  calls = @() one_round (X, y_s, IX, bad_IX, Classes, y_t);
  for k = 1:500
    calls ();
  endfor
  before = resident_kb ();
  rounds = 20000;
  for k = 1:rounds
    failures = calls ();
    if (failures != 2)
      error ("round %d: %d of the calls meant to fail failed", k, failures);
    endif
  endfor
  growth = resident_kb () - before;
  printf ("%d rounds of 2 failing and 2 succeeding calls: resident memory grew by %d kB\n", rounds, growth);
  if (growth > 16384)
    error ("resident memory grew by %d kB over %d failed calls", growth, 2 * rounds);
  endif
endfunction

function failures = one_round (X, y_s, IX, bad_IX, Classes, y_t)
  [means, vars] = ClassMoments (X, y_s, IX, 4, Classes);
  scores = ClassScore (X, means(:, 1:60), vars(:, 1:60), [0.2 0.3 0.5], 3);
  failures = 0;
  try
    [means, vars] = ClassMoments (X, y_s, bad_IX, 4, Classes);
  catch err
    failures += strcmp (err.identifier, "ClassMoments:badIndex");
  end_try_catch
  try
    [a, b, c, d] = RivalMoments (X, y_t, y_s, bad_IX, 4, 3, Classes);
  catch err
    failures += strcmp (err.identifier, "RivalMoments:badIndex");
  end_try_catch
endfunction

function kb = resident_kb ()
  status = fileread ("/proc/self/status");
  kb = str2double (regexp (status, 'VmRSS:\s*(\d+)', "tokens", "once"){1});
endfunction
