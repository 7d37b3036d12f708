function [X, y, Xq] = bench_problem (num_ref, num_query, F, C, seed, spread)
  % A benchmark's data, the same for a seed: F x NUM_REF normal reference features with labels
  % 1 to C drawn uniformly, and F x NUM_QUERY normal queries. With SPREAD (default 0, labels that
  % carry nothing), every class's samples and a random class's queries are moved by the class's
  % centre, drawn normal times SPREAD, so that there is something to learn.
  if (nargin < 6)
    spread = 0;
  endif
  randn ("seed", seed);
  rand ("seed", seed);
  X = randn (F, num_ref);
  y = randi (C, 1, num_ref);
  Xq = randn (F, num_query);
  if (spread > 0)
    centres = spread * randn (F, C);
    X += centres(:, y);
    Xq += centres(:, randi (C, 1, num_query));
  endif
endfunction
