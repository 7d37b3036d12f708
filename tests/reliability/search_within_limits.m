function search_within_limits (plugin_dir)
  % ClassNeighbors in a process that the system holds to 3 GB of address space with 1 GB of stack
  % per thread (run so by CTest): of 250 threads asked for, no more than two can start; those
  % and the calling thread take the tiles of queries in turn, so the lists are the one-thread
  % lists. A call whose working memory does not fit (eight threads, each with 256 MiB of
  % candidates) ends with ClassNeighbors:outOfMemory before any thread starts, and the next call
  % runs as before.
  addpath (plugin_dir);
  X = sin ((1:4)' * (1:20000)); y = mod (1:20000, 3); Q = cos ((1:4)' * (1:2000));
  one = ClassNeighbors (X, y, Q, 5, [0; 1; 2], Inf, [], 1);
  assert (isequal (ClassNeighbors (X, y, Q, 5, [0; 1; 2], Inf, [], 250), one));
  id = '';
  try
    IX = ClassNeighbors (zeros (1, 2^21), ones (1, 2^21), zeros (1, 64), 2^21, 1, Inf, [], 8);
  catch err
    id = err.identifier;
  end_try_catch
  assert (id, 'ClassNeighbors:outOfMemory');
  assert (isequal (ClassNeighbors (X, y, Q, 5, [0; 1; 2], Inf, [], 250), one));
  printf ('search within limits: refused threads and a failed allocation change no list\n');
endfunction
