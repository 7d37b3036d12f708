%NEAREST_NEIGHBOUR_LISTS Reference samples of every query, nearest first.
%   IX = nearest_neighbour_lists(X_ref, X_query, list_length)
%   IX = nearest_neighbour_lists(X_ref, X_query, list_length, self_index)
%
%   Column i of IX holds the 1-based column numbers of the list_length reference samples nearest
%   to query i by Euclidean distance, nearest first: the neighbour index matrix that ClassMoments
%   reads.
%
%   X_ref       F x N reference features, one column per sample, finite.
%   X_query     F x Q query features, finite.
%   list_length entries per list, 0 to N (N - 1 with self_index).
%   self_index  optional, one reference column number per query: query i is reference sample
%               self_index(i) and is left out of its own list (leave-one-out). Another sample at
%               distance zero stays listed.
%
%   Lists are ordered by the squared distance, summed feature by feature in a fixed order, so each
%   query's list depends on that query alone and never on how the queries are batched. Equal
%   distances keep the lower column number first. ClassNeighbors finds them (a bounded selection
%   per query, no table of all distances); for classification it lists only what ClassMoments
%   takes, which is what LOCAL_GAUSSIAN_CLASSIFY uses.
%
%   See also LOCAL_GAUSSIAN_CLASSIFY, CLASSNEIGHBORS, CLASSMOMENTS.

function IX = nearest_neighbour_lists(X_ref, X_query, list_length, self_index)
  if nargin < 4
    self_index = [];
  end
  % One class holding every sample: its list_length nearest are the first list_length of the
  % full list. At least one neighbour must be asked for; a list of 0 rows has none anyway.
  num_ref = size(X_ref, 2);
  list_length = double(list_length);
  IX = ClassNeighbors(double(X_ref), ones(1, num_ref), double(X_query), max(1, list_length), 1, ...
                      list_length, double(self_index));
end
