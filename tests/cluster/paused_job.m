function job = paused_job(failing_host)
  % A batch job of the dispatcher, for servers that hold nothing of this project: batch {s, y}
  % waits s seconds and returns y. On the server named failing_host, if given, it raises an error
  % instead.
  if nargin < 1
    failing_host = '';
  end
  code = sprintf(['if strcmp (gethostname (), ''%s''), error (''cluster_test:deliberate'', ' ...
                  '''deliberate failure on %s''); end; pause (%%g);'], failing_host, failing_host);
  job = @(seconds, y) y + 0 * numel(evalc(sprintf(code, seconds)));
end
