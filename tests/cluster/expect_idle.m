function expect_idle(namespace, within, what)
  % Within `within` seconds the server in namespace runs nothing but its pserver: no round of an
  % abandoned job goes on.
  started = tic();
  while namespace_processes(namespace) > 1
    assert(toc(started) < within, '%s: the server in %s still runs %d processes after %.0f s', ...
           what, namespace, namespace_processes(namespace), within);
    pause(0.1);
  end
end
