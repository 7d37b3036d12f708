%CHECK_QUERY_DISTANCES Ends the call for a query whose squared distances to the reference samples could overflow.
%   check_query_distances(Z_query, ref_range, stretch, X_query, kept, caller)
%
%   Z_query  F' x Q queries as the classification sees them before any rotation or weights
%            (standardised, or as the model scores them), one row per feature kept, and
%            ref_range (F' x 2) the least and the largest value of each of those features over
%            the reference samples seen so, [min(Z_ref, [], 2), max(Z_ref, [], 2)].
%   stretch  the largest factor by which the weights that follow multiply a squared distance (1
%            without them); a rotation onto orthonormal axes keeps every distance.
%   X_query  F x Q, the queries as given, and kept (1 x F logical) the features of X_query that
%            the rows of Z_query stand for: the message names a query's feature by its place in
%            X_query, with the value given.
%   caller   the identifier prefix.
%
%   A query is refused when stretch times the sum over the features of its largest squared
%   difference from a reference value passes realmax / 4: every squared distance from it is at
%   most that sum, and below that bound (with room for the rounding of any order of summation)
%   none overflows. A finite value can pass it once standardised, or even overflow on the way
%   (1.7e308 over a spread below 1); the plug-ins would then see an infinite feature, or lists
%   and scores of Inf from which no class can be chosen. The call ends with
%   caller:queryOutOfRange, naming the query and its feature farthest out.
%
%   See also LOCAL_GAUSSIAN_CLASSIFY, LOCAL_GAUSSIAN_PREDICT.

function check_query_distances(Z_query, ref_range, stretch, X_query, kept, caller)
  % A value's largest difference from the reference values of its feature is its distance from
  % their midrange plus half their range.
  low = ref_range(:, 1);
  high = ref_range(:, 2);
  middle = low / 2 + high / 2;
  half_range = high / 2 - low / 2;
  limit = realmax / 4;
  % Blocks of columns, so that the temporaries hold about 2^14 values, not the whole query set:
  % 10,000 queries of 64 features took 4 ms in place of 16 ms in blocks of 2^20 values (in a fresh
  % Octave, one thread of a 15-CPU AMD EPYC; 9 ms on a second call), whose temporaries each took
  % memory of their own from the system.
  step = max(1, floor(2^14 / max(1, size(Z_query, 1))));
  for first = 1:step:size(Z_query, 2)
    columns = first:min(first + step - 1, size(Z_query, 2));
    reach = abs(Z_query(:, columns) - middle) + half_range;
    far = find(~(stretch * sum(reach .^ 2, 1) <= limit), 1);
    if ~isempty(far)
      query = columns(far);
      [~, row] = max(reach(:, far));
      features = find(kept);
      feature = features(row);
      error([caller ':queryOutOfRange'], ['Query %d lies too far from the reference samples for ' ...
            'its squared distances to them to stay finite: its feature %d is %g, which the ' ...
            'classification sees as %g.'], query, feature, X_query(feature, query), Z_query(row, query));
    end
  end
end

%!test
%! % Refused just past the bound, taken just below it; the feature farthest out is named by its
%! % place among the features given, a dropped one counted.
%! Z_ref = [-1 1; -2 2];
%! kept = [true false true];
%! % Query 2 reaches 2^510 in both features, half the bound of about 2^1022; query 3 passes it.
%! Z_query = [0, 2^510, 2^510, 1; 3, 2^510, 2^511, 7];
%! X_query = [10 20 30 40; 0 0 0 0; 11 21 31 41];
%! check_query_distances (Z_query(:, [1 2 4]), Z_ref, 1, X_query(:, [1 2 4]), kept, "c");
%! [id, message] = deal ("");
%! try
%!   check_query_distances (Z_query, Z_ref, 1, X_query, kept, "c");
%! catch err
%!   [id, message] = deal (err.identifier, err.message);
%! end_try_catch
%! assert (strcmp (id, "c:queryOutOfRange") && ! isempty (strfind (message, "Query 3 ")) ...
%!         && ! isempty (strfind (message, "feature 3 is 31,")), message);
%! % The weights' stretch counts: twice query 2's squared distances pass the bound.
%! fail ("check_query_distances (Z_query(:, 2), Z_ref, 2, X_query(:, 2), kept, 'c')", "Query 1 ");

%!test
%! % In a later block of queries, the first that passes the bound is named.
%! Z_query = zeros (40, 1000);
%! Z_query(7, [700 900]) = 2^511;
%! fail ("check_query_distances (Z_query(:, [1:699 900]), [-ones(40, 1), ones(40, 1)], 1, Z_query, true(1, 40), 'c')", ...
%!       "Query 700 .* feature 7 ");
%! fail ("check_query_distances (Z_query, [-ones(40, 1), ones(40, 1)], 1, Z_query, true(1, 40), 'c')", ...
%!       "Query 700 .* feature 7 ");

%!error <Query 2 lies too far .* its feature 1 is 1.7e\+308, which the classification sees as Inf> ...
%! check_query_distances ([0 Inf], [-1 1], 1, [3 1.7e308], true, "c")
%!error id=c:queryOutOfRange check_query_distances ([NaN; 0], [-1 1; 0 2], 1, [5; 5], [true true], "c")
