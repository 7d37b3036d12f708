%LOCAL_PRIOR_TERM What the class priors of each query's neighbourhood change in its class scores.
%   term = local_prior_term(IX, class_codes, neighbour_counts, listed, priors)
%
%   IX holds the queries' neighbour lists (CLASSNEIGHBORS, nearest first, over every class),
%   class_codes every reference sample's class 1 .. C. The first n entries of query i's list, its
%   nearest references of any class, give class c the local prior
%   p = (votes of c + prior of c) / (n + 1), the global prior counting as one vote spread over the
%   classes. term(i, c, v) = 2 log(p / prior of c) for n = min(neighbour_counts(v), listed), so that
%   score - term is -2 log(p x density): the score (CLASSSCORE) with the global prior replaced by
%   the local one. A class of prior 0 gets 0 (its score stays +Inf). listed is the number of
%   entries that every list holds: a count beyond it votes with those alone, so no list's padding
%   is counted.
%
%   See also LOCAL_PRIOR_TABLES, CLASSIFY_QUERY_BATCH, LEAVE_ONE_OUT_COUNTS.

function term = local_prior_term(IX, class_codes, neighbour_counts, listed, priors)
  num_votes = min(neighbour_counts, listed);
  % The votes of every count from one running sum per class down the lists.
  [num_queries, num_classes] = deal(size(IX, 2), numel(priors));
  most = max(num_votes);
  voters = reshape(class_codes(IX(1:most, :)), most, num_queries);
  votes = zeros(num_queries, num_classes, numel(num_votes));
  for c = 1:num_classes
    running = [zeros(1, num_queries); cumsum(voters == c, 1)];
    votes(:, c, :) = reshape(running(num_votes + 1, :).', num_queries, 1, []);
  end
  priors = priors(:).';
  term = 2 * (log((votes + priors) ./ (reshape(num_votes, 1, 1, []) + 1)) - log(priors));
  term(:, priors == 0, :) = 0;
end

%!test
%! % Two classes of priors 1/4 and 3/4; query 1's three nearest are of class 1, 1, 2, query 2's of
%! % class 2: local priors (2 + 1/4) / 4 and (1 + 3/4) / 4, then 1/16 and 15/16.
%! codes = [1 1 2 2 2];
%! IX = [1 3; 2 4; 3 5; 4 1];
%! p = [0.25 0.75];
%! expected = 2 * (log ([2.25 1.75; 0.25 3.75] / 4) - log (p));
%! assert (isequal (num2hex (local_prior_term (IX, codes, 3, 4, p)), num2hex (expected)));
%! % One vote: the nearest entry's class; a zero prior gets 0.
%! assert (isequal (local_prior_term (IX, codes, 1, 4, [0 1]), [0, 2 * log(1 / 2); 0, 2 * log(2 / 2)]));
%! % Several counts at once: one page each, in their order, the bits of one count at a time; no
%! % vote leaves the global prior.
%! both = local_prior_term (IX, codes, [3 0 1], 4, p);
%! assert (isequal (size (both), [2 2 3]));
%! assert (isequal (num2hex (both(:, :, 1)), num2hex (expected)));
%! assert (isequal (num2hex (both(:, :, 2)), num2hex (2 * (log ([p; p]) - log (p)))));
%! assert (isequal (both(:, :, 3), 2 * (log ([1.25 0.75; 0.25 1.75] / 2) - log (p))));
