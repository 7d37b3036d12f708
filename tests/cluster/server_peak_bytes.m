function peaks = server_peak_bytes(conns, field)
  % The peak resident memory (VmHWM) of each server's process for these connections, in bytes, or
  % with field 'VmPeak' its peak address space: a server starts a process for every connection, so
  % a fresh connection's peak is its calls' own.
  if nargin < 2
    field = 'VmHWM';
  end
  servers = conns(2:end);
  reval(sprintf(['psend (1024 * str2double (regexp (fileread (''/proc/self/status''), ''%s:\\s*(\\d+)'', ' ...
                 '''tokens'', ''once''){1}), sockets(1));'], field), servers);
  peaks = arrayfun(@(s) precv(servers(s)), 1:numel(servers));
end
