%CLASSIFY_QUERY_BATCH One batch of LOCAL_GAUSSIAN_CLASSIFY: lists, moments, scores, winners.
%   [winner, scores] = classify_query_batch(X_ref, class_codes, X_query, self_index, ...
%                                           num_neighbors, list_length, priors, variance_floor, ...
%                                           shrinkage, num_threads)
%
%   class_codes gives every reference sample's class as its position 1 .. C in the class order,
%   priors one prior per class in that order; self_index is empty, or the reference column of every
%   query for leave-one-out. winner(i) is the position of query i's lowest score, the first on
%   ties, 0 when its lowest score is not finite (CLASS_WINNERS). Arguments are taken as checked by
%   LOCAL_GAUSSIAN_CLASSIFY; this is a separate function so that worker processes can call it.
%
%   The lists are ClassNeighbors': of each query's first list_length references by distance, the
%   num_neighbors nearest of every class, which is all that ClassMoments takes from them, found on
%   num_threads threads. A shrinkage above 0 draws the local moments toward the whole class's
%   (SHRUNK_MOMENTS) before the floor is added; 0 leaves them as ClassMoments gives them.
%
%   See also LOCAL_GAUSSIAN_CLASSIFY, CLASSNEIGHBORS, CLASS_WINNERS, SHRUNK_MOMENTS.

function [winner, scores] = classify_query_batch(X_ref, class_codes, X_query, self_index, ...
                                                 num_neighbors, list_length, priors, variance_floor, ...
                                                 shrinkage, num_threads)
  num_classes = numel(priors);
  IX = ClassNeighbors(X_ref, class_codes, X_query, num_neighbors, (1:num_classes).', list_length, ...
                      self_index, num_threads);
  [means, vars] = ClassMoments(X_ref, class_codes, IX, num_neighbors, (1:num_classes).');
  if shrinkage > 0
    [class_means, class_vars] = whole_class_moments(X_ref, class_codes, num_classes, size(X_query, 2), ...
                                                    self_index);
    counts = listed_neighbour_counts(IX, class_codes, num_classes, num_neighbors);
    [means, vars] = shrunk_moments(means, vars, counts, class_means, class_vars, shrinkage);
  end
  [winner, scores] = class_winners(X_query, means, vars, priors, variance_floor);
end
