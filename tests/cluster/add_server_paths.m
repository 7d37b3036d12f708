function add_server_paths(connections, varargin)
  % The folders go first on the servers' path, in the order given: the plug-ins must come before
  % the help files of the same names.
  reval(sprintf('addpath (%s);', strjoin(cellfun(@(d) ['''' d ''''], varargin, 'UniformOutput', false), ', ')), ...
        connections);
end
