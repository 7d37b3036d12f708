%BATCH_PLAN Where the batches of a call run, how large they are and how many threads each gets.
%   plan = batch_plan(options, caller, X_query, leave_one_out, list_rows, num_classes, num_ref)
%   batch_plan(options, caller)
%
%   options      the caller's options, checked: Workers, Cluster ([] for no cluster, else checked
%                by CLUSTER_SERVERS), BatchSize and Threads (the cores the whole call may use).
%   caller       the identifier prefix of the errors.
%   plan         the one value that RUN_QUERY_BATCHES takes, with the fields
%     where         'serial', 'workers' (Workers above 1 and more than one batch) or 'cluster';
%     processes     how many processes run batches side by side: the Workers, or with a cluster
%                   the processes of all its servers;
%     cluster       [] or the connections with the plug-ins that a classification batch needs on
%                   every server (fields connections, plugins: those the plug-in table marks as
%                   the batch jobs', from BATCH_JOB_PLUGINS);
%     batches       batches{b} holds the columns of X_query of batch b, in order;
%     self_batches  with leave_one_out, self_batches{b} holds their column numbers (the queries
%                   are the reference samples), otherwise it is empty;
%     shard_edges   with options.Shards true (and a cluster), the parts of the reference set, one
%                   per server in the servers' order: part s is columns shard_edges(s) + 1 to
%                   shard_edges(s + 1), as equal in size as can be; otherwise empty. With
%                   leave_one_out, no batch crosses from one part to the next, so that a batch's
%                   own samples all lie in one part.
%     threads       the threads each process gives its search, the machine not oversubscribed:
%                   the Threads shared out among the processes that run at once, at least one each,
%                   max(1, floor(Threads / min(processes, numel(batches)))). Cluster servers use
%                   their own cores instead (RUN_BATCHES_ON_CLUSTER's thread_argument).
%
%   BatchSize [] picks the default: batches of at most about 64 MiB of what a batch holds per
%   query (its features, a neighbour list of list_rows entries, moment tables and scores for
%   num_classes classes) and of at most 2^35 terms of the search through num_ref reference samples
%   for each of the batch's threads (F + 4 per query and reference sample, F features: measured,
%   0.17 ns each on one core of a 15-CPU AMD EPYC, so about 6 s per batch on its threads), unless
%   that leaves fewer than 320 queries per thread, and no fewer batches than processes when there
%   are that many queries. The batches are then made as equal as they can be, none past the
%   largest size. The search bound keeps a batch short whatever the data, so that progress shows
%   and work spreads over processes and servers in steps of seconds. The least size weighs what a
%   call costs beyond its queries' own search, measured on the same machine against 10,000,000 x
%   10 references: every call passes over all of them before its search (one query took 0.28 s on
%   one thread, 0.07 s on fifteen: about 4% and 1% of the search of 320 queries a thread), and its
%   threads read them once for each group of their queries, groups that are small when a thread
%   has few queries: 10,000 queries on fifteen threads took 1.7 times as long in batches of 1,965
%   (131 a thread) as in one call, and as long in batches of 5,000.
%
%   With two arguments it only checks Workers and Cluster: for callers that hand them on to a call
%   that plans, and want their own identifiers on the errors.
%
%   Ends with caller:badCluster when both Workers above 1 and a cluster are given.
%
%   See also RUN_QUERY_BATCHES, BATCH_JOB_PLUGINS, LOCAL_GAUSSIAN_CLASSIFY, LOCAL_GAUSSIAN_FIT,
%   DEFAULT_THREAD_COUNT.

function plan = batch_plan(options, caller, X_query, leave_one_out, list_rows, num_classes, num_ref)
  plan = struct('where', 'serial', 'processes', options.Workers, 'cluster', []);
  if ~isempty(options.Cluster)
    if options.Workers > 1
      error([caller ':badCluster'], 'Give Workers or Cluster, not both.');
    end
    [~, server_processes] = cluster_servers(options.Cluster, caller);
    plan.where = 'cluster';
    plan.processes = sum(server_processes);
    plan.cluster = struct('connections', options.Cluster, 'plugins', {batch_job_plugins()});
  end
  if nargin < 3
    return;
  end
  plan.shard_edges = [];
  if isfield(options, 'Shards') && options.Shards && strcmp(plan.where, 'cluster')
    plan.shard_edges = round(linspace(0, num_ref, numel(server_processes) + 1));
  end
  breaks = [0, size(X_query, 2)];
  if leave_one_out && ~isempty(plan.shard_edges)
    breaks = plan.shard_edges;
  end
  [plan.batches, plan.self_batches] = cut_batches(X_query, leave_one_out, options.BatchSize, ...
                                                  list_rows, num_classes, plan.processes, num_ref, ...
                                                  max(1, floor(options.Threads / plan.processes)), breaks);
  num_batches = numel(plan.batches);
  if ~strcmp(plan.where, 'cluster') && plan.processes > 1 && num_batches > 1
    plan.where = 'workers';
  end
  plan.threads = max(1, floor(options.Threads / max(1, min(plan.processes, num_batches))));
end

% No batch holds queries on both sides of a break, the last query of a part.
function [batches, self_batches] = cut_batches(X_query, leave_one_out, batch_size, list_rows, ...
                                               num_classes, processes, num_ref, threads, breaks)
  [num_features, num_query] = size(X_query);
  if isempty(batch_size)
    bytes_per_query = 8 * (num_features + list_rows + 2 * num_features * num_classes + 2 * num_classes);
    memory_bound = 64 * 2^20 / bytes_per_query;
    most = max(1, floor(min(memory_bound, 2^35 * threads / (num_ref * (num_features + 4)))));
    least = max(1, floor(min(memory_bound, 320 * threads)));
    num_batches = max(1, ceil(num_query / most));
    if num_query / num_batches < least
      num_batches = max(1, floor(num_query / least));
    end
    batch_size = max(1, ceil(num_query / num_batches));
    if processes > 1
      batch_size = min(batch_size, ceil(num_query / processes));
    end
  end
  starts = [];
  stops = [];
  for k = 1:numel(breaks) - 1
    part_starts = breaks(k) + 1:batch_size:breaks(k + 1);
    starts = [starts, part_starts];
    stops = [stops, min(part_starts + batch_size - 1, breaks(k + 1))];
  end
  num_batches = numel(starts);
  batches = cell(num_batches, 1);
  self_batches = cell(num_batches, 1);
  for b = 1:num_batches
    batches{b} = X_query(:, starts(b):stops(b));
    if leave_one_out
      self_batches{b} = starts(b):stops(b);
    end
  end
end

%!test
%! % features, queries, reference samples, list rows, classes, workers, batch size given, the
%! % batch size expected
%! cases = {
%!   50, 21000, 700000, 20, 2, 1, [],  875     % the search bound, 2^35 / (700000 * 54) or 908,
%!                                             % in 24 equal batches
%!   50,   900,    1e9, 20, 2, 1, [],  450     % past the search bound, the least size, 320 a
%!                                             % thread: 2 batches
%!   50,   300,    1e9, 20, 2, 1, [],  300     % fewer queries than the least size: one batch
%!    4,   150,    150, 30, 3, 1, [],  150     % the memory bound, 131072, is past the queries
%!  200, 20000,    100, 99, 9, 1, [],  2000    % the memory bound, 64 MiB / (8 * 3917) or 2141,
%!                                             % in 10 equal batches
%!    4,  1000,   1000, 30, 3, 4, [],  250     % no fewer batches than workers
%!   50, 21000, 700000, 20, 2, 1, 5000, 5000   % a given size stands
%! };
%! for c = 1:rows (cases)
%!   [num_features, num_query, num_ref, list_rows, num_classes, num_workers, given, expected] = cases{c, :};
%!   X = reshape (1:num_features * num_query, num_features, num_query);
%!   options = struct ("Workers", num_workers, "Cluster", [], "BatchSize", given, "Threads", 1);
%!   for leave_one_out = [false true]
%!     plan = batch_plan (options, "test", X, leave_one_out, list_rows, num_classes, num_ref);
%!     sizes = cellfun (@columns, plan.batches);
%!     assert (all (sizes(1:end - 1) == expected) && sizes(end) <= expected, "case %d", c);
%!     assert (isequal ([plan.batches{:}], X), "case %d", c);
%!     if (leave_one_out)
%!       assert (isequal ([plan.self_batches{:}], 1:num_query), "case %d", c);
%!     else
%!       assert (all (cellfun (@isempty, plan.self_batches)), "case %d", c);
%!     endif
%!   endfor
%! endfor

%!test
%! % On fifteen threads the search bound grows fifteen times, to 2^35 * 15 / (1e7 * 14) or 3681
%! % queries, and so does the least size, to 4800: two batches of 2500 would be smaller, so one
%! % batch; 10,000 queries make two of 5000.
%! options = struct ("Workers", 1, "Cluster", [], "BatchSize", [], "Threads", 15);
%! plan = batch_plan (options, "test", zeros (10, 5000), false, 50, 5, 1e7);
%! assert (cellfun (@columns, plan.batches), 5000);
%! plan = batch_plan (options, "test", zeros (10, 10000), false, 50, 5, 1e7);
%! assert (cellfun (@columns, plan.batches), [5000; 5000]);
%! plan = batch_plan (options, "test", zeros (10, 12000), false, 50, 5, 1e8);
%! assert (cellfun (@columns, plan.batches), [6000; 6000]);

%!test
%! % Threads, Workers, batches: the threads per process and where the batches run
%! cases = {
%!   16, 4, 10, 4,  "workers"   % four workers of four threads each
%!   16, 4,  1, 16, "serial"    % one batch runs in this process
%!   15, 4,  3, 5,  "workers"
%!    3, 8, 20, 1,  "workers"
%!    7, 1,  0, 7,  "serial"
%!    7, 1,  5, 7,  "serial"
%! };
%! for c = 1:rows (cases)
%!   [num_threads, num_workers, num_batches, threads, where] = cases{c, :};
%!   options = struct ("Workers", num_workers, "Cluster", [], "BatchSize", 1, "Threads", num_threads);
%!   plan = batch_plan (options, "test", zeros (2, num_batches), false, 1, 2, 10);
%!   assert (numel (plan.batches) == num_batches && plan.processes == num_workers, "case %d", c);
%!   assert (plan.threads == threads && strcmp (plan.where, where), "case %d", c);
%!   assert (isempty (plan.cluster), "case %d", c);
%! endfor

%!test
%! % A cluster of one server, through a stand-in for the parallel package's connections (a class
%! % of its own whose network_get_info method, dispatched on the object, comes before the
%! % package's): the plug-ins every server must hold are those the plug-in table marks batch_job,
%! % the table read here on its own.
%! fake_dir = tempname ();
%! class_dir = fullfile (fake_dir, "@pconnections");
%! mkdir (class_dir);
%! stand_in = {"pconnections.m", ...
%!             "function c = pconnections ()\n  c = class (struct (), 'pconnections');\nend\n"
%!             "network_get_info.m", ...
%!             ["function info = network_get_info (c)\n  info = struct ('local_machine', " ...
%!              "{true, false}, 'open', true, 'nlocaljobs', 0, 'nproc', 3);\nend\n"]};
%! for f = 1:rows (stand_in)
%!   fid = fopen (fullfile (class_dir, stand_in{f, 1}), "w");
%!   fputs (fid, stand_in{f, 2});
%!   fclose (fid);
%! endfor
%! addpath (fake_dir);
%! unwind_protect
%!   connections = pconnections ();
%!   plan = batch_plan (struct ("Workers", 1, "Cluster", [connections, connections]), "test");
%! unwind_protect_cleanup
%!   rmpath (fake_dir);
%!   clear ("pconnections");
%!   confirm_recursive_rmdir (false, "local");
%!   rmdir (fake_dir, "s");
%! end_unwind_protect
%! [~, table_file] = batch_job_plugins ();
%! plugins = jsondecode (fileread (table_file)).plugins;
%! assert (plan.cluster.plugins, {plugins([plugins.batch_job]).name});
%! assert (strcmp (plan.where, "cluster") && plan.processes == 3);

%!error <Give Workers or Cluster, not both> batch_plan (struct ("Workers", 2, "Cluster", {{"node1"}}), "test")
%!error id=test:badCluster batch_plan (struct ("Workers", 1, "Cluster", "node1"), "test")
