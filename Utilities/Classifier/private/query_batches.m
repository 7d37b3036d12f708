%QUERY_BATCHES Cuts the queries into batches of a given or a default size.
%   [query_batches, self_batches] = query_batches(X_query, leave_one_out, batch_size, list_rows, ...
%                                                 num_classes, num_workers, num_ref)
%
%   query_batches{b} holds the columns of X_query of batch b, in order; with leave_one_out,
%   self_batches{b} holds their column numbers (the queries are the reference samples), otherwise
%   it is empty. batch_size [] picks the default: batches of at most about 64 MiB of what a batch
%   holds per query (its features, a neighbour list of list_rows entries, moment tables and scores
%   for num_classes classes) and of at most 2^35 terms of the search through num_ref reference
%   samples (F + 4 per query and reference sample, F features: measured, 0.17 ns each on one
%   core of a 15-CPU AMD EPYC, so about 6 s per batch), and no fewer batches than num_workers
%   when there are that many queries. The search bound keeps a batch short whatever the data, so
%   that progress shows and work spreads over processes and servers in steps of seconds; it
%   leaves a batch long enough that the search's fixed cost per call (measured: 16 queries' worth
%   against 700,000 x 50 references) stays near 2%.
%
%   See also RUN_QUERY_BATCHES, LOCAL_GAUSSIAN_CLASSIFY.

function [query_batches, self_batches] = query_batches(X_query, leave_one_out, batch_size, list_rows, ...
                                                       num_classes, num_workers, num_ref)
  [num_features, num_query] = size(X_query);
  if isempty(batch_size)
    bytes_per_query = 8 * (num_features + list_rows + 2 * num_features * num_classes + 2 * num_classes);
    search_per_query = num_ref * (num_features + 4);
    batch_size = max(1, floor(min(64 * 2^20 / bytes_per_query, 2^35 / search_per_query)));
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

%!test
%! % features, queries, reference samples, list rows, classes, workers, batch size given, the
%! % batch size expected
%! cases = {
%!   50, 21000, 700000, 20, 2, 1, [],  908     % the search bound: 2^35 / (700000 * 54)
%!   50,    10,    1e9, 20, 2, 1, [],  1       % one query's search is past the bound
%!    4,   150,    150, 30, 3, 1, [],  150     % the memory bound, 131072, is past the queries
%!  200, 20000,    100, 99, 9, 1, [],  2141    % the memory bound: 64 MiB / (8 * 3917)
%!    4,  1000,   1000, 30, 3, 4, [],  250     % no fewer batches than workers
%!   50, 21000, 700000, 20, 2, 1, 5000, 5000   % a given size stands
%! };
%! for c = 1:rows (cases)
%!   [num_features, num_query, num_ref, list_rows, num_classes, num_workers, given, expected] = cases{c, :};
%!   X = reshape (1:num_features * num_query, num_features, num_query);
%!   for leave_one_out = [false true]
%!     [batches, self] = query_batches (X, leave_one_out, given, list_rows, num_classes, num_workers, num_ref);
%!     sizes = cellfun (@columns, batches);
%!     assert (all (sizes(1:end - 1) == expected) && sizes(end) <= expected, "case %d", c);
%!     assert (isequal ([batches{:}], X), "case %d", c);
%!     if (leave_one_out)
%!       assert (isequal ([self{:}], 1:num_query), "case %d", c);
%!     else
%!       assert (all (cellfun (@isempty, self)), "case %d", c);
%!     endif
%!   endfor
%! endfor
