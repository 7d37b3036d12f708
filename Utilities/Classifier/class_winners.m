%CLASS_WINNERS Scores of queries against their local class moments, and the lowest-scoring class.
%   [winner, scores] = class_winners(X_query, means, vars, priors, variance_floor)
%
%   scores is ClassScore of the queries against the moment tables of ClassMoments, with
%   variance_floor added to every local variance first (a floor of 0 leaves the tables as they
%   are). winner(i) is the position in the class order of query i's lowest score, the first
%   class on ties; a NaN score loses, and a query whose scores are all NaN gets 0 (no class).
%
%   See also CLASSIFY_QUERY_BATCH, LEAVE_ONE_OUT_COUNTS, CLASSSCORE.

function [winner, scores] = class_winners(X_query, means, vars, priors, variance_floor)
  if variance_floor > 0
    vars = vars + variance_floor;
  end
  scores = ClassScore(X_query, means, vars, priors, numel(priors));
  [lowest, winner] = min(scores, [], 2);
  winner(isnan(lowest)) = 0;
end
