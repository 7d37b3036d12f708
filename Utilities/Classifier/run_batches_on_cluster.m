%RUN_BATCHES_ON_CLUSTER Run the batches of a job on the servers of Octave's parallel package.
%   outputs = run_batches_on_cluster(connections, job, batch_arguments, num_outputs, settings)
%
%   connections      what pconnect returned (see CLUSTER_SERVERS).
%   job              function handle: [out_1, ..., out_N] = job(batch_arguments{b}{:}). It is sent
%                    to every server once per call together with whatever it holds (a reference set,
%                    say), so that per batch only batch_arguments{b} travel. It must not hold the
%                    connections (capturing a struct that holds them, say): they cannot be sent.
%                    Or a cell of one such handle per server, in the order of the servers: server s
%                    then takes job{s} alone (its own part of a reference set, say).
%   batch_arguments  B x 1 cell; element b is the cell of the arguments of batch b.
%   num_outputs      N, the outputs taken from every call of job.
%   settings         struct with the fields
%                      caller    identifier prefix of the errors and label of the progress line;
%                      plugins   names of the MEX files that job needs on every server;
%                      progress  true: an updating line of the batches done;
%                      silence   seconds a server may stay silent before it counts as lost;
%                      check     (optional) function handle: check(outputs, batch_arguments{b}{:})
%                                is true when outputs, the 1 x N cell of a server's outputs of
%                                batch b, are what job gives;
%                      thread_argument  (optional) true: job takes one more argument after
%                                batch_arguments{b}, the threads each process of the server that
%                                runs it may use: the processors that server reported, shared
%                                out among its processes (BATCH_PLAN's 'servers'), at least one
%                                each.
%                      every_server  (optional) true: every server runs every batch, with its
%                                own job, and outputs(b, :, s) holds server s's outputs of batch b.
%                      merge     (optional) function handle: value = merge(b, outputs_b), run here
%                                on batch b's outputs (1 x N, or 1 x N x S with every_server) as
%                                soon as they are all in, while the servers work on.
%   outputs          B x N cell; row b holds the outputs of batch b, whichever server ran it
%                    (B x N x S with every_server, S the servers); with merge, B x 1: element b
%                    holds the value of merge for batch b.
%
%   Every server runs its batches one round at a time, side by side on its local processes, each a
%   fork of the server's Octave (SERVE_CLUSTER_ROUND); BATCH_PLAN gives the processes of every
%   server, the batches of each round (starting with one per process, doubling up to 64 per
%   process while rounds take less than a second) and which process runs which of them. While its
%   processes work, a server sends a heartbeat ten times per silence allowed, so a server counts
%   as lost when it stops answering (stopped, dead, cut off) or its connection breaks, however long
%   its batches take.
%
%   A server that lacks a plug-in, even after loading this project's package, ends the call with
%   caller:missingPlugins naming the server, before any batch runs; the connections stay usable.
%   A server that fails on a batch, or whose outputs fail check or are not a B x N cell
%   (caller:serverFailed), and one that dies, is cut off or stays silent (caller:serverLost), end
%   the call with an error naming the server: the whole job is returned or none of it. The
%   parallel package closes every connection of the cluster when one of them breaks, so after
%   those errors the connections are closed (sclose) and pconnect must be called again; closing
%   them also ends the rounds still running on the other servers, processes and all.
%
%   Every send and every read of a reply runs under STALL_WATCHDOG: one that moves nothing on the
%   connections to its server for silence seconds (a server cut off or stopped in the middle of
%   it) is ended, and the call with caller:serverLost naming the server, even when the watchdog's
%   signal meets the next transfer, with another server; one that moves, however slowly, goes
%   on. Where the watchdog cannot run (no Linux /proc, bash, ss or getent), such a transfer holds
%   the call for as long as it stays stalled.
%
%   It stays on the path rather than in private/: it reads the text of SERVE_CLUSTER_ROUND from
%   its own folder, and the cluster tests call it on its own.
%
%   See also BATCH_PLAN, CLUSTER_SERVERS, SERVE_CLUSTER_ROUND, STALL_WATCHDOG,
%   LOCAL_GAUSSIAN_CLASSIFY.

function outputs = run_batches_on_cluster(connections, job, batch_arguments, num_outputs, settings)
  caller = settings.caller;
  [servers, processes, threads] = batch_plan('servers', connections, caller);
  names = {network_get_info(servers).peername};
  if ~isfield(settings, 'check')
    settings.check = @(varargin) true;
  end
  if ~isfield(settings, 'thread_argument') || ~settings.thread_argument
    threads = [];
  end
  if ~iscell(job)
    job = repmat({job}, numel(names), 1);
  end
  settings.every_server = isfield(settings, 'every_server') && settings.every_server;

  % Until every reply of this call has been read, an interruption (or any error) closes the
  % cluster, so that no later call reads a reply left over from this one.
  settled = false;
  settings.watchdog = stall_watchdog('start', settings.silence);
  unwind_protect
    missing = setup_servers(servers, job, settings, names);
    settled = true;
    lacking = find(~cellfun(@isempty, missing));
    if ~isempty(lacking)
      drop_job(servers);
      listing = cellfun(@(name, gone) sprintf('%s (%s)', name, strjoin(gone, ', ')), ...
                        names(lacking), missing(lacking).', 'UniformOutput', false);
      error([caller ':missingPlugins'], ['These servers cannot find the plug-ins: %s. Install ' ...
            'the package on them, or put the plug-ins on their path.'], strjoin(listing, '; '));
    end
    settled = false;
    outputs = run_rounds(servers, processes, threads, batch_arguments, num_outputs, settings, names);
    settled = true;
    drop_job(servers);
  unwind_protect_cleanup
    stall_watchdog('stop', settings.watchdog);
    if ~settled
      close_quietly(servers);
    end
  end_unwind_protect
end

% The servers need not keep the job and its reference set once a call is over; the call's outcome
% stands even if this fails.
function drop_job(servers)
  try
    evalc('reval(''clear lgc_job serve_cluster_round;'', servers);');
  catch
  end
end

% Every server takes the job and the code of its rounds and checks its plug-ins; all answers are
% read before any is judged, so that no reply is left waiting on connections that stay open.
function missing = setup_servers(servers, job, settings, names)
  round_code = fileread(fullfile(fileparts(mfilename('fullpath')), 'serve_cluster_round.m'));
  plugins = settings.plugins(:).';
  num_servers = numel(names);
  for s = 1:num_servers
    guarded(@() send_command(servers(s), names{s}, setup_command(), {job{s}, plugins, round_code}, settings), ...
            servers, names{s}, settings.caller);
  end
  missing = cell(num_servers, 1);
  for s = 1:num_servers
    missing{s} = wait_for_reply(servers, s, settings, names);
  end
end

function outputs = run_rounds(servers, processes, threads, batch_arguments, num_outputs, settings, names)
  caller = settings.caller;
  num_servers = numel(names);
  num_batches = numel(batch_arguments);
  % One queue of batches for all the servers, or with every_server one per server.
  queue = ones(num_servers, 1);
  if settings.every_server
    queue = (1:num_servers).';
  end
  outputs = cell(num_batches, num_outputs, max(queue));
  next = ones(max(queue), 1);
  num_runs = num_batches * max(queue);
  round_batches = cell(num_servers, 1);
  round_start = zeros(num_servers, 1, 'uint64');
  heard = zeros(num_servers, 1, 'uint64');
  per_process = ones(num_servers, 1);
  last_seconds = inf(num_servers, 1);
  % With merge: the runs of each batch that are in, the batches all in and not yet merged.
  merging = isfield(settings, 'merge');
  arrived = zeros(num_batches, 1);
  merged = cell(num_batches, 1);
  to_merge = [];
  done = 0;
  shown = '';
  while done < num_runs
    for s = find(cellfun(@isempty, round_batches)).'
      q = queue(s);
      if next(q) > num_batches
        continue;
      end
      [take, stripes, per_process(s)] = batch_plan('round', next(q), num_batches, processes(s), ...
                                                   per_process(s), last_seconds(s));
      next(q) = take(end) + 1;
      round_batches{s} = take;
      round_start(s) = tic();
      heard(s) = round_start(s);
      round_arguments = batch_arguments(take);
      if ~isempty(threads)
        round_arguments = cellfun(@(batch) [batch(:).', {threads(s)}], round_arguments, ...
                                  'UniformOutput', false);
      end
      guarded(@() send_command(servers(s), names{s}, round_command(), ...
                               {round_arguments, num_outputs, stripes, settings.silence / 10}, ...
                               settings), ...
              servers, names{s}, caller);
    end
    busy = find(~cellfun(@isempty, round_batches)).';
    quiet = arrayfun(@(s) toc(heard(s)), busy);
    timeout = max(0, settings.silence - max(quiet));
    % One merge at a time, the servers' next rounds sent first, so that none waits long for them.
    if ~isempty(to_merge)
      b = to_merge(1);
      merged{b} = settings.merge(b, outputs(b, :, :));
      outputs(b, :, :) = {[]};
      to_merge(1) = [];
      timeout = 0;
    end
    ready = busy(select_ready(servers, busy, timeout, names, caller));
    for s = ready
      [kind, value] = read_reply(servers, s, names, settings);
      heard(s) = tic();
      if strcmp(kind, 'beat')
        continue;
      end
      take = round_batches{s};
      outputs(take, :, queue(s)) = checked_outputs(value, batch_arguments(take), num_outputs, settings, ...
                                                   servers, names{s});
      done = done + numel(take);
      if merging
        arrived(take) = arrived(take) + 1;
        to_merge = [to_merge, take(arrived(take) == max(queue))];
      end
      round_batches{s} = [];
      last_seconds(s) = toc(round_start(s));
    end
    for s = setdiff(busy, ready)
      if toc(heard(s)) > settings.silence
        lose_cluster(servers, caller, sprintf(['Server %s has not answered for %.0f seconds; the ' ...
                     'job is abandoned.'], names{s}, toc(heard(s))));
      end
    end
    line = sprintf('%s: %d of %d batches done on %d servers', caller, done, num_runs, num_servers);
    % Heartbeats change nothing on the line.
    if settings.progress && ~strcmp(line, shown)
      shown = progress_line(shown, line);
    end
  end
  if settings.progress
    fprintf(1, '\n');
  end
  if merging
    for b = to_merge
      merged{b} = settings.merge(b, outputs(b, :, :));
    end
    outputs = merged;
  end
end

% The outputs of a round, checked before anything uses them: a server with other code on its path
% can answer anything.
function value = checked_outputs(value, arguments, num_outputs, settings, servers, name)
  if ~(iscell(value) && isequal(size(value), [numel(arguments), num_outputs]))
    fail_server(servers, settings.caller, name, sprintf(['it returned no %d x %d cell of outputs ' ...
                '(another version of this package on its path?)'], numel(arguments), num_outputs));
  end
  for b = 1:numel(arguments)
    if ~isequal(settings.check(value(b, :), arguments{b}{:}), true)
      fail_server(servers, settings.caller, name, ['it returned outputs that this job does not ' ...
                  'give (another version of this package on its path?)']);
    end
  end
end

% The server side. Both commands catch every error and answer {'done', value} or
% {'failed', message}; a round also sends {'beat', []} while it works. An error that escapes a
% command leaves its connection unusable.
function command = setup_command()
  command = strjoin({
    'lgc_setup = precv (sockets(1));'
    'try'
    '  eval (lgc_setup{3});'
    '  lgc_job = lgc_setup{1};'
    '  lgc_lacking = @(names) names(cellfun (@(name) exist (name, ''file'') ~= 3, names));'
    '  lgc_missing = lgc_lacking (lgc_setup{2});'
    '  if ~isempty (lgc_missing)'
    '    try, pkg (''load'', ''neighbourmoments''); catch, end'
    '    lgc_missing = lgc_lacking (lgc_setup{2});'
    '  end'
    '  lgc_reply = {''done'', lgc_missing};'
    'catch lgc_error'
    '  lgc_reply = {''failed'', lgc_error.message};'
    'end'
    'psend (lgc_reply, sockets(1));'
    'clear lgc_setup lgc_reply lgc_missing lgc_lacking;'}, char(10));
end

function command = round_command()
  command = strjoin({
    'lgc_round = precv (sockets(1));'
    'try'
    '  serve_cluster_round (@(lgc_message) psend (lgc_message, sockets(1)), lgc_job, lgc_round{:});'
    'catch lgc_error'
    '  psend ({''failed'', lgc_error.message}, sockets(1));'
    'end'
    'clear lgc_round;'}, char(10));
end

% The parallel package prints notes of a broken connection besides raising its errors; the calls
% that may meet one run in evalc, which keeps the notes off the console, and the errors tell the
% rest. Every transfer runs under the watchdog, which ends one that stalls.
function send_command(server, name, command, data, settings)
  stall_watchdog('watch', settings.watchdog, name, @() send_now(server, command, data));
end

function done = send_now(server, command, data)
  evalc('reval(command, server); psend(data, server);');
  done = true;
end

function reply = receive_now(server)
  evalc('reply = precv(server);');
end

% Runs f; a failure of the connection closes the cluster and names the server.
function guarded(f, servers, name, caller)
  try
    f();
  catch failure
    lose_cluster(servers, caller, transfer_failure(failure, sprintf('Sending to server %s failed', name)));
  end
end

% Why a failed transfer ends the call: the watchdog's error names the server it found silent, which
% need not be the server of the transfer that its signal ended.
function reason = transfer_failure(failure, what)
  if strcmp(failure.identifier, 'stall_watchdog:stalled')
    reason = failure.message;
  else
    reason = sprintf('%s (%s).', what, failure.message);
  end
end

function value = wait_for_reply(servers, s, settings, names)
  if isempty(select_ready(servers, s, settings.silence, names, settings.caller))
    lose_cluster(servers, settings.caller, sprintf('Server %s has not answered for %.0f seconds.', ...
                 names{s}, settings.silence));
  end
  [~, value] = read_reply(servers, s, names, settings);
end

% Positions within among whose replies can be read; waits up to timeout seconds.
function ready = select_ready(servers, among, timeout, names, caller)
  % The parallel package closes all connections at once when one breaks, so a closed one does not
  % tell which server was lost.
  info = network_get_info(servers(among));
  if ~all([info.open])
    lose_cluster(servers, caller, 'The connections to the servers have been closed.');
  end
  try
    evalc('ready = select_sockets(servers(among), timeout);');
  catch failure
    position = str2double(regexp(failure.message, 'index (\d+)', 'tokens', 'once'));
    name = 'of the cluster';
    if isscalar(position) && position >= 1 && position <= numel(among)
      name = names{among(position)};
    end
    lose_cluster(servers, caller, sprintf('Server %s stopped answering (%s).', name, failure.message));
  end
  ready = ready(:).';
end

% A reply's kind ('beat' or 'done') and value; a failure reported by the server, or anything that
% is not a reply, ends the call.
function [kind, value] = read_reply(servers, s, names, settings)
  caller = settings.caller;
  try
    reply = stall_watchdog('watch', settings.watchdog, names{s}, @() receive_now(servers(s)));
  catch failure
    lose_cluster(servers, caller, transfer_failure(failure, sprintf('Server %s stopped answering', names{s})));
  end
  if ~(iscell(reply) && numel(reply) == 2 && any(strcmp(reply{1}, {'beat', 'done', 'failed'})))
    fail_server(servers, caller, names{s}, 'it sent something that is not a reply of this dispatcher');
  end
  [kind, value] = reply{:};
  if strcmp(kind, 'failed')
    fail_server(servers, caller, names{s}, char(value));
  end
end

function fail_server(servers, caller, name, reason)
  close_quietly(servers);
  error([caller ':serverFailed'], ['Server %s failed: %s The cluster connections are closed; ' ...
        'connect again with pconnect.'], name, regexprep(reason, '([^.])$', '$1.'));
end

function lose_cluster(servers, caller, reason)
  close_quietly(servers);
  error([caller ':serverLost'], '%s The cluster connections are closed; connect again with pconnect.', reason);
end

% sclose prints a line when the parallel package has closed the connections already.
function close_quietly(servers)
  try
    evalc('sclose(servers);');
  catch
  end
end
