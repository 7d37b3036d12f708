function search_within_limits (plugin_dir)
  % ClassNeighbors in a process that the system holds to 3 GB of address space with 1 GB of stack
  % per thread (run so by CTest): of 250 threads asked for, no more than two can start; those
  % and the calling thread take the tiles of queries in turn, so the lists are the one-thread
  % lists. A call whose working memory does not fit on the threads asked for (2 million listed
  % classes: 512 MiB for each of four threads, one per tile of 16 queries, beside Octave's own
  % gigabyte) runs on as many as it fits, with the one-thread lists; one whose memory does not fit
  % even on one thread (16 million classes) ends with ClassNeighbors:outOfMemory before any thread
  % starts, and the next call runs as before.
  addpath (plugin_dir);
  X = sin ((1:4)' * (1:20000)); y = mod (1:20000, 3); Q = cos ((1:4)' * (1:2000));
  one = ClassNeighbors (X, y, Q, 5, [0; 1; 2], Inf, [], 1);
  assert (isequal (ClassNeighbors (X, y, Q, 5, [0; 1; 2], Inf, [], 250), one));
  many = (0:2^21 - 1)';
  assert (isequal (ClassNeighbors (X(:, 1:1000), y(1:1000), Q(:, 1:64), 3, many, Inf, [], 8), ...
                   ClassNeighbors (X(:, 1:1000), y(1:1000), Q(:, 1:64), 3, many, Inf, [], 1)));
  id = '';
  try
    IX = ClassNeighbors (X(:, 1:1000), y(1:1000), Q(:, 1:64), 3, (0:2^24 - 1)', Inf, [], 8);
  catch err
    id = err.identifier;
  end_try_catch
  assert (id, 'ClassNeighbors:outOfMemory');
  assert (isequal (ClassNeighbors (X, y, Q, 5, [0; 1; 2], Inf, [], 250), one));
  printf ('search within limits: refused threads, fewer threads for memory and a failed allocation change no list\n');
endfunction
