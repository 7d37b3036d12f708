%LEAVE_ONE_OUT_COUNTS One batch of LOCAL_GAUSSIAN_FIT: correct leave-one-out labels over the grids.
%   [correct, shrunk_correct] = leave_one_out_counts(X_ref, class_codes, X_query, self_index, ...
%       neighbour_counts, variance_floors, list_length, priors, shrinkage_weights, shrinkage_floors, ...
%       num_threads)
%
%   The queries are the reference samples self_index (X_query their columns of X_ref), each
%   classified from a list that leaves it out. correct(i, j) is the number of them whose lowest
%   score, with neighbour_counts(i) neighbours per class and variance_floors(j) added to the local
%   variances, is their own class: the labels of CLASSIFY_QUERY_BATCH with those settings, counted.
%   The lists are made once, at the largest count: each class's first entries in them are the
%   ones a smaller count takes, and found on num_threads threads. ClassMoments runs once per count
%   and ClassScore once per count and floor. shrunk_correct(i, w, j) counts the same with the local
%   moments drawn toward the whole class's by shrinkage_weights(w) (SHRUNK_MOMENTS) and
%   shrinkage_floors(j) added: the moment tables of each count serve every weight, so a weight
%   costs one pass over them and a score pass per floor. Arguments are taken as checked by
%   LOCAL_GAUSSIAN_FIT; this is a separate function so that worker processes can call it.
%
%   See also LOCAL_GAUSSIAN_FIT, CLASSIFY_QUERY_BATCH, CLASS_WINNERS.

function [correct, shrunk_correct] = leave_one_out_counts(X_ref, class_codes, X_query, self_index, ...
    neighbour_counts, variance_floors, list_length, priors, shrinkage_weights, shrinkage_floors, ...
    num_threads)
  num_classes = numel(priors);
  IX = ClassNeighbors(X_ref, class_codes, X_query, max(neighbour_counts), (1:num_classes).', ...
                      list_length, self_index, num_threads);
  truth = class_codes(self_index).';
  correct = zeros(numel(neighbour_counts), numel(variance_floors));
  shrunk_correct = zeros(numel(neighbour_counts), numel(shrinkage_weights), numel(shrinkage_floors));
  if ~isempty(shrunk_correct)
    [class_means, class_vars] = whole_class_moments(X_ref, class_codes, num_classes, size(X_query, 2), ...
                                                    self_index);
    listed = listed_neighbour_counts(IX, class_codes, num_classes, max(neighbour_counts));
  end
  for i = 1:numel(neighbour_counts)
    [means, vars] = ClassMoments(X_ref, class_codes, IX, neighbour_counts(i), (1:num_classes).');
    for j = 1:numel(variance_floors)
      winner = class_winners(X_query, means, vars, priors, variance_floors(j));
      correct(i, j) = sum(winner == truth);
    end
    for w = 1:size(shrunk_correct, 2)
      [shrunk_means, shrunk_vars] = shrunk_moments(means, vars, min(listed, neighbour_counts(i)), ...
                                                   class_means, class_vars, shrinkage_weights(w));
      for j = 1:numel(shrinkage_floors)
        winner = class_winners(X_query, shrunk_means, shrunk_vars, priors, shrinkage_floors(j));
        shrunk_correct(i, w, j) = sum(winner == truth);
      end
    end
  end
end
