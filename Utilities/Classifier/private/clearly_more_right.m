%CLEARLY_MORE_RIGHT Whether a candidate classifies clearly more of the compared samples right.
%   better = clearly_more_right(candidate, current, num_compared)
%
%   candidate, current  the most correct leave-one-out labels with the candidate and without it,
%                       among num_compared samples. Clearly: by more than two binomial standard
%                       errors of current (BINOMIAL_ERROR), for a candidate that changes every
%                       distance or every local Gaussian.
%
%   See also MORE_RIGHT, FEATURE_STAGES.

function better = clearly_more_right(candidate, current, num_compared)
  better = candidate - current > 2 * binomial_error(current, num_compared);
end

%!test
%! % 900 of 1,000 right: a standard error of sqrt(90), 9.49; a gain must pass 18.97.
%! assert (clearly_more_right (919, 900, 1000) && ! clearly_more_right (918, 900, 1000));
%! % None or every sample right: no spread, any gain counts.
%! assert (clearly_more_right (1, 0, 1000) && ! clearly_more_right (0, 0, 1000));
