%LOWEST_CLASS Each query's class of lowest score, 0 where that score is not finite.
%   winner = lowest_class(scores)
%
%   scores is Q x C. winner(i) is the column of row i's lowest score, the first on ties, NaN
%   scores left out (the rule of min); 0 when that lowest score is not finite (all NaN, +Inf
%   beside NaN, -Inf), where no class is more probable than another. Q x C x T scores, T tables
%   at once, give Q x 1 x T winners. The winner rule of
%   ClassGridScores, for scores made or changed on the host.
%
%   See also CLASSIFY_QUERY_BATCH, LEAVE_ONE_OUT_COUNTS, CLASSGRIDSCORES.

function winner = lowest_class(scores)
  [lowest, winner] = min(scores, [], 2);
  winner(~isfinite(lowest)) = 0;
end

%!assert (lowest_class ([3 1 2; NaN 5 5; NaN NaN NaN; Inf NaN Inf; 1 -Inf 0]), [2; 2; 0; 0; 0])
%!test
%! % Tables at once: each page's winners, as one table at a time gives them.
%! s = cat (3, [3 1 2; NaN 5 5], [Inf NaN Inf; 1 -Inf 0], [0 0 -1; 2 2 2]);
%! assert (isequal (lowest_class (s), cat (3, [2; 2], [0; 0], [3; 1])));
