%LOCAL_PRIOR_TABLES Score tables of a grid with each query's neighbourhood priors in place of the global ones.
%   scores = local_prior_tables(scores, term)
%
%   scores holds tables of numel(priors) columns each, one per setting of a grid whose count
%   varies fastest (table t has count counts(1 + mod(t - 1, numel(counts))), as ClassGridScores
%   lays them out). Each table loses the term of its count's neighbourhood: term is
%   LOCAL_PRIOR_TERM's for those counts, made once for every table of the same lists.
%
%   See also LOCAL_PRIOR_TERM, CLASSIFY_QUERY_BATCH, LEAVE_ONE_OUT_COUNTS.

function scores = local_prior_tables(scores, term)
  % All tables at once: the scores as queries x classes x counts x the rest.
  [num_queries, num_classes, num_counts] = size(term);
  scores = reshape(reshape(scores, num_queries, num_classes, num_counts, []) - term, num_queries, []);
end

%!test
%! % Two counts by two floors, count fastest: tables 1 and 3 take count 1's term, 2 and 4 count 2's.
%! codes = [1 1 2 2 2];
%! IX = [1 3; 2 4; 3 5; 4 1];
%! p = [0.25 0.75];
%! s = reshape (1:16, 2, 8);
%! t1 = local_prior_term (IX, codes, 1, 4, p);
%! t3 = local_prior_term (IX, codes, 3, 4, p);
%! expected = s - [t1, t3, t1, t3];
%! assert (isequal (num2hex (local_prior_tables (s, local_prior_term (IX, codes, [1 3], 4, p))), num2hex (expected)));
%! % A count beyond the listed entries votes with those alone.
%! assert (isequal (local_prior_tables (s(:, 1:2), local_prior_term (IX, codes, 9, 3, p)), s(:, 1:2) - t3));
