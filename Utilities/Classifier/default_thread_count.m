%DEFAULT_THREAD_COUNT The number of cores this process may use: the default of 'Threads'.
%   threads = default_thread_count()
%
%   Octave: the processors in the process's affinity mask (nproc), so a job pinned with taskset
%   or a container's CPU set gets what it was given, not the machine's count. MATLAB:
%   maxNumCompThreads, which the user or the pool may have lowered. At least 1.
%
%   See also LOCAL_GAUSSIAN_CLASSIFY, LOCAL_GAUSSIAN_FIT, NEAREST_NEIGHBOUR_LISTS.

function threads = default_thread_count()
  if exist('OCTAVE_VERSION', 'builtin')
    threads = nproc();
  else
    threads = maxNumCompThreads();
  end
  threads = max(1, double(threads));
end

%!test
%! % A process pinned to one core gets one thread, whatever the machine has.
%! [status, ~] = system ("taskset --version");
%! if (status == 0)
%!   here = fileparts (which ("default_thread_count"));
%!   command = sprintf ("taskset -c 0 %s --norc --quiet --eval \"addpath ('%s'); disp (default_thread_count ())\"", ...
%!                      fullfile (OCTAVE_HOME (), "bin", "octave-cli"), here);
%!   [status, shown] = system (command);
%!   assert (status, 0);
%!   assert (str2double (shown), 1);
%! endif
%! assert (default_thread_count () >= 1);
