function IX = full_sorted_lists(X_ref, X_query, list_length, self_index)
  % The neighbour lists as local_gaussian_classify built them before ClassNeighbors: every
  % distance formed in host code and every column sorted. The tests hold the short lists to it.
  num_ref = size(X_ref, 2);
  num_query = size(X_query, 2);
  num_features = size(X_ref, 1);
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
  % sort is stable, so ties stay in column order.
  [~, order] = sort(distances, 1);
  if nargin >= 4 && ~isempty(self_index)
    keep = bsxfun(@ne, order, reshape(self_index, 1, num_query));
    order = reshape(order(keep), num_ref - 1, num_query);
  end
  IX = order(1:list_length, :);
end
