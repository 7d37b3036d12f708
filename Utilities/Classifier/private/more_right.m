%MORE_RIGHT Whether a candidate classifies strictly more of the compared samples right.
%   better = more_right(candidate, current, num_compared)
%
%   candidate, current  the most correct leave-one-out labels with the candidate and without it,
%                       among num_compared samples (unused: any gain counts).
%
%   See also CLEARLY_MORE_RIGHT, FEATURE_STAGES.

function better = more_right(candidate, current, ~)
  better = candidate > current;
end

%!assert (more_right (5, 4, 10) && ! more_right (4, 4, 10))
