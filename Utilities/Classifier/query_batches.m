%QUERY_BATCHES Cuts the queries into batches of a given or a default size.
%   [query_batches, self_batches] = query_batches(X_query, leave_one_out, batch_size, list_rows, ...
%                                                 num_classes, num_workers)
%
%   query_batches{b} holds the columns of X_query of batch b, in order; with leave_one_out,
%   self_batches{b} holds their column numbers (the queries are the reference samples), otherwise
%   it is empty. batch_size [] picks the default: batches of about 64 MiB of what a batch holds per
%   query (its features, a neighbour list of list_rows entries, moment tables and scores for
%   num_classes classes), and no fewer batches than num_workers when there are that many queries.
%
%   See also RUN_QUERY_BATCHES, LOCAL_GAUSSIAN_CLASSIFY.

function [query_batches, self_batches] = query_batches(X_query, leave_one_out, batch_size, list_rows, ...
                                                       num_classes, num_workers)
  [num_features, num_query] = size(X_query);
  if isempty(batch_size)
    bytes_per_query = 8 * (num_features + list_rows + 2 * num_features * num_classes + 2 * num_classes);
    batch_size = max(1, floor(64 * 2^20 / bytes_per_query));
    if num_workers > 1
      batch_size = min(batch_size, ceil(num_query / num_workers));
    end
  end
  starts = 1:batch_size:num_query;
  stops = min(starts + batch_size - 1, num_query);
  num_batches = numel(starts);
  query_batches = cell(num_batches, 1);
  self_batches = cell(num_batches, 1);
  for b = 1:num_batches
    query_batches{b} = X_query(:, starts(b):stops(b));
    if leave_one_out
      self_batches{b} = starts(b):stops(b);
    end
  end
end
