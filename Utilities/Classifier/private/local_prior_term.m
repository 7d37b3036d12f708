%LOCAL_PRIOR_TERM What the class priors of each query's neighbourhood change in its class scores.
%   term = local_prior_term(IX, class_codes, num_votes, priors)
%
%   IX holds the queries' neighbour lists (CLASSNEIGHBORS, nearest first, over every class),
%   class_codes every reference sample's class 1 .. C. The first num_votes entries of query i's
%   list, its nearest references of any class, give class c the local prior
%   p = (votes of c + prior of c) / (num_votes + 1), the global prior counting as one vote spread
%   over the classes. term(i, c) = 2 log(p / prior of c), so that score - term is
%   -2 log(p x density): the score (CLASSSCORE) with the global prior replaced by the local one.
%   A class of prior 0 gets 0 (its score stays +Inf). num_votes is at most the number of entries
%   that every list holds, so no list's padding is counted.
%
%   See also LOCAL_PRIOR_TABLES, CLASSIFY_QUERY_BATCH, LEAVE_ONE_OUT_COUNTS.

function term = local_prior_term(IX, class_codes, num_votes, priors)
  num_queries = size(IX, 2);
  voters = class_codes(IX(1:num_votes, :));
  queries = repmat(1:num_queries, num_votes, 1);
  votes = accumarray([queries(:), voters(:)], 1, [num_queries, numel(priors)]);
  priors = priors(:).';
  term = 2 * (log((votes + priors) / (num_votes + 1)) - log(priors));
  term(:, priors == 0) = 0;
end

%!test
%! % Two classes of priors 1/4 and 3/4; query 1's three nearest are of class 1, 1, 2, query 2's of
%! % class 2: local priors (2 + 1/4) / 4 and (1 + 3/4) / 4, then 1/16 and 15/16.
%! codes = [1 1 2 2 2];
%! IX = [1 3; 2 4; 3 5; 4 1];
%! p = [0.25 0.75];
%! expected = 2 * (log ([2.25 1.75; 0.25 3.75] / 4) - log (p));
%! assert (isequal (num2hex (local_prior_term (IX, codes, 3, p)), num2hex (expected)));
%! % One vote: the nearest entry's class; a zero prior gets 0.
%! assert (isequal (local_prior_term (IX, codes, 1, [0 1]), [0, 2 * log(1 / 2); 0, 2 * log(2 / 2)]));
