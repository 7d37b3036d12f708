%SHARD_CANDIDATES One part of the reference set's neighbour candidates for a batch of queries.
%   [candidates, distances] = shard_candidates(X_part, codes_part, first, X_query, self_index, ...
%                                              num_neighbors, num_classes, list_length, threads)
%
%   X_part, codes_part  a contiguous part of the reference set, columns first, first + 1, ... of
%                  it, and their classes 1 .. num_classes.
%   self_index     empty, or the reference column (of the whole set) of every query for
%                  leave-one-out; the queries' own columns are all in this part or all outside it.
%   list_length    [] for the full lists, or the entries of every query's list that count.
%   candidates     R x Q reference columns of the whole set: for the full lists, per query the
%                  num_neighbors nearest of every class in this part (CLASSNEIGHBORS, with its
%                  padding rows); with a list length, per query the first list_length entries of
%                  this part's own full list, of any class. Either way the union over the parts
%                  holds every entry of the query's list over the whole set (a part's nearer
%                  entries are no fewer than the whole set's, class by class and in all), so that
%                  MERGE_SHARD_CANDIDATES gives that list from the parts' candidates alone.
%   distances      R x Q: each candidate's squared distance to its query, summed as CLASSNEIGHBORS
%                  sums it (feature by feature in feature order from zero, each difference squared
%                  by one product), so that the same bits order the lists here and there.
%
%   It is a function of its own, on the path rather than in private/, because cluster servers
%   call it by name.
%
%   See also LOCAL_GAUSSIAN_CLASSIFY, CLASSNEIGHBORS, MERGE_SHARD_CANDIDATES, CLASSIFY_QUERY_BATCH.

function [candidates, distances] = shard_candidates(X_part, codes_part, first, X_query, self_index, ...
                                                    num_neighbors, num_classes, list_length, threads)
  num_part = size(X_part, 2);
  own = self_index - (first - 1);
  inside = own >= 1 & own <= num_part;
  if ~any(inside)
    own = [];
  elseif ~all(inside)
    error('shard_candidates:splitBatch', 'A batch''s own columns lie in more than one part.');
  end
  available = num_part - ~isempty(own);
  if available < 1
    candidates = zeros(0, size(X_query, 2));
    distances = candidates;
    return;
  end
  if isempty(list_length)
    IX = ClassNeighbors(X_part, codes_part, X_query, num_neighbors, (1:num_classes).', Inf, own, threads);
  else
    % The first entries of the part's full list are its nearest of one class holding them all.
    depth = min(list_length, available);
    IX = ClassNeighbors(X_part, ones(1, num_part), X_query, depth, 1, depth, own, threads);
  end
  distances = candidate_distances(X_part, IX, X_query);
  candidates = IX + (first - 1);
end

% A few queries at a time, so that the differences (about 2 MB in all) stay small beside a batch.
function distances = candidate_distances(X_part, IX, X_query)
  [num_rows, num_queries] = size(IX);
  distances = zeros(num_rows, num_queries);
  block = max(1, floor(2^16 / (num_rows * size(X_part, 1))));
  for first = 1:block:num_queries
    columns = first:min(first + block - 1, num_queries);
    near = IX(:, columns);
    gaps = X_part(:, near(:)) - repelem(X_query(:, columns), 1, num_rows);
    distances(:, columns) = reshape(sum(gaps .* gaps, 1), num_rows, numel(columns));
  end
end

%!test
%! % Over two parts, the union of a query's candidates holds its list over the whole set, which a
%! % search of that union alone gives: for the full lists and a list length, with and without the
%! % queries' own columns.
%! X = round (3 * sin ((1:2)' * (1:30))); codes = 1 + mod (0:29, 3); Q = round (3 * cos ((1:2)' * (1:6)));
%! parts = {1:13, 14:30};
%! for lengths = {{Inf, []}, {5, 5}}
%!   [whole_length, part_length] = lengths{1}{:};
%!   for self = {[], 14:19}
%!     queries = Q;
%!     if (! isempty (self{1}))
%!       queries = X(:, self{1});
%!     endif
%!     whole = ClassNeighbors (X, codes, queries, 2, (1:3).', whole_length, self{1}, 1);
%!     union = [];
%!     for p = 1:2
%!       union = [union; shard_candidates(X(:, parts{p}), codes(parts{p}), parts{p}(1), queries, ...
%!                                        self{1}, 2, 3, part_length, 2)];
%!     endfor
%!     for q = 1:columns (queries)
%!       % Searched again, the union of query q's candidates (with its own column) gives its list.
%!       own = self{1}(q:min (q, end));
%!       pool = unique ([union(:, q); own(:)]).';
%!       [~, own] = ismember (own, pool);
%!       again = ClassNeighbors (X(:, pool), codes(pool), queries(:, q), 2, (1:3).', whole_length, own, 1);
%!       assert (pool(again(:)), whole(:, q).');
%!     endfor
%!   endfor
%! endfor

%!test
%! % The distances are the plain sums, feature by feature from zero, to the bit, on features whose
%! % sums round otherwise in another order (which some of them do, summed backwards).
%! X = 1e3 * sin ((1:37)' * (1:60)) + cos (0.5 * (1:37)'); codes = 1 + mod (0:59, 2);
%! Q = 1e3 * cos ((1:37)' * (1:4));
%! [IX, D] = shard_candidates (X(:, 21:60), codes(21:60), 21, Q, [], 3, 2, [], 1);
%! [plain, backwards] = deal (zeros (size (D)));
%! for e = 1:numel (IX)
%!   gaps = X(:, IX(e)) - Q(:, ceil (e / rows (IX)));
%!   for f = 1:37
%!     plain(e) = plain(e) + gaps(f) * gaps(f);
%!     backwards(e) = backwards(e) + gaps(38 - f) * gaps(38 - f);
%!   endfor
%! endfor
%! assert (isequal (D, plain) && ! isequal (D, backwards));

%!error id=shard_candidates:splitBatch shard_candidates (zeros (1, 4), [1 1 2 2], 1, zeros (1, 2), [4 5], 1, 2, [], 1)
