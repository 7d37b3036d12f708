%LISTED_NEIGHBOUR_COUNTS How many neighbours of each class ClassMoments takes from each list.
%   counts = listed_neighbour_counts(IX, class_codes, num_classes, num_neighbors)
%
%   The host-side reference of the neighbour counts that ClassGridScores shrinks with, for the
%   tests.
%
%   IX holds the lists of ClassNeighbors (one column per query) at num_neighbors or more
%   neighbours per class; class_codes gives every reference sample's position in the class order.
%   counts (1 x Q*C, laid out as ClassMoments' tables: column i + Q*(c-1) for query i and class c)
%   is the number of class c's samples among query i's first num_neighbors of that class: all
%   num_neighbors, or fewer where the list holds fewer of the class. Every reference sample has a
%   class (1 .. num_classes), so the rows that ClassNeighbors fills a short list with repeat a
%   sample of a class that has all its neighbours listed: counting and then capping at
%   num_neighbors is exact.
%
%   See also SHRUNK_MOMENTS, CLASSNEIGHBORS, CLASSGRIDSCORES.

function counts = listed_neighbour_counts(IX, class_codes, num_classes, num_neighbors)
  [num_rows, num_queries] = size(IX);
  % Query i and class c count at i + Q*(c-1), the tables' layout.
  queries = repmat(1:num_queries, num_rows, 1);
  cells = queries(:) + num_queries * (reshape(class_codes(IX), [], 1) - 1);
  counts = accumarray(cells, 1, [num_queries * num_classes 1]).';
  counts = min(counts, num_neighbors);
end

%!test
%! % Against the full sorted lists, cut to the list length: lists of every length, a class too
%! % small for the count, leave-one-out.
%! X = [0 1 2 3 10 11 4 7 8];
%! codes = [1 1 2 2 1 2 3 3 2];
%! Xq = [5 -1 9.5];
%! for L = [2 4 6 9]
%!   for k = [1 2 3]
%!     IX = ClassNeighbors (X, codes, Xq, k, (1:3).', L, [], 1);
%!     [~, order] = sort (abs (bsxfun (@minus, X.', Xq)), 1);
%!     expected = zeros (3, 3);
%!     for c = 1:3
%!       expected(:, c) = min (k, sum (codes(order(1:L, :)) == c, 1)).';
%!     endfor
%!     assert (isequal (listed_neighbour_counts (IX, codes, 3, k), expected(:).'), "L %d, k %d", L, k);
%!   endfor
%! endfor
%! IX = ClassNeighbors (X, codes, X, 3, (1:3).', 9, 1:9, 2);
%! expected = min (3, accumarray (codes(:), 1).' - (codes(:) == 1:3));
%! assert (isequal (listed_neighbour_counts (IX, codes, 3, 3), expected(:).'));
%! assert (isequal (listed_neighbour_counts (zeros (0, 2), codes, 3, 2), zeros (1, 6)));
