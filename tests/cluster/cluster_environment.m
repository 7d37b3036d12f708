function sandbox = cluster_environment()
  % What cluster_sandbox.sh made: the servers' host names, namespaces and the client's end of each
  % server's link, and the authentication files when the servers use TLS.
  words = @(name) strsplit(getenv(name), ' ');
  sandbox = struct('hosts', {words('CLUSTER_HOSTS')}, 'namespaces', {words('CLUSTER_NAMESPACES')}, ...
                   'links', {words('CLUSTER_LINKS')}, 'auth', getenv('CLUSTER_AUTH'), ...
                   'wrong_auth', getenv('CLUSTER_WRONG_AUTH'));
  assert(~isempty(sandbox.hosts{1}), 'run this through cluster_sandbox.sh');
  pkg('load', 'parallel');
end
