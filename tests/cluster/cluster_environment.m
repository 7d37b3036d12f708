function sandbox = cluster_environment()
  % What cluster_sandbox.sh made: the servers' host names, namespaces and the client's end of each
  % server's link, and, when the servers use TLS, the authentication files. options is what
  % pconnect takes to reach the servers: the right password, or no TLS. With TLS, the parallel
  % package is the one with TLS that the sandbox names.
  words = @(name) strsplit(getenv(name), ' ');
  sandbox = struct('hosts', {words('CLUSTER_HOSTS')}, 'namespaces', {words('CLUSTER_NAMESPACES')}, ...
                   'links', {words('CLUSTER_LINKS')}, 'auth', getenv('CLUSTER_AUTH'), ...
                   'wrong_auth', getenv('CLUSTER_WRONG_AUTH'));
  assert(~isempty(sandbox.hosts{1}), 'run this through cluster_sandbox.sh');
  if isempty(sandbox.auth)
    sandbox.options = struct('use_tls', false);
  else
    sandbox.options = struct('password_file', sandbox.auth);
    pkg('local_list', getenv('CLUSTER_PACKAGES'));
  end
  pkg('load', 'parallel');
end
