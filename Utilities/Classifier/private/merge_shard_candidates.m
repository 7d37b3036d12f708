%MERGE_SHARD_CANDIDATES A batch's neighbour lists over the whole reference set from its parts'
%   candidates, as CLASSNEIGHBORS lists them.
%   IX = merge_shard_candidates(candidates, distances, class_codes, num_classes, num_neighbors, ...
%                               list_length, list_rows)
%
%   candidates, distances  one cell per part, in the order of the reference set's columns: what
%                  SHARD_CANDIDATES gave for that part (R_s x Q columns of the whole set and their
%                  distances).
%   class_codes    the class 1 .. num_classes of every reference column.
%   num_neighbors, list_length  as CLASSNEIGHBORS takes them over the whole set (list_length the
%                  entries of the full list that count: all the samples a query can list, or fewer).
%   IX             list_rows x Q, list_rows = min(list_length, num_classes * num_neighbors): the
%                  whole set's CLASSNEIGHBORS lists, with the same padding rows.
%
%   Within a part the candidates come by distance, equal distances by column, and the parts' columns
%   follow each other, so a stable sort of all the parts' candidates by distance alone puts them in
%   the full list's order (equal distances by column); every class then keeps its first
%   num_neighbors within the first list_length. A part's padding rows repeat its farthest entry of
%   a class that has all num_neighbors there, so they sort after it, past that class's
%   num_neighbors over the whole set, and drop out too. Rows left over repeat the farthest entry of
%   a class that has all num_neighbors, as CLASSNEIGHBORS pads. Per query this costs the
%   candidates alone, not a search.
%
%   See also SHARD_CANDIDATES, RUN_SHARDED_BATCHES, CLASSNEIGHBORS.

function IX = merge_shard_candidates(candidates, distances, class_codes, num_classes, num_neighbors, ...
                                     list_length, list_rows)
  num_queries = size(candidates{1}, 2);
  column = vertcat(candidates{:}, zeros(0, num_queries));
  [~, order] = sort(vertcat(distances{:}, zeros(0, num_queries)), 1);  % stable
  num_rows = size(column, 1);
  offsets = num_rows * (0:num_queries - 1);
  column = column(order + offsets);
  % Ranks within each class in list order, over the first list_length entries alone.
  code = zeros(num_rows, num_queries);
  code(:) = class_codes(column(:));
  code((1:num_rows).' > list_length, :) = num_classes + 1;
  [by_class, within] = sort(code, 1);  % stable: each class's entries in list order
  place = repmat((1:num_rows).', 1, num_queries);
  starts = [true(1, num_queries); diff(by_class, 1, 1) ~= 0];
  rank = zeros(num_rows, num_queries);
  rank(within + offsets) = place - cummax(starts .* place, 1) + 1;
  keep = rank <= num_neighbors & code <= num_classes;
  % The kept entries in list order, then the padding: the last entry to fill its class.
  [~, kept_first] = sort(~keep, 1);
  IX = column(kept_first(1:list_rows, :) + offsets);
  counts = sum(keep, 1);
  short = find(counts < list_rows);
  if ~isempty(short)
    [~, last_full] = max(flipud(keep(:, short) & rank(:, short) == num_neighbors), [], 1);
    filler = column(num_rows + 1 - last_full + offsets(short));
    for q = 1:numel(short)
      IX(counts(short(q)) + 1:end, short(q)) = filler(q);
    end
  end
end

%!test
%! % The merged lists are the whole set's, padding rows too, over one to four parts of unequal
%! % sizes: full lists and list lengths, with and without the queries' own columns, for 1, 2 and 5
%! % neighbours; columns repeated far apart (ties across parts), a class smaller than the
%! % neighbour count (padding rows), distances too large for a double (Inf, ordered by column).
%! X = round (3 * sin ((1:3)' * (1:40) + (1:3)'));
%! X(:, 31:36) = X(:, 2:7);
%! X(:, [12 27]) = 1e200;
%! codes = 1 + mod (0:39, 3);
%! codes([9 33]) = 4;
%! Q = [round(3 * cos ((1:3)' * (1:9))), -1e200 * ones(3, 1)];
%! splits = {[0 40], [0 20 40], [0 7 25 40], [0 3 16 17 40]};
%! for k = [1 2 5]
%!   for self = {[], 17:23}
%!     queries = Q;
%!     if (! isempty (self{1}))
%!       queries = X(:, self{1});
%!     endif
%!     available = 40 - ! isempty (self{1});
%!     for lengths = {{available, []}, {4, 4}, {13, 13}}
%!       [list_length, part_length] = lengths{1}{:};
%!       whole = ClassNeighbors (X, codes, queries, k, (1:4).', list_length, self{1}, 1);
%!       for e = 1:numel (splits)
%!         edges = splits{e};
%!         if (! isempty (self{1}))
%!           edges = edges(edges < 17 | edges > 22);  % the queries' own columns in one part
%!         endif
%!         [candidates, distances] = deal (cell (1, numel (edges) - 1));
%!         for p = 1:numel (edges) - 1
%!           part = edges(p) + 1:edges(p + 1);
%!           [candidates{p}, distances{p}] = shard_candidates (X(:, part), codes(part), part(1), ...
%!                                                             queries, self{1}, k, 4, part_length, 2);
%!         endfor
%!         IX = merge_shard_candidates (candidates, distances, codes, 4, k, list_length, rows (whole));
%!         assert (isequal (IX, whole), 'k %d, own columns %d, list length %d, parts %d', ...
%!                 k, ! isempty (self{1}), list_length, numel (edges) - 1);
%!       endfor
%!     endfor
%!   endfor
%! endfor
