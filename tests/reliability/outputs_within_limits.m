function outputs_within_limits (plugin_dir)
  % Every plug-in in a process that the system holds to 3 GB of address space (run so by CTest),
  % asked for a first output of 8 GiB or more (features, queries or classes by the 2^15): the call ends with <plug-in>:outOfMemory, naming
  % the output, where Octave's own failure would carry no identifier; the next call runs.
  addpath (plugin_dir);
  big = 2^15;
  % Each plug-in, the outputs it must be asked for and the call.
  calls = {"ClassNeighbors", 1, @() ClassNeighbors (zeros (1, 4 * big), ones (1, 4 * big), zeros (1, big), 4 * big, ...
                                                    1, Inf, [], 1);
           "ClassMoments", 2, @() ClassMoments (zeros (big, 1), 1, ones (1, big), 1, 1);
           "ClassScore", 1, @() ClassScore (zeros (0, big), [], [], ones (1, big), big);
           "RivalMoments", 4, @() RivalMoments (zeros (big, 1), ones (big, 1), 1, ones (1, big), 1, 1, 1);
           "ClassGridScores", 1, @() ClassGridScores (0, 1, zeros (1, big), ones (1, big), 1:big, 0, 1, 1, [], [], [])};
  for k = 1:rows (calls)
    [name, num_outputs, call] = calls{k, :};
    id = message = "";
    try
      outputs = cell (1, num_outputs);
      [outputs{:}] = call ();
    catch err
      [id, message] = deal (err.identifier, err.message);
    end_try_catch
    assert (id, [name ":outOfMemory"]);
    assert (! isempty (regexp (message, 'Output 1 \(\w+\) needs \d+ bytes', "once")), message);
  endfor
  assert (ClassNeighbors (0:3, [1 1 2 2], 1.2, 1, [1; 2], Inf, [], 1), [2; 3]);
  printf ("outputs within limits: %d plug-ins refused an output too large, with their identifiers\n", rows (calls));
endfunction
