%LEAVE_ONE_OUT_COUNTS One batch of LOCAL_GAUSSIAN_FIT: correct leave-one-out labels over the grids.
%   [correct, shrunk_correct, local_correct, local_shrunk_correct] = leave_one_out_counts(X_ref, ...
%       class_codes, X_query, self_index, neighbour_counts, variance_floors, list_length, priors, ...
%       shrinkage_weights, shrinkage_floors, local_priors, threads)
%
%   The queries are the reference samples self_index (X_query their columns of X_ref), each
%   classified from a list that leaves it out. correct(i, j) is the number of them whose lowest
%   score, with neighbour_counts(i) neighbours per class and variance_floors(j) added to the local
%   variances, is their own class: the labels of CLASSIFY_QUERY_BATCH with those settings, counted.
%   The lists are made once, at the largest count: each class's first entries in them are the
%   ones a smaller count takes. One ClassGridScores call on threads threads gives every query's
%   winner for the whole plain grid and, when there are shrinkage weights, for the shrinkage grid:
%   shrunk_correct(i, w, j) counts the same with the local moments drawn toward the whole class's
%   by shrinkage_weights(w) and shrinkage_floors(j) added, each query left out of its own class's
%   moments. With local_priors true, local_correct and local_shrunk_correct count the same with
%   each query's class priors taken from its neighbourhood (LOCAL_PRIOR_TABLES, at each count),
%   from the scores of the same call, a chunk of queries at a time to bound their memory; else
%   they are empty. Arguments are taken as checked by LOCAL_GAUSSIAN_FIT. It is a function of its own, on the
%   path rather than in private/, because worker processes and cluster servers call it by name.
%
%   See also LOCAL_GAUSSIAN_FIT, CLASSIFY_QUERY_BATCH, CLASSGRIDSCORES.

function [correct, shrunk_correct, local_correct, local_shrunk_correct] = leave_one_out_counts( ...
    X_ref, class_codes, X_query, self_index, neighbour_counts, variance_floors, list_length, priors, ...
    shrinkage_weights, shrinkage_floors, local_priors, threads)
  num_classes = numel(priors);
  IX = ClassNeighbors(X_ref, class_codes, X_query, max(neighbour_counts), (1:num_classes).', ...
                      list_length, self_index, threads);
  truth = class_codes(self_index);
  plain_size = [numel(neighbour_counts), numel(variance_floors)];
  shrunk_size = [numel(neighbour_counts), numel(shrinkage_weights), numel(shrinkage_floors)];
  right = @(winners, rows) reshape(sum(winners == truth(rows).', 1), 1, []);
  if ~local_priors
    % The winners alone: score tables as large as the lists would be written unread.
    [winners, ~, shrunk_winners] = ClassGridScores(X_ref, class_codes, X_query, IX, neighbour_counts, ...
                                                   variance_floors, priors, threads, shrinkage_weights, ...
                                                   shrinkage_floors, truth, 0);
    correct = reshape(right(winners, 1:numel(truth)), plain_size);
    shrunk_correct = reshape(right(shrunk_winners, 1:numel(truth)), shrunk_size);
    local_correct = zeros(0, numel(variance_floors));
    local_shrunk_correct = zeros([0, shrunk_size(2:3)]);
    return;
  end
  % The scores come to the host too, for the local priors: a chunk of queries at a time.
  [correct, local_correct] = deal(zeros(plain_size));
  [shrunk_correct, local_shrunk_correct] = deal(zeros(shrunk_size));
  listed = min(list_length, size(X_ref, 2) - 1);
  for first = 1:1000:numel(self_index)
    chunk = first:min(first + 999, numel(self_index));
    [winners, scores, shrunk_winners, shrunk_scores] = ClassGridScores(X_ref, class_codes, ...
        X_query(:, chunk), IX(:, chunk), neighbour_counts, variance_floors, priors, threads, ...
        shrinkage_weights, shrinkage_floors, truth(chunk));
    correct = correct + reshape(right(winners, chunk), plain_size);
    shrunk_correct = shrunk_correct + reshape(right(shrunk_winners, chunk), shrunk_size);
    % One neighbourhood term per count serves both grids' tables.
    term = local_prior_term(IX(:, chunk), class_codes, neighbour_counts, listed, priors);
    local_correct = local_correct + reshape(local_prior_counts(scores, term, truth(chunk)), plain_size);
    local_shrunk_correct = local_shrunk_correct + ...
        reshape(local_prior_counts(shrunk_scores, term, truth(chunk)), shrunk_size);
  end
end

function counts = local_prior_counts(scores, term, truth)
  % Right labels per score table (columns of the classes each, the count varying fastest), each
  % table's scores with the priors of its count's neighbourhood.
  scores = local_prior_tables(scores, term);
  winners = lowest_class(reshape(scores, size(scores, 1), size(term, 2), []));
  counts = reshape(sum(winners == truth(:), 1), 1, []);
end

%!function correct = chain_counts (X, codes, self, counts, floors, list_length, priors)
%!  % The reference: ClassMoments per count and ClassScore per count and floor on the same lists.
%!  C = numel (priors);
%!  IX = ClassNeighbors (X, codes, X(:, self), max (counts), (1:C).', list_length, self, 1);
%!  correct = zeros (numel (counts), numel (floors));
%!  for i = 1:numel (counts)
%!    [m, v] = ClassMoments (X, codes, IX, counts(i), (1:C).');
%!    for j = 1:numel (floors)
%!      w = v;
%!      if (floors(j) > 0)
%!        w = v + floors(j);
%!      endif
%!      [lowest, winner] = min (ClassScore (X(:, self), m, w, priors, C), [], 2);
%!      winner(~isfinite (lowest)) = 0;
%!      correct(i, j) = sum (winner == codes(self).');
%!    endfor
%!  endfor
%!endfunction

%!test
%! % The whole table of correct counts is the chain's, for every thread count: 26 classes, one
%! % class, an empty class, counts above the class sizes, a short list, NaN and infinite scores,
%! % a zero prior.
%! rand ("seed", 4); randn ("seed", 4);
%! X = randn (3, 260); codes = 1 + mod (0:259, 26);
%! problems = {{X, codes, 1:260, [1 2 3 5 7 10 15 20], [0 0.001 0.1 1], 259, rand(1, 26)};
%!             {X(:, 1:20), ones(1, 20), [3 1 7], [2 19 30], [0 1], 19, 1};
%!             {X(:, 1:30), 1 + mod(0:29, 2), 1:30, [1 3 16 40], [0 0.5], 29, [0.3 0.3 0.4]};
%!             {X(:, 1:30), 1 + mod(0:29, 3), 1:30, [2 5], [0 0.5], 4, [0.3 0.3 0.4]};
%!             {[X(:, 1:9) 1e200 * X(:, 10:12)], [1 1 1 2 2 2 1 2 1 1 2 2], 1:12, [2 3], [0 1], 11, ...
%!              [0.5 0.5]};
%!             {[X(:, 1:9) 1e200 * X(:, 10:12)], [1 1 1 2 2 2 1 2 1 1 2 2], 1:12, [2 3], [0 1], 11, ...
%!              [0 1]}};
%! for k = 1:numel (problems)
%!   [X_k, codes_k, self_k, counts_k, floors_k, length_k, priors_k] = problems{k}{:};
%!   expected = chain_counts (X_k, codes_k, self_k, counts_k, floors_k, length_k, priors_k);
%!   % With the local priors the plain counts come from the chunks' scores: the same.
%!   for threads = [1 4]
%!     for local = [false true]
%!       [correct, shrunk_correct, local_correct] = leave_one_out_counts (X_k, codes_k, X_k(:, self_k), ...
%!           self_k, counts_k, floors_k, length_k, priors_k, [], [0.01 1], local, threads);
%!       assert (isequal (correct, expected) && isequal (size (shrunk_correct), [numel(counts_k) 0 2]));
%!       assert (isequal (size (local_correct), [local * numel(counts_k), numel(floors_k)]));
%!     endfor
%!   endfor
%! endfor

%!test
%! % Over a thousand queries the scores come in chunks: the counts are the whole batch's, those
%! % with local priors the sums of the chunks' counted apart.
%! rand ("seed", 9); randn ("seed", 9);
%! X = randn (2, 1100); codes = 1 + (X(1, :) + 0.5 * randn (1, 1100) > 0);
%! args = {[1 4], [0 0.1], 1099, [0.5 0.5], 3, 0.1};
%! [plain, shrunk] = leave_one_out_counts (X, codes, X, 1:1100, args{:}, false, 2);
%! [c, s, l, ls] = leave_one_out_counts (X, codes, X, 1:1100, args{:}, true, 2);
%! [~, ~, l1, ls1] = leave_one_out_counts (X, codes, X(:, 1:600), 1:600, args{:}, true, 2);
%! [~, ~, l2, ls2] = leave_one_out_counts (X, codes, X(:, 601:end), 601:1100, args{:}, true, 2);
%! assert (isequal (c, plain) && isequal (s, shrunk) && isequal (l, l1 + l2) && isequal (ls, ls1 + ls2));
