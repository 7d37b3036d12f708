%CLASSIFY_QUERY_BATCH One batch of LOCAL_GAUSSIAN_CLASSIFY: lists, moments, scores, winners.
%   [winner, scores] = classify_query_batch(X_ref, class_codes, X_query, self_index, ...
%                                           num_neighbors, list_length, priors, variance_floor, ...
%                                           num_threads)
%
%   class_codes gives every reference sample's class as its position 1 .. C in the class order,
%   priors one prior per class in that order; self_index is empty, or the reference column of every
%   query for leave-one-out. winner(i) is the position of query i's lowest score, the first on
%   ties, 0 when all its scores are NaN (CLASS_WINNERS). Arguments are taken as checked by
%   LOCAL_GAUSSIAN_CLASSIFY; this is a separate function so that worker processes can call it.
%
%   The lists are ClassNeighbors': of each query's first list_length references by distance, the
%   num_neighbors nearest of every class, which is all that ClassMoments takes from them, found on
%   num_threads threads.
%
%   See also LOCAL_GAUSSIAN_CLASSIFY, CLASSNEIGHBORS, CLASS_WINNERS.

function [winner, scores] = classify_query_batch(X_ref, class_codes, X_query, self_index, ...
                                                 num_neighbors, list_length, priors, variance_floor, ...
                                                 num_threads)
  num_classes = numel(priors);
  IX = ClassNeighbors(X_ref, class_codes, X_query, num_neighbors, (1:num_classes).', list_length, ...
                      self_index, num_threads);
  [means, vars] = ClassMoments(X_ref, class_codes, IX, num_neighbors, (1:num_classes).');
  [winner, scores] = class_winners(X_query, means, vars, priors, variance_floor);
end
