%BATCH_PLAN The placement of a call's batches: where they run, how large they are, the threads of
%   each, and on a cluster the servers' shares, rounds and stripes.
%   plan = batch_plan(options, caller, X_query, leave_one_out, list_rows, num_classes, num_ref)
%   batch_plan(options, caller)
%   [servers, processes, threads] = batch_plan('servers', connections, caller)
%   [take, stripes, per_process] = batch_plan('round', next, num_batches, processes, per_process,
%                                             last_seconds)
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
%                   the batch jobs', from BATCH_JOB_PLUGINS), every server's share (fields
%                   processes, threads: as the 'servers' form gives them) and silence, the seconds
%                   a server may stay silent before it counts as lost (RUN_BATCHES_ON_CLUSTER);
%     batches       batches{b} holds the columns of X_query of batch b, in order;
%     self_batches  with leave_one_out, self_batches{b} holds their column numbers (the queries
%                   are the reference samples), otherwise it is empty;
%     shard_edges   with options.Shards true (and a cluster), the parts of the reference set, one
%                   per server in the servers' order: part s is columns shard_edges(s) + 1 to
%                   shard_edges(s + 1), as equal in size as can be; otherwise empty. With
%                   leave_one_out, no batch crosses from one part to the next, so that a batch's
%                   own samples all lie in one part.
%     threads       the threads each process of this machine gives its search, the machine not
%                   oversubscribed: the Threads shared out among the processes that run at once, at
%                   least one each, max(1, floor(Threads / min(processes, numel(batches)))). With a
%                   cluster, whose servers use their own cores (cluster.threads), all the Threads
%                   go to what runs here (with Shards, the searches among the parts' candidates).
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
%   The threads are those of a process that runs the batches: here the Threads shared out among
%   the processes, on a cluster those of the servers' processes (the most of any server).
%
%   With two arguments it only checks Workers and Cluster: for callers that hand them on to a call
%   that plans, and want their own identifiers on the errors.
%
%   The 'servers' form gives the share of every server of connections (checked by CLUSTER_SERVERS,
%   errors named by caller): servers, their connections in the order given to pconnect; processes,
%   the local processes that run a server's batches side by side, its 'nlocaljobs' (network_set)
%   when set, else the processors it reported when it was connected; threads, the threads of each
%   of those processes, those processors shared out among them, at least one each.
%
%   The 'round' form gives a server's next round (RUN_BATCHES_ON_CLUSTER): take, the batches next
%   onwards of num_batches, per_process of them for each of its processes, and stripes, which of
%   them each process runs (process k runs take(stripes{k}): k, k + P, ... of P processes). A
%   server's first round (last_seconds Inf) holds one batch per process; after a round shorter
%   than a second (its last_seconds) the next one holds twice as many, up to 64 per process: every
%   round forks the server's processes anew, and rounds of a second or more keep that cost small
%   against the work.
%
%   Ends with caller:badCluster when both Workers above 1 and a cluster are given.
%
%   See also RUN_QUERY_BATCHES, RUN_BATCHES_ON_CLUSTER, CLUSTER_SERVERS, BATCH_JOB_PLUGINS,
%   LOCAL_GAUSSIAN_CLASSIFY, LOCAL_GAUSSIAN_FIT, DEFAULT_THREAD_COUNT.

function varargout = batch_plan(varargin)
  varargout = cell(1, max(1, nargout));
  if ischar(varargin{1})
    forms = struct('servers', @server_shares, 'round', @next_round);
    [varargout{:}] = forms.(varargin{1})(varargin{2:end});
  else
    varargout{1} = call_plan(varargin{:});
  end
end

function plan = call_plan(options, caller, X_query, leave_one_out, list_rows, num_classes, num_ref)
  plan = struct('where', 'serial', 'processes', options.Workers, 'cluster', []);
  if ~isempty(options.Cluster)
    if options.Workers > 1
      error([caller ':badCluster'], 'Give Workers or Cluster, not both.');
    end
    [~, server_processes, server_threads] = server_shares(options.Cluster, caller);
    plan.where = 'cluster';
    plan.processes = sum(server_processes);
    plan.cluster = struct('connections', options.Cluster, 'plugins', {batch_job_plugins()}, ...
                          'processes', server_processes, 'threads', server_threads, 'silence', 120);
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
  % A cluster's searches run on the threads of the servers' own processes. Elsewhere the batches'
  % count is not known yet: as many as the processes, which there are when there are that many
  % queries.
  search_threads = threads_each(options.Threads, plan.processes);
  if strcmp(plan.where, 'cluster')
    search_threads = max(plan.cluster.threads);
  end
  [plan.batches, plan.self_batches] = cut_batches(X_query, leave_one_out, options.BatchSize, ...
                                                  list_rows, num_classes, plan.processes, num_ref, ...
                                                  search_threads, breaks);
  num_batches = numel(plan.batches);
  if ~strcmp(plan.where, 'cluster') && plan.processes > 1 && num_batches > 1
    plan.where = 'workers';
  end
  plan.threads = threads_each(options.Threads, min(plan.processes, num_batches));
  if strcmp(plan.where, 'cluster')
    plan.threads = options.Threads;
  end
end

function [servers, processes, threads] = server_shares(connections, caller)
  [servers, info] = cluster_servers(connections, caller);
  processes = [info.nlocaljobs];
  unset = processes == 0;
  processes(unset) = [info(unset).nproc];
  processes = max(1, double(processes(:)));
  threads = threads_each(double([info.nproc](:)), processes);
end

% Threads shared out among processes: at least one each.
function each = threads_each(threads, processes)
  each = max(1, floor(threads ./ max(1, processes)));
end

function [take, stripes, per_process] = next_round(next, num_batches, processes, per_process, last_seconds)
  if last_seconds < 1
    per_process = min(2 * per_process, 64);
  end
  take = next:min(next + processes * per_process - 1, num_batches);
  num_processes = min(processes, numel(take));
  stripes = arrayfun(@(k) k:num_processes:numel(take), 1:num_processes, 'UniformOutput', false);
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
%! % A client and four servers, through a stand-in for the parallel package's connections (a class
%! % of its own whose network_get_info method, dispatched on the object, comes before the
%! % package's): each server runs as many processes as its nlocaljobs, or else its processors, and
%! % they share out its processors; the plug-ins every server must hold are those the plug-in table
%! % marks batch_job, the table read here on its own. With Shards and leave-one-out, every batch's
%! % own samples lie in one server's part.
%! fake_dir = tempname ();
%! class_dir = fullfile (fake_dir, "@pconnections");
%! mkdir (class_dir);
%! stand_in = {"pconnections.m", "function c = pconnections (info)\n  c = class (info, 'pconnections');\nend\n"
%!             "network_get_info.m", "function info = network_get_info (c)\n  info = struct (c);\nend\n"};
%! for f = 1:rows (stand_in)
%!   fid = fopen (fullfile (class_dir, stand_in{f, 1}), "w");
%!   fputs (fid, stand_in{f, 2});
%!   fclose (fid);
%! endfor
%! addpath (fake_dir);
%! unwind_protect
%!   % the client first, then per server its processors, its nlocaljobs (0: unset) and the
%!   % processes and threads of its share
%!   machines = [15 0 0 0; 8 0 8 1; 8 3 3 2; 2 5 5 1; 16 4 4 4];
%!   info = struct ("local_machine", num2cell ((1:5) == 1), "open", true, ...
%!                  "nproc", num2cell (machines(:, 1).'), "nlocaljobs", num2cell (machines(:, 2).'));
%!   connections = arrayfun (@pconnections, info);
%!   [servers, processes, threads] = batch_plan ("servers", connections, "test");
%!   checked = batch_plan (struct ("Workers", 1, "Cluster", connections), "test");
%!   options = struct ("Workers", 1, "Cluster", connections, "BatchSize", 7, "Threads", 15, "Shards", true);
%!   plan = batch_plan (options, "test", zeros (2, 1000), true, 1, 2, 1000);
%!   assert (plan.threads, 15);
%!   options = setfield (setfield (options, "Shards", false), "BatchSize", []);
%!   default_plan = batch_plan (options, "test", zeros (2, 20000), false, 1, 2, 1e9);
%! unwind_protect_cleanup
%!   rmpath (fake_dir);
%!   clear ("pconnections");
%!   confirm_recursive_rmdir (false, "local");
%!   rmdir (fake_dir, "s");
%! end_unwind_protect
%! assert (numel (servers) == 4 && isequal ([processes, threads], machines(2:end, 3:4)));
%! [~, table_file] = batch_job_plugins ();
%! plugins = jsondecode (fileread (table_file)).plugins;
%! assert (checked.cluster.plugins, {plugins([plugins.batch_job]).name});
%! assert (strcmp (checked.where, "cluster") && checked.processes == 20);
%! assert (isequal ([plan.cluster.processes, plan.cluster.threads], machines(2:end, 3:4)));
%! assert (isequal (plan.shard_edges, [0 250 500 750 1000]) && isequal ([plan.self_batches{:}], 1:1000));
%! part = @(columns) sum (columns(:) > plan.shard_edges(2:end - 1), 2);
%! assert (all (cellfun (@(self) all (part (self) == part (self(1))), plan.self_batches)));
%! % Past the search bound, the least size for the four threads of the last server's processes,
%! % 320 a thread (1,280), whatever the client's Threads (15 among 20 processes would give 320),
%! % then cut to the 20 processes' shares of the 20,000 queries.
%! sizes = cellfun (@columns, default_plan.batches);
%! assert (all (sizes == 1000) && numel (sizes) == 20);

%!test
%! % Rounds of servers with 1, 3 and 8 processes whose rounds take random times, each taking the
%! % next round when its last one is done: every batch runs once, in the order of the rounds, each
%! % round's stripes share its batches out among at most the server's processes, one stripe each,
%! % and a round holds twice the batches per process of the last one only after a round shorter
%! % than a second, never more than 64 per process.
%! rand ("seed", 7);
%! processes = [1 3 8];
%! for num_batches = [0 1 5 100 3000]
%!   next = 1;
%!   per_process = ones (size (processes));
%!   last_seconds = inf (size (processes));
%!   taken = zeros (1, 0);
%!   while (next <= num_batches)
%!     s = randi (numel (processes));
%!     [take, stripes, grown] = batch_plan ("round", next, num_batches, processes(s), per_process(s), ...
%!                                          last_seconds(s));
%!     assert (isequal (take, next:take(end)) && numel (take) <= processes(s) * grown);
%!     assert (numel (take) == processes(s) * grown || take(end) == num_batches);
%!     assert (grown == min (64, per_process(s) * (1 + (last_seconds(s) < 1))));
%!     assert (numel (stripes) <= processes(s) && ! any (cellfun (@isempty, stripes)));
%!     assert (isequal (sort ([stripes{:}]), 1:numel (take)));
%!     taken = [taken, take];
%!     next = take(end) + 1;
%!     [per_process(s), last_seconds(s)] = deal (grown, 2 * rand ());
%!   endwhile
%!   assert (isequal (taken, 1:num_batches), "%d batches", num_batches);
%! endfor

%!test
%! % Default batch sizes over a grid of problems: every query in one batch, in order; the batches
%! % equal; none holds more than 64 MiB of its features, lists, tables and scores, unless of one
%! % query. Within 2^35 search terms for each of its threads, one batch fewer would break a bound,
%! % unless there is one batch or one for each process; past it, the batches are of the least
%! % size (320 queries a thread) or more, under twice it, and one batch more would make them
%! % smaller. The processes share out the threads, never more than given unless one thread each.
%! for num_features = [1 30 400]
%!   for num_query = [1 99 5000]
%!     for num_ref = [10 1e5 1e8]
%!       % classes, list rows, processes, threads
%!       for call = [2 5 1 1; 40 1000 4 16; 3 60 3 2].'
%!         [num_classes, list_rows, processes, num_threads] = num2cell (call){:};
%!         options = struct ("Workers", processes, "Cluster", [], "BatchSize", [], "Threads", num_threads);
%!         X = rand (num_features, num_query);
%!         plan = batch_plan (options, "test", X, false, list_rows, num_classes, num_ref);
%!         sizes = cellfun (@columns, plan.batches);
%!         bytes = 8 * (num_features + list_rows + 2 * num_features * num_classes + 2 * num_classes);
%!         terms = num_ref * (num_features + 4);
%!         threads = max (1, floor (num_threads / processes));
%!         least = min (floor (64 * 2^20 / bytes), 320 * threads);
%!         fits = @(n) n * bytes <= 64 * 2^20 && n * terms <= 2^35 * threads;
%!         at = sprintf ("%d features, %d queries, %d references", num_features, num_query, num_ref);
%!         assert (isequal ([plan.batches{:}], X), at);
%!         assert (all (sizes * bytes <= 64 * 2^20 | sizes == 1), at);
%!         num_batches = numel (sizes);
%!         if (fits (sizes(1)))
%!           assert (num_batches == 1 || ! fits (ceil (num_query / (num_batches - 1))) ...
%!                   || sizes(1) == ceil (num_query / processes), at);
%!         else
%!           assert (sizes(1) < 2 * least && num_query / (num_batches + 1) < least, at);
%!         endif
%!         assert (all (sizes(1:end - 1) == sizes(1)) && sizes(end) <= sizes(1), at);
%!         assert (plan.threads * min (processes, numel (sizes)) <= num_threads || plan.threads == 1, at);
%!       endfor
%!     endfor
%!   endfor
%! endfor

%!error <Give Workers or Cluster, not both> batch_plan (struct ("Workers", 2, "Cluster", {{"node1"}}), "test")
%!error id=test:badCluster batch_plan (struct ("Workers", 1, "Cluster", "node1"), "test")
