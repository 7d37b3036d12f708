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
%   Features of any numeric type are taken as doubles, so integer data cannot saturate. Features
%   that are not real full matrices, a query with another feature count than the references, a
%   list_length beyond the references and a self_index that is not one reference column per query
%   end the call with an identifier nearest_neighbour_lists:*.
%
%   Lists are ordered by the squared distance, summed feature by feature in a fixed order, so each
%   query's list depends on that query alone and never on how the queries are batched. Equal
%   distances keep the lower column number first.
%
%   See also LOCAL_GAUSSIAN_CLASSIFY, CLASSMOMENTS.

function IX = nearest_neighbour_lists(X_ref, X_query, list_length, self_index)
  X_ref = checked_features(X_ref, 'X_ref');
  X_query = checked_features(X_query, 'X_query');
  num_ref = size(X_ref, 2);
  num_query = size(X_query, 2);
  num_features = size(X_ref, 1);
  if size(X_query, 1) ~= num_features
    error('nearest_neighbour_lists:featureMismatch', 'X_ref has %d features (rows) but X_query has %d.', ...
          num_features, size(X_query, 1));
  end
  leave_self_out = nargin >= 4 && ~isempty(self_index);
  if leave_self_out && ~(isnumeric(self_index) && isreal(self_index) && numel(self_index) == num_query && ...
                         all(self_index(:) >= 1 & self_index(:) <= num_ref & self_index(:) == fix(self_index(:))))
    error('nearest_neighbour_lists:badSelfIndex', ...
          'self_index must hold one reference column number (1 to %d) for each of the %d queries.', ...
          num_ref, num_query);
  end
  available = num_ref - leave_self_out;
  if ~(isnumeric(list_length) && isreal(list_length) && isscalar(list_length) && list_length >= 0 && ...
       list_length <= available && list_length == fix(list_length))
    error('nearest_neighbour_lists:badListLength', ...
          'list_length must be an integer from 0 to %d, the reference samples a list can hold.', available);
  end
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
  if leave_self_out
    % Exactly one entry per column is the query itself; dropping it keeps the column order.
    keep = bsxfun(@ne, order, reshape(self_index, 1, num_query));
    order = reshape(order(keep), num_ref - 1, num_query);
  end
  IX = order(1:list_length, :);
end

function X = checked_features(X, name)
  if ~(isnumeric(X) && isreal(X) && ~issparse(X) && ndims(X) == 2)
    error('nearest_neighbour_lists:badFeatures', '%s must be a real, full matrix of numbers.', name);
  end
  X = double(X);
end
