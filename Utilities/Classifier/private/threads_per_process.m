%THREADS_PER_PROCESS The threads each process of a call gives its search, the machine not oversubscribed.
%   threads = threads_per_process(num_threads, processes, num_batches)
%
%   num_threads  the caller's Threads, checked: the cores the whole call may use.
%   processes    the processes that run batches side by side (BATCH_PLACEMENT): 1, the Workers, or
%                with a cluster the processes of all its servers.
%   num_batches  the batches of the call: no more processes than batches run at once.
%
%   The Threads are shared out among the processes that run at once, at least one each:
%   max(1, floor(num_threads / min(processes, num_batches))). With one process, all of them.
%
%   Example:
%     threads_per_process(16, 4, 10)   % 4: four workers of four threads each
%     threads_per_process(16, 4, 1)    % 16: one batch runs in this process
%
%   See also BATCH_PLACEMENT, DEFAULT_THREAD_COUNT, LOCAL_GAUSSIAN_CLASSIFY.

function threads = threads_per_process(num_threads, processes, num_batches)
  side_by_side = max(1, min(processes, num_batches));
  threads = max(1, floor(num_threads / side_by_side));
end

%!assert (threads_per_process (16, 4, 10), 4)
%!assert (threads_per_process (16, 4, 1), 16)
%!assert (threads_per_process (15, 4, 3), 5)
%!assert (threads_per_process (3, 8, 20), 1)
%!assert (threads_per_process (7, 1, 0), 7)
