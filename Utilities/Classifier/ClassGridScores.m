%CLASSGRIDSCORES Class scores and winners of every query for grids of counts, floors and shrinkage.
%   [winners, scores, shrunk_winners, shrunk_scores] = ClassGridScores(X, y_s, X_t, IX_d, ...
%       Neighbor_Counts_d, Variance_Floors, priors, Num_Threads_d, Shrinkage_Weights, ...
%       Shrinkage_Floors, y_t)
%   [winners, ~, shrunk_winners] = ClassGridScores(..., y_t, Want_Scores_d)
%
%   For every query, every neighbour count of a grid and every variance floor of a grid: the
%   scores that ClassMoments, with that count and Classes = (1:Num_Classes).', and then ClassScore
%   give, with the floor added to every local variance first when it is above 0; and the class
%   that scores lowest. The bits are those of the two plug-ins called that way, for every number
%   of threads. Each class's neighbours are found in one pass over a query's list, and the sums
%   of the smaller counts are carried on to the larger ones, so a whole grid costs little more
%   than its scores.
%
%   The shrinkage grid, of the same counts, the weights and the shrinkage floors, scores the same
%   local moments drawn toward the moments of the whole class (all its reference samples, the
%   query left out of its own class when y_t names it), as if those counted as `weight` samples
%   beside the n neighbours listed: with w = n / (n + weight) (0 for no neighbour) and
%   d = mean - class_mean (0 where w is 0),
%     mean = class_mean + w d,   variance = class_var + w ((var - class_var) + (1 - w) d^2),
%   then the floor and the score as above. The whole class's variance is its unbiased one, 1e-4
%   where that is zero or less, 1 for fewer than two samples; a class without samples has NaN
%   means. Every step is one rounded operation in the order written.
%
%   A query left out of its own class of n samples is taken out of the class's mean and sum of
%   squared deviations (a downdate: with d = x - mean, the mean - d/(n-1) and the sum
%   - d^2 n/(n-1)) in every feature where that term is at most half of a finite sum, so that the
%   subtraction loses at most one bit. In any other feature (the query holds most of its class's
%   spread, being far from the other samples, or the sum overflowed) the downdate would cancel, and
%   the other samples' mean and sum are taken afresh, in two passes in column order as the whole
%   class's are: class 1 = [1 2 1e9] without 1e9 has mean 1.5 and variance 0.5. The sample left
%   out is the class's first with the query's bits in every feature (a query that is no sample
%   of its class keeps the downdate).
%
%   Inputs (real, non-sparse double arrays):
%     X                  Fea_Dim x N reference features, one column per reference sample.
%     y_s                class code of every reference sample (N elements): a code whose
%                        truncation toward zero is c in 1 .. Num_Classes names class c; any other
%                        code names no class.
%     X_t                Fea_Dim x Num_y_t query features.
%     IX_d               Num_X x Num_y_t neighbour lists, 1-based columns of X, as ClassNeighbors
%                        gives them (for a count at least the largest of the grid).
%     Neighbor_Counts_d  the grid's neighbour counts per class, whole numbers from 1, any order.
%     Variance_Floors    the grid's floors: one above 0 is added to every local variance; 0, a
%                        negative floor or NaN adds nothing.
%     priors             one prior per class; their number is Num_Classes.
%     Num_Threads_d      the most threads that share the queries (first element, at least 1). A
%                        grid whose work would not repay starting them all runs on fewer: about
%                        the square root of its work over the cost of starting a thread (for a
%                        few hundred queries of one count, one or two); the bits are the same.
%                        So they are when the system cannot give the working memory of that
%                        many threads (it grows with them): half as many are tried, down to one.
%     Shrinkage_Weights  the shrinkage grid's weights (any numbers; the formula above as it stands).
%     Shrinkage_Floors   the shrinkage grid's floors, as Variance_Floors.
%     y_t                empty, or a class code per query (as y_s): a query whose code names a
%                        class is one of that class's reference samples, with X_t's column as its
%                        features, and is left out of that class's whole-class moments
%                        (leave-one-out). A class of one sample has none left: NaN means.
%     Want_Scores_d      optional, 1 (as when left out) or 0: with 0, scores and shrunk_scores come
%                        back with Num_y_t rows and no columns, and no score is written, for a
%                        caller that wants the winners of both grids alone (asking for
%                        shrunk_winners asks for scores too, which are as large as the lists).
%                        Such a grid's scores are first bounded (one bound for all floors, then
%                        one per floor where that is not enough, each from one logarithm, every
%                        rounding allowed for), and a class is scored only where its bound does
%                        not lie above another class's: the same winners, most scores of the
%                        classes far from them never computed (on 26 classes, about one in 25);
%                        a grid whose bounds would take more than 16 MiB a thread (the classes
%                        times the settings) is scored exactly.
%
%   Outputs: winners is Num_y_t x (Num_Counts*Num_Floors); column i + Num_Counts*(j-1) holds, for
%   count i and floor j, each query's class of lowest score, the first on ties, NaN scores left
%   out (the rule of min over a row of scores), and 0 when that lowest score is not finite: all
%   scores NaN, +Inf beside NaN, or -Inf, where no class is more probable than another. scores,
%   only computed when
%   asked for, is Num_y_t x (Num_Classes*Num_Counts*Num_Floors): the ClassScore table of count i
%   and floor j is columns (1:Num_Classes) + Num_Classes*(i - 1 + Num_Counts*(j-1)). shrunk_winners
%   and shrunk_scores are the same for the shrinkage grid, triple (count i, weight w, floor j) in
%   place of pair (i, j): column t = i + Num_Counts*(w - 1 + Num_Weights*(j - 1)) of the winners,
%   columns (1:Num_Classes) + Num_Classes*(t - 1) of the scores. The shrinkage grid is scored only
%   when shrunk_winners is asked for.
%
%   A list is read up to the entry where every class has the grid's largest count of neighbours,
%   as ClassMoments reads it at that count.
%
%   Errors: wrong argument counts (one to four outputs, eleven or twelve inputs), inputs that are
%   not real double arrays (ClassGridScores:badType), a Want_Scores_d other than one element 0 or 1
%   (ClassGridScores:badFlag), counts that are not whole numbers from 1 or a thread count below 1
%   (ClassGridScores:badCount), X_t with other rows than X, IX_d with other columns than X_t or a
%   y_t that is neither empty nor one per query (ClassGridScores:badSize), sizes or output column
%   counts of 2^31 or more (ClassGridScores:tooLarge), too little memory even for one thread,
%   or in Octave for an output (ClassGridScores:outOfMemory; MATLAB raises its own MATLAB:nomem for
%   an output), examined neighbour indices that name no labelled reference sample
%   (ClassGridScores:badIndex), and an X without columns or an empty y_s when an index is examined
%   (ClassGridScores:noReferences) end the call with a message.
%
%   Example:
%     X = [0 1 2 10 11 12]; y_s = [1 1 1 2 2 2]; X_t = [1.5 10.5];
%     IX_d = ClassNeighbors(X, y_s, X_t, 3, [1; 2], Inf, [], 1);
%     winners = ClassGridScores(X, y_s, X_t, IX_d, [2 3], [0 1], [0.5 0.5], 2, [], [], [])
%     % winners = [1 1 1 1; 2 2 2 2]
%
%   See also ClassNeighbors, ClassMoments, ClassScore.

function varargout = ClassGridScores(varargin)
  report_missing_plugin(mfilename('fullpath'));
end

%!function [winners, scores] = chain (X, y_s, X_t, IX_d, counts, floors, priors)
%!  % The reference: ClassMoments and ClassScore per pair of the grid, the floor added between.
%!  C = numel (priors);
%!  winners = zeros (columns (X_t), numel (counts) * numel (floors));
%!  scores = zeros (columns (X_t), C * columns (winners));
%!  for i = 1:numel (counts)
%!    [m, v] = ClassMoments (X, y_s, IX_d, counts(i), (1:C).');
%!    for j = 1:numel (floors)
%!      if (floors(j) > 0)
%!        w = v + floors(j);
%!      else
%!        w = v;
%!      endif
%!      s = ClassScore (X_t, m, w, priors, C);
%!      [lowest, winner] = min (s, [], 2);
%!      winner(~isfinite (lowest)) = 0;
%!      g = i + numel (counts) * (j - 1);
%!      winners(:, g) = winner;
%!      scores(:, (1:C) + C * (g - 1)) = s;
%!    endfor
%!  endfor
%!endfunction

%!function check_against_chain (X, y_s, X_t, IX_d, counts, floors, priors)
%!  [w_ref, s_ref] = chain (X, y_s, X_t, IX_d, counts, floors, priors);
%!  for threads = [1 3 16]
%!    [w, s] = ClassGridScores (X, y_s, X_t, IX_d, counts, floors, priors, threads, [], [], []);
%!    assert (isequal (w, w_ref));
%!    assert (isequal (num2hex (s), num2hex (s_ref)));
%!    assert (isequal (ClassGridScores (X, y_s, X_t, IX_d, counts, floors, priors, threads, [], [], []), ...
%!                     w_ref));
%!  endfor
%!endfunction

%!test
%! % The example above.
%! X = [0 1 2 10 11 12]; y_s = [1 1 1 2 2 2]; X_t = [1.5 10.5];
%! IX_d = ClassNeighbors (X, y_s, X_t, 3, [1; 2], Inf, [], 1);
%! assert (ClassGridScores (X, y_s, X_t, IX_d, [2 3], [0 1], [0.5 0.5], 2, [], [], []), [1 1 1 1; 2 2 2 2]);

%!test
%! % A table of problems against the chain, each with a few thread counts: many classes and one,
%! % counts above the class sizes and on both sides of 15/16 (the small-neighbourhood term), a
%! % class with no sample, short lists, exact ties of scores, NaN and infinite scores.
%! rand ("seed", 18); randn ("seed", 18);
%! problems = {};
%! % 26 classes, leave-one-out lists, a grid in no order with a repeated count.
%! X = randn (4, 400); y_s = 1 + mod (0:399, 26);
%! problems{end+1} = {X, y_s, X, ClassNeighbors(X, y_s, X, 20, (1:26).', Inf, 1:400, 1), ...
%!                    [3 1 20 2 16 15 3], [0 0.001 1], rand(1, 26)};
%! % One class; counts far above its 30 samples.
%! X = randn (3, 30); Q = randn (3, 7);
%! problems{end+1} = {X, ones(1, 30), Q, ClassNeighbors(X, ones(1, 30), Q, 40, 1, Inf, [], 1), ...
%!                    [2 40 29 30], [0 0.5], 1};
%! % Class 3 has no sample (NaN means, NaN scores where it is scored); tiny classes of 1 and 2;
%! % codes that name no class (0.5, 9) are skipped.
%! X = randn (2, 12); y_s = [1 1 1 1 1 2 2 4 0.5 9 1.75 4]; Q = randn (2, 5);
%! problems{end+1} = {X, y_s, Q, ClassNeighbors(X, y_s, Q, 5, (1:4).', Inf, [], 1), ...
%!                    [1 2 5], [0 0.1], [0.25 0.25 0.25 0.25]};
%! % Short lists (a list limit of 4 of 12): classes with fewer entries than the count.
%! problems{end+1} = {X, y_s, Q, ClassNeighbors(X, y_s, Q, 5, (1:4).', 4, [], 1), [1 3 5], [0 2], ...
%!                    [0.1 0.2 0.3 0.4]};
%! % Exact ties: two classes with mirrored samples around queries on the mirror line, equal priors.
%! X = [-1 -2 -3 1 2 3; 0 1 -1 0 1 -1]; y_s = [1 1 1 2 2 2]; Q = [0 0; 0 0.5];
%! problems{end+1} = {X, y_s, Q, ClassNeighbors(X, y_s, Q, 3, [1; 2], Inf, [], 1), [2 3], [0 1], ...
%!                    [0.5 0.5]};
%! % Features so large that variances overflow (Inf, NaN scores), a zero prior (+Inf scores) and
%! % a NaN query feature (every score of that query NaN: winner 0).
%! X = [1e200 -1e200 3e200 1 2 3; 0 1 2 3 4 5]; y_s = [1 1 1 2 2 2]; Q = [0 NaN 1; 1 1 1];
%! problems{end+1} = {X, y_s, Q, ClassNeighbors(X, y_s, Q(:, [1 1 3]), 3, [1; 2], Inf, [], 1), ...
%!                    [2 3], [0 1], [0 1]};
%! % Lowest scores that are not finite: +Inf (a zero prior) beside NaN (a class without samples),
%! % and -Inf (an infinite prior); neither query gets a class.
%! X = [1 2 3]; Q = [2 2.5];
%! problems{end+1} = {X, [1 1 1], Q, ClassNeighbors(X, [1 1 1], Q, 2, [1; 2], Inf, [], 1), [1 2], [0 1], ...
%!                    [0 1]};
%! problems{end+1} = {X, [1 2 2], Q, ClassNeighbors(X, [1 2 2], Q, 2, [1; 2], Inf, [], 1), [1 2], [0 1], ...
%!                    [Inf 1]};
%! for k = 1:numel (problems)
%!   check_against_chain (problems{k}{:});
%! endfor

%!test
%! % No class for a lowest score that is not finite, whatever the class order: +Inf beside NaN,
%! % -Inf, all NaN.
%! X = [1 2 3]; Q = [2 NaN];
%! IX_d = ClassNeighbors (X, [1 1 1], [2 2], 2, [1; 2], Inf, [], 1);
%! assert (ClassGridScores (X, [1 1 1], Q, IX_d, 2, 0, [0 1], 1, [], [], []), [0; 0]);
%! assert (ClassGridScores (X, [1 1 1], Q, IX_d, 2, 0, [Inf 1], 1, [], [], []), [0; 0]);
%! assert (ClassGridScores (X, [1 1 1], Q, IX_d, 2, 0, [1 1], 1, [], [], []), [1; 0]);

%!test
%! % Shrinkage, exact in binary: class 1 is 1, 3, 5 (mean 3, variance 4), class 2 is 10, 14 (mean
%! % 12, variance 8). An infinite weight gives the whole classes' moments; leaving sample 1 out of
%! % class 1 gives 3, 5 (mean 4, variance 2), to which the shrinkage floor 1 is added.
%! X = [1 3 5 10 14]; y_s = [1 1 1 2 2]; priors = [0.5 0.5];
%! IX_d = ClassNeighbors (X, y_s, X, 2, [1; 2], 4, 1:5, 1);
%! [~, ~, w, s] = ClassGridScores (X, y_s, X, IX_d, 2, [], priors, 2, Inf, 0, []);
%! assert (isequal (num2hex (s), num2hex (ClassScore (X, kron ([3 12], ones (1, 5)), ...
%!                                                    kron ([4 8], ones (1, 5)), priors, 2))));
%! [~, ~, w, s] = ClassGridScores (X, y_s, X(1), IX_d(:, 1), 2, [], priors, 1, Inf, 1, 1);
%! assert (isequal (num2hex (s), num2hex (ClassScore (1, [4 12], [2 8] + 1, priors, 2))));
%! % Query 3's neighbours of class 1 are 3 and 1 (mean 2, variance 2 + 1e-4): with weight 2,
%! % w = 1/2, the mean 3 + (2 - 3) / 2 and the variance 4 + ((2 + 1e-4 - 4) + (1 - 1/2) 1) / 2.
%! IX_d = ClassNeighbors (X, y_s, 3, 2, [1; 2], 5, [], 1);
%! [w, ~, sw, s] = ClassGridScores (X, y_s, 3, IX_d, 2, 0, priors, 1, 2, 0, []);
%! assert (num2hex (s(1)), num2hex (ClassScore (3, 2.5, 4 + 0.5 * ((2.0001 - 4) + 0.5), 0.5, 1)));
%! assert (isequal (size (s), [1 2]) && isequal (size (sw), [1 1]) && isequal (size (w), [1 1]));

%!test
%! % A query left out of its own class where the downdate would cancel scores with the other
%! % samples' moments: far from them (before or after them), beside equal others (no spread:
%! % 1e-4), in a class of two (the other's value, variance 1). An infinite weight gives the
%! % class's moments alone; each case is class 1, the query the given sample.
%! cases = {[1 2 1e9 5 6],     [1 1 1 2 2],   3, 1.5, 0.5;
%!          [1e9 1 2 5 6],     [1 1 1 2 2],   1, 1.5, 0.5;
%!          [4 4 4 7e9 5 6],   [1 1 1 1 2 2], 4, 4,   1e-4;
%!          [0.1 1e17 5 6],    [1 1 2 2],     2, 0.1, 1};
%! for k = 1:rows (cases)
%!   [X, y, q, m, v] = cases{k, :};
%!   IX = ClassNeighbors (X, y, X(:, q), 2, [1; 2], Inf, q, 1);
%!   [~, ~, ~, s] = ClassGridScores (X, y, X(:, q), IX, 2, 0, [1 1], 1, Inf, 0, 1);
%!   assert (isequal (num2hex (s(1)), num2hex (ClassScore (X(:, q), m, v, 1, 1))), "case %d", k);
%! endfor
%! % The review's case: a weight of 1e300, exact as the plain arithmetic gives it.
%! X = [1 2 1e9 5 6]; y = [1 1 1 2 2];
%! IX = ClassNeighbors (X, y, X(:, 3), 2, [1; 2], Inf, 3, 1);
%! [~, ~, ~, s] = ClassGridScores (X, y, X(:, 3), IX, 2, 0, [1 1], 1, 1e300, 0, 1);
%! assert (num2hex (s(1)), num2hex (log (0.5) + (1e9 - 1.5)^2 / 0.5));

%!test
%! % Want_Scores_d 0: the winners of both grids to the bit, the score tables without columns, for
%! % every output count; 1 is the call without it.
%! rand ("seed", 5); randn ("seed", 5);
%! X = randn (3, 300); y_s = 1 + mod (0:299, 7);
%! IX_d = ClassNeighbors (X, y_s, X, 10, (1:7).', Inf, 1:300, 1);
%! args = {X, y_s, X, IX_d, [1 4 10], [0 0.1], rand(1, 7), 3, [2 30], [0.01 1], y_s};
%! full = cell (1, 4);
%! [full{:}] = ClassGridScores (args{:});
%! for outputs = 1:4
%!   [with_flag, without] = deal (cell (1, outputs));
%!   [with_flag{:}] = ClassGridScores (args{:}, 1);
%!   [without{:}] = ClassGridScores (args{:}, 0);
%!   assert (isequal (with_flag, full(1:outputs)));
%!   for k = 1:outputs
%!     if (mod (k, 2) == 1)
%!       assert (isequal (without{k}, full{k}));
%!     else
%!       assert (isequal (size (without{k}), [300 0]));
%!     endif
%!   endfor
%! endfor

%!test
%! % Lists longer than the counts need, entries behind each class's last needed one: the pass
%! % stops where every class has the largest count, so a NaN there is never read.
%! X = [10 20 30 40 50]; y_s = [1 2 1 2 1]; X_t = [25 35];
%! IX_d = [3 2 1 4 NaN; 4 3 2 1 NaN].';
%! check_against_chain (X, y_s, X_t, IX_d, [1 2], 0, [0.5 0.5]);

%!test
%! % A bad entry before every class has its count is reported as ClassMoments reports it.
%! X = [10 20 30 40]; y_s = [1 2 1 2]; X_t = [25 35 45];
%! IX_d = [3 2 1 4; 1 2 3 4; 1 0 3 4].';
%! try
%!   [m, v] = ClassMoments (X, y_s, IX_d, 2, [1; 2]);
%! catch chain_error
%! end_try_catch
%! for threads = [1 2]
%!   try
%!     w = ClassGridScores (X, y_s, X_t, IX_d, [1 2], 0, [0.5 0.5], threads, [], [], []);
%!     error ("no error");
%!   catch grid_error
%!     assert (grid_error.identifier, "ClassGridScores:badIndex");
%!     entry = @(message) regexp (message, 'entry \(\d+, \d+\)', "match", "once");
%!     assert (entry (grid_error.message), "entry (2, 3)");
%!     assert (entry (chain_error.message), "entry (2, 3)");
%!   end_try_catch
%! endfor

%!test
%! % The rejections: argument counts, types, counts, sizes, thread counts.
%! X = [0 1 2 3]; y_s = [1 1 2 2]; X_t = 1.5; IX_d = [2; 3; 1; 4];
%! good = {X, y_s, X_t, IX_d, 2, 0, [0.5 0.5], 1, 2, 0, 1};
%! cases = {{good{1:10}}, "Too few input arguments.";
%!          [good, {1, 1}], "Too many input arguments.";
%!          [good, {2}], "ClassGridScores:badFlag";
%!          [good, {NaN}], "ClassGridScores:badFlag";
%!          [good, {[]}], "ClassGridScores:badFlag";
%!          [good, {[0 0]}], "ClassGridScores:badFlag";
%!          [good, {true}], "ClassGridScores:badType";
%!          subsasgn(good, substruct("{}", {5}), 2.5), "ClassGridScores:badCount";
%!          subsasgn(good, substruct("{}", {5}), 0), "ClassGridScores:badCount";
%!          subsasgn(good, substruct("{}", {5}), NaN), "ClassGridScores:badCount";
%!          subsasgn(good, substruct("{}", {8}), 0), "ClassGridScores:badCount";
%!          subsasgn(good, substruct("{}", {8}), []), "ClassGridScores:badCount";
%!          subsasgn(good, substruct("{}", {3}), [1.5; 1]), "ClassGridScores:badSize";
%!          subsasgn(good, substruct("{}", {4}), [2 2; 3 3]), "ClassGridScores:badSize";
%!          subsasgn(good, substruct("{}", {11}), [1 1]), "ClassGridScores:badSize";
%!          subsasgn(good, substruct("{}", {2}), int8(y_s)), "ClassGridScores:badType";
%!          subsasgn(good, substruct("{}", {4}), [2; 9; 1; 4]), "ClassGridScores:badIndex"};
%! for k = 1:rows (cases)
%!   try
%!     w = ClassGridScores (cases{k, 1}{:});
%!     error ("no error for case %d", k);
%!   catch err
%!     if (any (cases{k, 2} == " "))
%!       assert (regexprep (err.message, "^ClassGridScores: ", ""), cases{k, 2});
%!     else
%!       assert (err.identifier, cases{k, 2});
%!     endif
%!   end_try_catch
%! endfor
%! try
%!   [a, b, c, d, e] = ClassGridScores (good{:});
%!   error ("no error");
%! catch err
%!   assert (regexprep (err.message, "^ClassGridScores: ", ""), "Too many output arguments.");
%! end_try_catch
