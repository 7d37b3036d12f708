%RUN_POSITIONS The positions of runs of consecutive elements, one run after another.
%   positions = run_positions(starts, lengths)
%
%   starts     row of the first position of each run.
%   lengths    row of the number of positions in each run (0 for an empty run).
%   positions  1 x sum(lengths): starts(1) .. starts(1) + lengths(1) - 1, then the second run, ...
%
%   One cumulative sum instead of a loop over the runs, so that the fields of a few hundred
%   thousand lines cost a fraction of a second.
%
%   See also CSV_FIELD_TEXT.

function positions = run_positions(starts, lengths)
  from = starts(lengths > 0);
  count = lengths(lengths > 0);
  steps = ones(1, sum(count));
  if ~isempty(steps)
    % Each run starts with the jump from the end of the run before it.
    steps(cumsum([1, count(1:end - 1)])) = from - [0, from(1:end - 1) + count(1:end - 1) - 1];
  end
  positions = cumsum(steps);
end

%!test
%! runs = {
%!   [5 1 9],  [2 0 3],  [5 6 9 10 11]
%!   [3 2],    [1 1],    [3 2]
%!   [4],      [0],      zeros(1, 0)
%!   zeros(1, 0), zeros(1, 0), zeros(1, 0)
%! };
%! for c = 1:size (runs, 1)
%!   assert (isequal (run_positions (runs{c, 1}, runs{c, 2}), runs{c, 3}), "runs %d", c);
%! endfor
