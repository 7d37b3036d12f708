function [winners, scores] = shrinkage_chain(X, codes, X_query, self, IX, counts, priors, weights, floors)
  % The shrinkage grid the host-side way: ClassMoments per count, the whole-class moments (the
  % query left out of its own class with self), the listed neighbours, the shrunk moments per
  % weight, then the floor, ClassScore and the winner rule per floor. Laid out as ClassGridScores'
  % shrunk_winners and shrunk_scores: triple (i, w, j) at i + K*(w - 1 + W*(j - 1)).
  num_classes = numel(priors);
  num_queries = size(X_query, 2);
  [class_means, class_vars] = whole_class_moments(X, codes, num_classes, num_queries, self);
  listed = listed_neighbour_counts(IX, codes, num_classes, max(counts));
  [K, W, S] = deal(numel(counts), numel(weights), numel(floors));
  winners = zeros(num_queries, K * W * S);
  scores = zeros(num_queries, num_classes * K * W * S);
  for i = 1:K
    [means, vars] = ClassMoments(X, codes, IX, counts(i), (1:num_classes).');
    for w = 1:W
      [shrunk_means, shrunk_vars] = shrunk_moments(means, vars, min(listed, counts(i)), class_means, ...
                                                   class_vars, weights(w));
      for j = 1:S
        t = i + K * (w - 1 + W * (j - 1));
        [winners(:, t), scores(:, (1:num_classes) + num_classes * (t - 1))] = ...
            class_winners(X_query, shrunk_means, shrunk_vars, priors, floors(j));
      end
    end
  end
end
