function slow_link(device, namespace)
  % Slows what leaves device to 2 MB/s, in the client's namespace or, when given, in namespace.
  in_namespace = '';
  if nargin > 1
    in_namespace = sprintf('ip netns exec %s ', namespace);
  end
  assert(system(sprintf('%stc qdisc add dev %s root tbf rate 16mbit burst 32kbit latency 400ms', ...
                        in_namespace, device)) == 0, 'cannot slow %s', device);
end
