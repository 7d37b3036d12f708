function peaks = server_peak_bytes(conns)
  % The peak resident memory (VmHWM) of each server's process for these connections, in bytes: a
  % server starts a process for every connection, so a fresh connection's peak is its calls' own.
  servers = conns(2:end);
  reval(['psend (1024 * str2double (regexp (fileread (''/proc/self/status''), ''VmHWM:\s*(\d+)'', ' ...
         '''tokens'', ''once''){1}), sockets(1));'], servers);
  peaks = arrayfun(@(s) precv(servers(s)), 1:numel(servers));
end
