%BATCH_PLACEMENT Where the batches of a call run: worker processes or cluster servers.
%   [processes, cluster] = batch_placement(num_workers, connections, caller)
%
%   num_workers  the caller's Workers, checked.
%   connections  the caller's Cluster, checked (CLUSTER_SERVERS), or [] for no cluster.
%   caller       the identifier prefix of the errors.
%   processes    how many processes run batches side by side, for QUERY_BATCHES to cut the
%                queries for: num_workers, or with a cluster the processes of all its servers.
%   cluster      the last argument of RUN_QUERY_BATCHES: [] or the connections with the plug-ins
%                that a classification batch needs on every server.
%
%   Ends with caller:badCluster when both Workers above 1 and a cluster are given.
%
%   See also LOCAL_GAUSSIAN_CLASSIFY, LOCAL_GAUSSIAN_FIT, RUN_QUERY_BATCHES.

function [processes, cluster] = batch_placement(num_workers, connections, caller)
  processes = num_workers;
  cluster = [];
  if isempty(connections)
    return;
  end
  if num_workers > 1
    error([caller ':badCluster'], 'Give Workers or Cluster, not both.');
  end
  [~, server_processes] = cluster_servers(connections, caller);
  processes = sum(server_processes);
  cluster = struct('connections', connections, ...
                   'plugins', {{'ClassNeighbors', 'ClassGridScores'}});
end
