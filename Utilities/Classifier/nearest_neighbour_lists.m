%NEAREST_NEIGHBOUR_LISTS Reference samples of every query, nearest first.
%   IX = nearest_neighbour_lists(X_ref, X_query, list_length)
%   IX = nearest_neighbour_lists(X_ref, X_query, list_length, self_index)
%
%   Column i of IX holds the 1-based column numbers of the list_length reference samples nearest
%   to query i by Euclidean distance, nearest first: the neighbour index matrix that ClassMoments
%   reads.
%
%   X_ref       F x N reference features, one column per sample.
%   X_query     F x Q query features.
%   list_length entries per list, 0 to N (N - 1 with self_index).
%   self_index  optional, one reference column number per query: query i is reference sample
%               self_index(i) and is left out of its own list (leave-one-out). Another sample at
%               distance zero stays listed.
%
%   Lists are ordered by the squared distance, summed feature by feature in a fixed order, so each
%   query's list depends on that query alone and never on how the queries are batched. Equal
%   distances keep the lower column number first.
%
%   See also LOCAL_GAUSSIAN_CLASSIFY, CLASSMOMENTS.

function IX = nearest_neighbour_lists(X_ref, X_query, list_length, self_index)
  num_ref = size(X_ref, 2);
  num_query = size(X_query, 2);
  num_features = size(X_ref, 1);
  % One query at a time keeps the working set at the size of X_ref, which is several times faster
  % than sweeping a distance table of the whole batch once per feature.
  ref_rows = X_ref.';
  distances = zeros(num_ref, num_query);
  for i = 1:num_query
    difference = bsxfun(@minus, ref_rows, X_query(:, i).');
    squares = difference .* difference;
    distance = zeros(num_ref, 1);
    for k = 1:num_features
      distance = distance + squares(:, k);
    end
    distances(:, i) = distance;
  end
  % sort is stable in both hosts, so ties stay in column order.
  [~, order] = sort(distances, 1);
  if nargin >= 4 && ~isempty(self_index)
    % Exactly one entry per column is the query itself; dropping it keeps the column order.
    keep = bsxfun(@ne, order, reshape(self_index, 1, num_query));
    order = reshape(order(keep), num_ref - 1, num_query);
  end
  IX = order(1:list_length, :);
end
