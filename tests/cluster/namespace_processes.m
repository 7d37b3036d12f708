function count = namespace_processes(namespace)
  % How many processes run in a network namespace: a server that serves no client runs one,
  % octave-parallel's pserver.
  [status, listing] = system(sprintf('ip netns pids %s', namespace));
  assert(status == 0, 'cannot list the processes of %s', namespace);
  count = numel(regexp(listing, '\d+', 'match'));
end
