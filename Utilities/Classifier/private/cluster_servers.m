%CLUSTER_SERVERS The server connections of a cluster of Octave's parallel package, checked.
%   [servers, info] = cluster_servers(connections, caller)
%
%   connections  what pconnect returned. The client's own entry is dropped.
%   caller       the identifier prefix of the errors, e.g. 'local_gaussian_classify'.
%   servers      the connections of the servers, in the order given to pconnect.
%   info         per server, what network_get_info tells of it: among others its 'nlocaljobs'
%                (network_set) and the processors it reported when it was connected ('nproc'),
%                from which BATCH_PLAN shares its work out.
%
%   Ends with caller:badCluster when connections is not a connections object, holds no server or
%   has been closed (a closed connection must never reach select_sockets, which aborts Octave on it).
%
%   See also BATCH_PLAN, RUN_BATCHES_ON_CLUSTER, LOCAL_GAUSSIAN_CLASSIFY.

function [servers, info] = cluster_servers(connections, caller)
  if ~isa(connections, 'pconnections')
    error([caller ':badCluster'], ['Cluster takes the connections that pconnect of Octave''s ' ...
          'parallel package returned; in MATLAB, open a parallel pool and use Workers.']);
  end
  try
    info = network_get_info(connections);
  catch
    info = [];  % sclose has closed them
  end
  if ~isempty(info)
    is_server = ~[info.local_machine];
    servers = connections(is_server);
    info = info(is_server);
    if isempty(info)
      error([caller ':badCluster'], 'The cluster connections hold no server.');
    end
  end
  if isempty(info) || ~all([info.open])
    error([caller ':badCluster'], ...
          'The cluster connections have been closed; connect again with pconnect.');
  end
end
