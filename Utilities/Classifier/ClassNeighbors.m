%CLASSNEIGHBORS Every query's nearest reference samples of every class, as ClassMoments' lists.
%   IX_d = ClassNeighbors(X, y_s, X_t, Num_Neighbors_d, Classes, List_Length_d, self_d, Num_Threads_d)
%
%   The full neighbour list of a query holds every reference sample, nearest first by the squared
%   Euclidean distance (summed feature by feature in feature order), equal distances in column
%   order; with self_d the query's own sample is left out, and List_Length_d keeps the first
%   List_Length entries. ClassMoments, given that list, takes each class's first Num_Neighbors
%   entries of it. ClassNeighbors lists exactly those entries and no others, in the same order, so
%   that ClassMoments (and ClassScore after it), called with the same Num_Neighbors_d and
%   Classes, gives the same bits as on the full list, at the cost of the distances alone.
%
%   Inputs (real, non-sparse double arrays):
%     X                Fea_Dim x N reference features, one column per sample; finite.
%     y_s              class label of every reference sample (N elements); labels compare by
%                      truncation toward zero to 32-bit integers, as in ClassMoments
%                      (-2^31 - 0.5 is class -2^31): a label whose truncation is beyond 32 bits
%                      (-2^31 - 1 or below, 2^31 or above), an infinite label or NaN is never
%                      listed.
%     X_t              Fea_Dim x Num_y_t query features, one column per query; finite.
%     Num_Neighbors_d  neighbours per class (first element, truncated), at least 1.
%     Classes          Num_Classes x 1 column of class labels; samples of other labels are never
%                      listed but count towards the list length, as in the full list.
%                      Num_Classes is its ROW count: a row of labels, as unique returns for a
%                      row y_s, counts as ONE class, its first label. Give Classes(:).
%     List_Length_d    how many entries of the full list count (first element, truncated), 0 or
%                      more; Inf, or the number of samples or more, for all of them.
%     self_d           [] , or one reference column number per query (1 to N): query i is sample
%                      self_d(i) and never lists itself (leave-one-out). Another sample at
%                      distance zero stays listed.
%     Num_Threads_d    threads the search runs on (first element, truncated), at least 1; at most
%                      256 are started, none beyond one per tile of queries, and under a list
%                      limit (which keeps a row of N distances per query of a thread's block) no
%                      more than keep 256 MiB of such rows. When the system cannot give the
%                      working memory of that many (which grows with them), half as many are
%                      tried, down to one: the same lists, later.
%
%   Output: IX_d, min(List_Length, Num_Classes*Num_Neighbors) x Num_y_t column numbers of X.
%   Column i lists, nearest first, the entries above; when they are fewer than the rows, the rows
%   left repeat the farthest entry of a class that has all Num_Neighbors listed (its scan in
%   ClassMoments stops before them, other classes skip them), or, when no class has that many,
%   name a sample of no listed class, which every class skips.
%
%   The queries are split over Num_Threads_d threads, each query's list its own work, so the lists
%   are the same for every thread count; where a few queries meet many references, the threads
%   left over share out the references too, each keeping candidates of its own slice, which then
%   merge in the list's order. The references are met a cache-sized tile at a time by a tile of
%   queries. A fast estimate of each distance (fused multiply-adds on features centred near the
%   references' mean, where the processor has them, in float32 where its wider bound still
%   prunes), with a proven bound on its error, rules out the references that cannot enter a list,
%   as long as it leaves few in doubt (else the plain scan takes over); every other distance is the plain sum, formed with the processor's widest
%   vector instructions, each query in a lane of its own. So the bits are those of the plain sum
%   on every processor. All working memory is taken before the threads start, and they call
%   nothing of the host.
%
%   For tests, the environment variable CLASSIFIER_SEARCH_PATH forces a path: sse2, avx2 or avx512
%   (the exact sums alone, 2, 4 or 8 lanes) or avx2-estimates or avx512-estimates (with the
%   estimates, as wide), or avx2-double-estimates (the estimates never in float32); unset or empty, the widest the processor supports. Another name ends the
%   call with ClassNeighbors:badSearchPath, a path the processor lacks with
%   ClassNeighbors:pathUnavailable, and a path whose vectors are not those its name gives (a fault
%   of the plug-in, which would run another path's code with the same lists) with
%   ClassNeighbors:pathMismatch.
%
%   Errors: wrong argument counts, inputs that are not real double arrays
%   (ClassNeighbors:badType), NaN or infinite features (ClassNeighbors:badFeature), an X or X_t of
%   more than two dimensions, an X_t whose rows differ from X's, a y_s with other than N labels, a
%   Classes with fewer labels than rows or a self_d of the wrong length (ClassNeighbors:badSize), empty, NaN or too small counts
%   (ClassNeighbors:badCount; the thread count too), own columns that are not integers from 1 to N
%   (ClassNeighbors:badIndex), sizes of 2^31 or more (ClassNeighbors:tooLarge) and too little
%   memory for the search even on one thread, or in Octave for IX_d (ClassNeighbors:outOfMemory;
%   MATLAB raises its own MATLAB:nomem for an output) end the call with a message.
%
%   Call it with an output: typed at the prompt without one, as ClassNeighbors(...) alone, it ends with
%   "Too few output arguments." (the plug-in never returns ans).
%
%   Example:
%     X = [0 1 2 3 10 11]; y_s = [1 1 2 2 1 2];
%     IX_d = ClassNeighbors(X, y_s, 0.4, 2, [1; 2], Inf, [], 1)
%     % IX_d = [1; 2; 3; 4]: the two nearest of class 1, then of class 2
%     [m, v] = ClassMoments(X, y_s, IX_d, 2, [1; 2]);
%
%   See also ClassMoments, ClassScore, nearest_neighbour_lists.

function varargout = ClassNeighbors(varargin)
  report_missing_plugin(mfilename('fullpath'));
end

%!test
%! % The example above, and one nearest per class.
%! X = [0 1 2 3 10 11]; y_s = [1 1 2 2 1 2];
%! assert (ClassNeighbors (X, y_s, 0.4, 2, [1; 2], Inf, [], 1), [1; 2; 3; 4]);
%! assert (ClassNeighbors (X, y_s, 0.4, 1, [1; 2], Inf, [], 1), [1; 3]);

%!test
%! % A list limit of 3 keeps samples 1, 2 and 3 of the full list: class 2 has one left.
%! assert (ClassNeighbors ([0 1 2 3 10 11], [1 1 2 2 1 2], 0.4, 2, [1; 2], 3, [], 1), [1; 2; 3]);

%!test
%! % Class 2 has one sample: four entries for five rows, the last row repeats class 1's third.
%! assert (ClassNeighbors ([0 1 2 3 4], [1 1 1 1 2], 0, 3, [1; 2], Inf, [], 1), [1; 2; 3; 5; 3]);

%!test
%! % Leave-one-out: sample 2 repeats sample 1 and stays listed; neither lists itself.
%! X = [0 0 5 6]; y_s = [1 1 2 2];
%! assert (ClassNeighbors (X, y_s, X(:, 1:2), 1, [1; 2], Inf, [1 2], 2), [2 1; 3 3]);

%!test
%! % ClassMoments on these lists gives the bits of ClassMoments on the full sorted lists.
%! X = round (4 * sin ((1:3)' * (1:30))); y_s = mod (1:30, 3) + 1; Q = cos ((1:3)' * (1:7));
%! D = zeros (30, 7);
%! for k = 1:3
%!   D += (X(k, :)' - Q(k, :)) .^ 2;
%! endfor
%! [~, full] = sort (D);
%! for K = [1 4 16]
%!   for L = [30 8]
%!     IX = ClassNeighbors (X, y_s, Q, K, [1; 2; 3], L, [], 3);
%!     [m, v] = ClassMoments (X, y_s, IX, K, [1; 2; 3]);
%!     [fm, fv] = ClassMoments (X, y_s, full(1:L, :), K, [1; 2; 3]);
%!     assert (num2hex ([m v]), num2hex ([fm fv]));
%!   endfor
%! endfor

%!test
%! % What the help warns of: Classes as a row is one class; a label beyond 32 bits is never listed.
%! X = [0 1 2 3 10 11]; y_s = [1 1 2 2 1 2];
%! assert (ClassNeighbors (X, y_s, 0.4, 2, [1 2], Inf, [], 1), [1; 2]);
%! assert (ClassNeighbors (X, [1 1 3e9 3e9 1 3e9], 0.4, 1, [1; 3e9], Inf, [], 1), [1; 1]);
%! % At the low edge: -2^31 - 0.5 truncates to -2^31 and is listed for it; the nearer -2^31 - 1
%! % is not.
%! edge = [-2^31-1 -2^31-1 -2^31 -2^31-0.5 1 1];
%! assert (ClassNeighbors (X, edge, 0.4, 2, -2^31, Inf, [], 1), [3; 4]);

%!test
%! % A large X is checked on several threads (a share each of about 4 Mi values): the message names
%! % its first value that is not finite, whether that lies in the first share or a later one,
%! % whatever the threads, and comes before the thread count's own check.
%! X = zeros (3, 3e6); y_s = ones (1, 3e6);
%! X(2, 2e6) = -Inf; X(3, 2.9e6) = NaN;
%! for first = {"(2, 2000000) is -Inf", "(1, 1000000) is Inf"}
%!   if (first{1}(2) == "1")
%!     X(1, 1e6) = Inf;
%!   endif
%!   for threads = [1 2 7 0 NaN]
%!     try
%!       IX = ClassNeighbors (X, y_s, 0, 1, 1, Inf, [], threads);
%!       error ("no error");
%!     catch err
%!       assert (err.identifier, "ClassNeighbors:badFeature");
%!       assert (err.message, ["ClassNeighbors: Input 1 (X) element " first{1} "; features must be finite."]);
%!     end_try_catch
%!   endfor
%! endfor

%!error <Too few output arguments> ClassNeighbors (1, 1, 1, 1, 1, 1, [], 1)
%!error <Too many input arguments> IX = ClassNeighbors (1, 1, 1, 1, 1, 1, [], 1, 1)
%!error id=ClassNeighbors:badType IX = ClassNeighbors (single (1), 1, 1, 1, 1, 1, [], 1)
%!error id=ClassNeighbors:badFeature IX = ClassNeighbors ([1 NaN], [1 1], 1, 1, 1, 1, [], 1)
%!error id=ClassNeighbors:badFeature IX = ClassNeighbors (Inf, 1, 1, 1, 1, 1, [], 1)
%!error id=ClassNeighbors:badSize IX = ClassNeighbors ([1 2], [1 1], [1; 2], 1, 1, 1, [], 1)
%!error <Input 1 \(X\) has 3 dimensions> IX = ClassNeighbors (zeros (1, 2, 2), [1 1 1 1], 1, 1, 1, 1, [], 1)
%!error <Input 3 \(X_t\) has 3 dimensions> IX = ClassNeighbors ([1 2], [1 1], zeros (1, 1, 2), 1, 1, 1, [], 1)
%!error id=ClassNeighbors:badSize IX = ClassNeighbors ([1 2], [1 1 1], 1, 1, 1, 1, [], 1)
%!error id=ClassNeighbors:badCount IX = ClassNeighbors ([1 2], [1 1], 1, 0, 1, 1, [], 1)
%!error id=ClassNeighbors:badIndex IX = ClassNeighbors ([1 2], [1 1], 1, 1, 1, 1, 3, 1)
%!error id=ClassNeighbors:badCount IX = ClassNeighbors ([1 2], [1 1], 1, 1, 1, 1, [], 0)
%!error id=ClassNeighbors:badCount IX = ClassNeighbors ([1 2], [1 1], 1, 1, 1, 1, [], NaN)

%!test
%! % The same lists on 1, 2, 7 and 300 threads, over many tiles of queries and of references.
%! X = sin ((1:40)' * (1:3000)); y_s = mod (1:3000, 4); Q = cos ((1:40)' * (1:500));
%! one = ClassNeighbors (X, y_s, Q, 5, [0; 1; 3], Inf, [], 1);
%! for t = [2 7 300]
%!   assert (ClassNeighbors (X, y_s, Q, 5, [0; 1; 3], Inf, [], t), one);
%! endfor

%!test
%! % Every forced path gives the same lists, or is one this processor lacks, which is named. The
%! % paths are those that the error for a name that is none lists, from the plug-in's own table.
%! X = sin ((1:9)' * (1:700)); y_s = mod (1:700, 3); Q = cos ((1:9)' * (1:60));
%! widest = ClassNeighbors (X, y_s, Q, 4, [0; 1; 2], Inf, [], 2);
%! saved = getenv ("CLASSIFIER_SEARCH_PATH");
%! unwind_protect
%!   setenv ("CLASSIFIER_SEARCH_PATH", "avx3");
%!   err = [];
%!   try
%!     IX = ClassNeighbors (X, y_s, Q, 4, [0; 1; 2], Inf, [], 2);
%!   catch err
%!   end_try_catch
%!   assert (err.identifier, "ClassNeighbors:badSearchPath");
%!   named = regexp (err.message, "CLASSIFIER_SEARCH_PATH is 'avx3'; it must be (.+)\\.$", "tokens", "once");
%!   paths = strsplit (regexprep (named{1}, " or ([^ ]+)$", ", $1"), ", ");
%!   assert (numel (unique (paths)) == numel (paths) && any (strcmp (paths, "sse2")), err.message);
%!   lacked = {};
%!   for path = paths
%!     setenv ("CLASSIFIER_SEARCH_PATH", path{1});
%!     try
%!       assert (ClassNeighbors (X, y_s, Q, 4, [0; 1; 2], Inf, [], 2), widest);
%!     catch err
%!       assert (err.identifier, "ClassNeighbors:pathUnavailable");
%!       lacked{end + 1} = path{1};
%!     end_try_catch
%!   endfor
%!   assert (numel (lacked) < numel (paths));
%!   if (! isempty (lacked))
%!     printf ("this processor lacks the search paths %s\n", strjoin (lacked, ", "));
%!   endif
%! unwind_protect_cleanup
%!   setenv ("CLASSIFIER_SEARCH_PATH", saved);
%! end_unwind_protect
