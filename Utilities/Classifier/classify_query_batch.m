%CLASSIFY_QUERY_BATCH One batch of LOCAL_GAUSSIAN_CLASSIFY: lists, moments, scores, winners.
%   [winner, scores] = classify_query_batch(X_ref, class_codes, X_query, self_index, ...
%                                           num_neighbors, list_length, priors, variance_floor, threads)
%
%   class_codes gives every reference sample's class as its position 1 .. C in the class order,
%   priors one prior per class in that order; self_index is empty, or the reference column of every
%   query for leave-one-out. winner(i) is the position of query i's lowest score, the first on
%   ties, 0 when all its scores are NaN. Arguments are taken as checked by LOCAL_GAUSSIAN_CLASSIFY;
%   this is a separate function so that worker processes can call it.
%
%   The lists are ClassNeighbors': of each query's first list_length references by distance, the
%   num_neighbors nearest of every class, which is all that ClassMoments takes from them. The
%   moments and scores are ClassGridScores' on threads threads, with the bits of ClassMoments,
%   the floor and ClassScore.
%
%   See also LOCAL_GAUSSIAN_CLASSIFY, CLASSNEIGHBORS, CLASSGRIDSCORES.

function [winner, scores] = classify_query_batch(X_ref, class_codes, X_query, self_index, ...
                                                 num_neighbors, list_length, priors, variance_floor, threads)
  num_classes = numel(priors);
  IX = ClassNeighbors(X_ref, class_codes, X_query, num_neighbors, (1:num_classes).', list_length, self_index);
  [winner, scores] = ClassGridScores(X_ref, class_codes, X_query, IX, num_neighbors, variance_floor, ...
                                     priors, threads);
end

%!test
%! % The winners and scores are the chain's: ClassMoments, the floor, ClassScore, on the same lists.
%! rand ("seed", 7); randn ("seed", 7);
%! X = randn (5, 200); codes = 1 + mod (0:199, 26); Q = randn (5, 40); priors = rand (1, 26);
%! for floor = [0 0.01]
%!   IX = ClassNeighbors (X, codes, Q, 4, (1:26).', Inf, []);
%!   [m, v] = ClassMoments (X, codes, IX, 4, (1:26).');
%!   expected = ClassScore (Q, m, v + floor, priors, 26);
%!   [lowest, expected_winner] = min (expected, [], 2);
%!   expected_winner(isnan (lowest)) = 0;
%!   for threads = [1 3]
%!     [winner, scores] = classify_query_batch (X, codes, Q, [], 4, Inf, priors, floor, threads);
%!     assert (isequal (num2hex (scores), num2hex (expected)));
%!     assert (isequal (winner, expected_winner));
%!   endfor
%! endfor
