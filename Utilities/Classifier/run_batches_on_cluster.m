%RUN_BATCHES_ON_CLUSTER Run the batches of a job on the servers of Octave's parallel package.
%   outputs = run_batches_on_cluster(connections, job, batch_arguments, num_outputs, settings)
%
%   connections      what pconnect returned (see CLUSTER_SERVERS).
%   job              function handle: [out_1, ..., out_N] = job(batch_arguments{b}{:}). It is sent
%                    to every server once per call together with whatever it holds (a reference set,
%                    say), so that per batch only batch_arguments{b} travel. It must not hold the
%                    connections (capturing a struct that holds them, say): they cannot be sent.
%   batch_arguments  B x 1 cell; element b is the cell of the arguments of batch b.
%   num_outputs      N, the outputs taken from every call of job.
%   settings         struct with the fields
%                      caller    identifier prefix of the errors and label of the progress line;
%                      plugins   names of the MEX files that job needs on every server;
%                      progress  true: an updating line of the batches done;
%                      silence   seconds a server may take over its batches before it counts as
%                                lost; the limit grows to ten times the longest round of batches
%                                that any server has finished in this call.
%   outputs          B x N cell; row b holds the outputs of batch b, whichever server ran it.
%
%   Every server runs its batches one round at a time, side by side on its local processes
%   (CLUSTER_SERVERS) with parcellfun. A round starts with one batch per process and doubles, up
%   to 64 per process, while rounds take less than a second. A server that lacks a plug-in, even
%   after loading this project's package, ends the call with caller:missingPlugins naming the
%   server, before any batch runs; the connections stay usable.
%   A server that fails on a batch (caller:serverFailed), dies or is cut off (caller:serverLost)
%   ends the call with an error naming the server: the whole job is returned or none of it. The
%   parallel package closes every connection of the cluster when one of them breaks, so after
%   those errors the connections are closed (sclose) and pconnect must be called again.
%
%   What is not bounded here: psend blocks while the network does not take the data, so a server
%   cut off while a batch is being sent to it holds the call until the system's TCP retransmission
%   gives up (about 15 minutes with Linux defaults, net.ipv4.tcp_retries2).
%
%   See also CLUSTER_SERVERS, LOCAL_GAUSSIAN_CLASSIFY.

function outputs = run_batches_on_cluster(connections, job, batch_arguments, num_outputs, settings)
  caller = settings.caller;
  [servers, processes] = cluster_servers(connections, caller);
  names = {network_get_info(servers).peername};

  % Until every reply of this call has been read, an interruption (or any error) closes the
  % cluster, so that no later call reads a reply left over from this one.
  settled = false;
  unwind_protect
    missing = setup_servers(servers, job, settings, names, caller);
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
    outputs = run_rounds(servers, processes, batch_arguments, num_outputs, settings, names);
    settled = true;
    drop_job(servers);
  unwind_protect_cleanup
    if ~settled
      close_quietly(servers);
    end
  end_unwind_protect
end

% The servers need not keep the job and its reference set once a call is over; the call's outcome
% stands even if this fails.
function drop_job(servers)
  try
    reval('clear lgc_job;', servers);
  catch
  end
end

% Every server takes the job and checks its plug-ins; all answers are read before any is judged,
% so that no reply is left waiting on connections that stay open.
function missing = setup_servers(servers, job, settings, names, caller)
  num_servers = numel(names);
  for s = 1:num_servers
    guarded(@() send_command(servers(s), setup_command(), {job, settings.plugins(:).'}), ...
            servers, names{s}, caller);
  end
  missing = cell(num_servers, 1);
  for s = 1:num_servers
    missing{s} = wait_for_reply(servers, s, settings.silence, names, caller);
  end
end

function outputs = run_rounds(servers, processes, batch_arguments, num_outputs, settings, names)
  caller = settings.caller;
  num_servers = numel(names);
  num_batches = numel(batch_arguments);
  outputs = cell(num_batches, num_outputs);
  next = 1;
  round_batches = cell(num_servers, 1);
  round_start = zeros(num_servers, 1, 'uint64');
  per_process = ones(num_servers, 1);
  longest = 0;
  done = 0;
  shown = '';
  while done < num_batches
    for s = find(cellfun(@isempty, round_batches)).'
      if next > num_batches
        break;
      end
      take = next:min(next + processes(s) * per_process(s) - 1, num_batches);
      next = take(end) + 1;
      round_batches{s} = take;
      round_start(s) = tic();
      guarded(@() send_command(servers(s), batch_command(), ...
                               {batch_arguments(take), num_outputs, processes(s)}), ...
              servers, names{s}, caller);
    end
    busy = find(~cellfun(@isempty, round_batches)).';
    limit = max(settings.silence, 10 * longest);
    waited = arrayfun(@(s) toc(round_start(s)), busy);
    ready = busy(select_ready(servers, busy, max(0, limit - max(waited)), names, caller));
    for s = ready
      outputs(round_batches{s}, :) = read_reply(servers, s, names, caller);
      done = done + numel(round_batches{s});
      took = toc(round_start(s));
      longest = max(longest, took);
      round_batches{s} = [];
      % Every round starts the server's local processes anew; rounds of a second or more keep
      % that cost small against the work.
      if took < 1
        per_process(s) = min(2 * per_process(s), 64);
      end
    end
    for s = setdiff(busy, ready)
      if toc(round_start(s)) > limit
        lose_cluster(servers, caller, sprintf(['Server %s has not answered for %.0f seconds; the ' ...
                     'job is abandoned.'], names{s}, toc(round_start(s))));
      end
    end
    if settings.progress
      shown = progress_line(shown, sprintf('%s: %d of %d batches done on %d servers', caller, ...
                                           done, num_batches, num_servers));
    end
  end
  if settings.progress
    fprintf(1, '\n');
  end
end

% The server side. Both commands catch every error and answer {true, value} or {false, message}:
% an error that escapes a command leaves its connection unusable.
function command = setup_command()
  command = strjoin({
    'lgc_setup = precv (sockets(1));'
    'try'
    '  lgc_job = lgc_setup{1};'
    '  lgc_lacking = @(names) names(cellfun (@(name) exist (name, ''file'') ~= 3, names));'
    '  lgc_missing = lgc_lacking (lgc_setup{2});'
    '  if ~isempty (lgc_missing)'
    '    try, pkg (''load'', ''neighbourmoments''); catch, end'
    '    lgc_missing = lgc_lacking (lgc_setup{2});'
    '  end'
    '  lgc_reply = {true, lgc_missing};'
    'catch lgc_error'
    '  lgc_reply = {false, lgc_error.message};'
    'end'
    'psend (lgc_reply, sockets(1));'
    'clear lgc_setup lgc_reply lgc_missing lgc_lacking;'}, char(10));
end

function command = batch_command()
  command = strjoin({
    'lgc_round = precv (sockets(1));'
    'try'
    '  lgc_out = cell (numel (lgc_round{1}), lgc_round{2});'
    '  if lgc_round{3} > 1 && numel (lgc_round{1}) > 1'
    '    lgc_columns = cell (1, lgc_round{2});'
    '    [lgc_columns{:}] = parcellfun (min (lgc_round{3}, numel (lgc_round{1})), @(lgc_a) lgc_job (lgc_a{:}), lgc_round{1}(:), ''UniformOutput'', false, ''VerboseLevel'', 0);'
    '    lgc_out = [lgc_columns{:}];'
    '  else'
    '    for lgc_b = 1:numel (lgc_round{1})'
    '      [lgc_out{lgc_b, :}] = lgc_job (lgc_round{1}{lgc_b}{:});'
    '    end'
    '  end'
    '  lgc_reply = {true, lgc_out};'
    'catch lgc_error'
    '  lgc_reply = {false, lgc_error.message};'
    'end'
    'psend (lgc_reply, sockets(1));'
    'clear lgc_round lgc_out lgc_columns lgc_reply;'}, char(10));
end

function send_command(server, command, data)
  reval(command, server);
  psend(data, server);
end

% Runs f; a failure of the connection closes the cluster and names the server.
function guarded(f, servers, name, caller)
  try
    f();
  catch failure
    lose_cluster(servers, caller, sprintf('Sending to server %s failed (%s).', name, failure.message));
  end
end

function value = wait_for_reply(servers, s, limit, names, caller)
  if isempty(select_ready(servers, s, limit, names, caller))
    lose_cluster(servers, caller, sprintf('Server %s has not answered for %.0f seconds.', names{s}, limit));
  end
  value = read_reply(servers, s, names, caller);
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
    ready = select_sockets(servers(among), timeout);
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

function value = read_reply(servers, s, names, caller)
  try
    reply = precv(servers(s));
  catch failure
    lose_cluster(servers, caller, sprintf('Server %s stopped answering (%s).', names{s}, failure.message));
  end
  if ~reply{1}
    close_quietly(servers);
    error([caller ':serverFailed'], ['Server %s failed: %s The cluster connections are closed; ' ...
          'connect again with pconnect.'], names{s}, reply{2});
  end
  value = reply{2};
end

function lose_cluster(servers, caller, reason)
  close_quietly(servers);
  error([caller ':serverLost'], '%s The cluster connections are closed; connect again with pconnect.', reason);
end

function close_quietly(servers)
  try
    sclose(servers);
  catch
  end
end
