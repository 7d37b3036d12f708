%CLASSIFY_QUERY_BATCH One batch of LOCAL_GAUSSIAN_CLASSIFY: lists, moments, scores, winners.
%   [winner, scores] = classify_query_batch(X_ref, class_codes, X_query, self_index, settings, ...
%                                           list_length, priors, threads)
%   [winner, scores] = classify_query_batch(..., threads, IX)
%
%   class_codes gives every reference sample's class as its position 1 .. C in the class order,
%   priors one prior per class in that order; self_index is empty, or the reference column of every
%   query for leave-one-out. winner(i) is the position of query i's lowest score, the first on
%   ties, 0 when that lowest score is not finite. Arguments are taken as checked
%   by LOCAL_GAUSSIAN_CLASSIFY. It is a function of its own, on the path rather than in private/,
%   because worker processes and cluster servers call it by name.
%
%   settings holds one row [num_neighbors variance_floor shrinkage local_priors] per setting (as
%   GRID_SETTINGS gives them). The lists are ClassNeighbors', found on threads threads: of each
%   query's first list_length references by distance, the num_neighbors nearest of every class,
%   which is all that ClassMoments takes from them. The moments and scores are ClassGridScores'
%   on threads threads, with the bits of ClassMoments, the floor and ClassScore; a shrinkage
%   above 0 draws the local moments toward the whole class's (with self_index, each query's own
%   class without it) before the floor is added. With local_priors 1 the class priors are those
%   of each query's num_neighbors nearest listed references of any class (LOCAL_PRIOR_TABLES).
%   Given IX, the batch's lists as ClassNeighbors makes them here (merged from the parts of a
%   sharded reference set, say), it scores those and searches nothing.
%
%   Asked for the winners alone (one output), one setting without local priors has
%   ClassGridScores score only the classes whose bounds let them win (its Want_Scores_d 0): the
%   same winners, without the cost of the other classes' scores. Local priors and several
%   settings change or average the scores on the host, so their winners still take every score.
%
%   With S settings (S rows) the lists are made once, at the largest count, each setting is scored
%   as above and its posterior taken (CLASS_POSTERIORS), and scores is -2 log of the mean of those
%   posteriors, summed in the order of the settings and divided by how many of them give the query
%   a class; a query that none of them gives a class gets NaN scores. Consecutive settings of the
%   same count, shrinkage and local priors are scored in one ClassGridScores call, their floors
%   as its grid, so they share the moments of that count.
%
%   See also LOCAL_GAUSSIAN_CLASSIFY, CLASSNEIGHBORS, CLASSGRIDSCORES.

function [winner, scores] = classify_query_batch(X_ref, class_codes, X_query, self_index, settings, ...
                                                 list_length, priors, threads, IX)
  num_classes = numel(priors);
  if nargin < 9
    IX = ClassNeighbors(X_ref, class_codes, X_query, max(settings(:, 1)), (1:num_classes).', ...
                        list_length, self_index, threads);
  end
  % Entries that every list holds: the list length, and the references but the query itself.
  listed = min(list_length, size(X_ref, 2) - ~isempty(self_index));
  if size(settings, 1) == 1
    [winner, scores] = setting_scores(X_ref, class_codes, X_query, IX, self_index, settings, priors, ...
                                      listed, threads, nargout > 1);
    return;
  end
  % The mean posterior of the settings that give a query a class.
  total = zeros(size(X_query, 2), num_classes);
  voters = zeros(size(X_query, 2), 1);
  first = 1;
  while first <= size(settings, 1)
    % A run of the same count, shrinkage and priors: one call, its floors as the grid.
    last = first;
    while last < size(settings, 1) && isequal(settings(last + 1, [1 3 4]), settings(first, [1 3 4]))
      last = last + 1;
    end
    [winners, run_scores] = setting_scores(X_ref, class_codes, X_query, IX, self_index, ...
                                           settings(first:last, :), priors, listed, threads, true);
    for r = 1:last - first + 1
      posterior = class_posteriors(run_scores(:, (1:num_classes) + num_classes * (r - 1)));
      classified = winners(:, r) > 0;
      total(classified, :) = total(classified, :) + posterior(classified, :);
      voters = voters + classified;
    end
    first = last + 1;
  end
  scores = -2 * log(total ./ voters);
  winner = lowest_class(scores);
end

function [winners, scores] = setting_scores(X_ref, class_codes, X_query, IX, self_index, run, priors, ...
                                            listed, threads, want_scores)
  % A run of settings of one count, shrinkage and choice of priors, one floor each: a winners
  % column and a score table of the classes per setting, in the order of the run; without
  % want_scores the tables may come back without columns.
  [num_neighbors, floors, shrinkage, local_priors] = deal(run(1, 1), run(:, 2).', run(1, 3), run(1, 4));
  % Local priors are applied to the scores here, so their winners need every score.
  score_flag = double(want_scores || local_priors);
  if shrinkage > 0
    [~, ~, winners, scores] = ClassGridScores(X_ref, class_codes, X_query, IX, num_neighbors, [], priors, ...
                                              threads, shrinkage, floors, class_codes(self_index), score_flag);
  else
    [winners, scores] = ClassGridScores(X_ref, class_codes, X_query, IX, num_neighbors, floors, ...
                                        priors, threads, [], [], [], score_flag);
  end
  if local_priors
    scores = local_prior_tables(scores, local_prior_term(IX, class_codes, num_neighbors, listed, priors));
    winners = reshape(lowest_class(reshape(scores, size(scores, 1), numel(priors), [])), size(scores, 1), []);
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
%!       [winner, scores] = classify_query_batch (X, codes, Q, [], [4 floor 0 0], Inf, p{1}, threads);
%!       assert (isequal (num2hex (scores), num2hex (expected)));
%!       assert (isequal (winner, expected_winner));
%!     endfor
%!   endfor
%! endfor
