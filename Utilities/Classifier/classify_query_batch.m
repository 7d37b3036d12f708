%CLASSIFY_QUERY_BATCH One batch of LOCAL_GAUSSIAN_CLASSIFY: lists, moments, scores, winners.
%   [winner, scores] = classify_query_batch(X_ref, class_codes, X_query, self_index, ...
%                                           num_neighbors, list_length, priors, variance_floor, ...
%                                           shrinkage, threads)
%
%   class_codes gives every reference sample's class as its position 1 .. C in the class order,
%   priors one prior per class in that order; self_index is empty, or the reference column of every
%   query for leave-one-out. winner(i) is the position of query i's lowest score, the first on
%   ties, 0 when that lowest score is not finite. Arguments are taken as checked
%   by LOCAL_GAUSSIAN_CLASSIFY. It is a function of its own, on the path rather than in private/,
%   because worker processes and cluster servers call it by name.
%
%   The lists are ClassNeighbors', found on threads threads: of each query's first list_length
%   references by distance, the num_neighbors nearest of every class, which is all that
%   ClassMoments takes from them. The moments and scores are ClassGridScores' on threads threads,
%   with the bits of ClassMoments, the floor and ClassScore; a shrinkage above 0 draws the local
%   moments toward the whole class's (with self_index, each query's own class without it) before
%   the floor is added.
%
%   num_neighbors, variance_floor and shrinkage may also be S settings, three vectors of S
%   elements: the lists are then made once, at the largest count, each setting is scored as above
%   and its posterior taken (CLASS_POSTERIORS), and scores is -2 log of the mean of those
%   posteriors, summed in the order of the settings and divided by how many of them give the query
%   a class; a query that none of them gives a class gets NaN scores.
%
%   See also LOCAL_GAUSSIAN_CLASSIFY, CLASSNEIGHBORS, CLASSGRIDSCORES.

function [winner, scores] = classify_query_batch(X_ref, class_codes, X_query, self_index, ...
                                                 num_neighbors, list_length, priors, variance_floor, ...
                                                 shrinkage, threads)
  num_classes = numel(priors);
  IX = ClassNeighbors(X_ref, class_codes, X_query, max(num_neighbors), (1:num_classes).', list_length, ...
                      self_index, threads);
  if isscalar(num_neighbors)
    [winner, scores] = setting_scores(X_ref, class_codes, X_query, IX, self_index, num_neighbors, ...
                                      priors, variance_floor, shrinkage, threads);
    return;
  end
  % The mean posterior of the settings that give a query a class.
  total = zeros(size(X_query, 2), num_classes);
  voters = zeros(size(X_query, 2), 1);
  for s = 1:numel(num_neighbors)
    [winner, scores] = setting_scores(X_ref, class_codes, X_query, IX, self_index, num_neighbors(s), ...
                                      priors, variance_floor(s), shrinkage(s), threads);
    posterior = class_posteriors(scores);
    classified = winner > 0;
    total(classified, :) = total(classified, :) + posterior(classified, :);
    voters = voters + classified;
  end
  scores = -2 * log(total ./ voters);
  [lowest, winner] = min(scores, [], 2);
  winner(~isfinite(lowest)) = 0;
end

function [winner, scores] = setting_scores(X_ref, class_codes, X_query, IX, self_index, num_neighbors, ...
                                           priors, variance_floor, shrinkage, threads)
  if shrinkage > 0
    [~, ~, winner, scores] = ClassGridScores(X_ref, class_codes, X_query, IX, num_neighbors, [], priors, ...
                                             threads, shrinkage, variance_floor, class_codes(self_index));
  else
    [winner, scores] = ClassGridScores(X_ref, class_codes, X_query, IX, num_neighbors, variance_floor, ...
                                       priors, threads, [], [], []);
  end
end

%!test
%! % Without shrinkage the winners and scores are the chain's: ClassMoments, then the floor and
%! % ClassScore, on the same lists; a lowest score that is not finite gives no class. A zero prior
%! % gives its class +Inf scores, and a query far out (1e200) only +Inf scores.
%! rand ("seed", 7); randn ("seed", 7);
%! X = randn (5, 200); codes = 1 + mod (0:199, 26); Q = randn (5, 40); priors = rand (1, 26);
%! Q(:, 5) = 1e200;
%! for floor = [0 0.01]
%!   IX = ClassNeighbors (X, codes, Q, 4, (1:26).', Inf, [], 1);
%!   [m, v] = ClassMoments (X, codes, IX, 4, (1:26).');
%!   for p = {priors, [0 priors(2:end)]}
%!     expected = ClassScore (Q, m, v + floor, p{1}, 26);
%!     [lowest, expected_winner] = min (expected, [], 2);
%!     expected_winner(~isfinite (lowest)) = 0;
%!     assert (expected_winner(5) == 0);
%!     for threads = [1 3]
%!       [winner, scores] = classify_query_batch (X, codes, Q, [], 4, Inf, p{1}, floor, 0, threads);
%!       assert (isequal (num2hex (scores), num2hex (expected)));
%!       assert (isequal (winner, expected_winner));
%!     endfor
%!   endfor
%! endfor
