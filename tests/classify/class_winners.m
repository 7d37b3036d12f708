%CLASS_WINNERS Scores of queries against their local class moments, and the lowest-scoring class.
%   [winner, scores] = class_winners(X_query, means, vars, priors, variance_floor)
%
%   The host-side reference of the winner rule of ClassGridScores, for the tests.
%
%   scores is ClassScore of the queries against the moment tables of ClassMoments, with
%   variance_floor added to every local variance first (a floor of 0 leaves the tables as they
%   are). winner(i) is the position in the class order of query i's lowest score, the first
%   class on ties; a NaN score loses, and a query whose lowest score is not finite gets 0 (no
%   class): all its scores NaN, or +Inf beside NaN (zero priors, overflowing terms), where no
%   class is more probable than another.
%
%   See also CLASSSCORE, CLASSGRIDSCORES.

function [winner, scores] = class_winners(X_query, means, vars, priors, variance_floor)
  if variance_floor > 0
    vars = vars + variance_floor;
  end
  scores = ClassScore(X_query, means, vars, priors, numel(priors));
  [lowest, winner] = min(scores, [], 2);
  winner(~isfinite(lowest)) = 0;
end

%!test
%! % Lowest wins, the first on ties; a lowest score that is NaN or +Inf is no class.
%! means = zeros (1, 8);
%! vars = [1 4 NaN NaN, NaN 1 NaN NaN];
%! [winner, scores] = class_winners ([0 0 0 0], means, vars, [1 1], 0);
%! assert (isequal (winner, [1; 2; 0; 0]) && scores(1, 1) == 0 && isnan (scores(1, 2)));
%! [winner, scores] = class_winners ([0 0], zeros (1, 4), [1 NaN NaN 1], [0 1], 0);
%! assert (isequal (winner, [0; 2]) && scores(1, 1) == Inf && isnan (scores(1, 2)));
