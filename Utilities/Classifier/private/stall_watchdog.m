%STALL_WATCHDOG Bounds the transfers of this process over the parallel package's connections.
%   watchdog = stall_watchdog('start', silence)
%   value = stall_watchdog('watch', watchdog, host, transfer)
%   stall_watchdog('stop', watchdog)
%
%   The parallel package reads a message whole once its first bytes are in, and writes one whole
%   however long the network holds it: a server cut off or stopped in the middle of a reply, or
%   while a message to it is under way, would hold this process for as long as that lasts.
%
%   'start' runs a watchdog process beside this one (a bash script). 'watch' runs transfer, a
%   function handle that reads one message from server host or sends one to it and returns what
%   it read (or anything), under the watchdog. When nothing has moved on this process's TCP
%   sockets to that server's addresses (the bytes received and the bytes acknowledged, as ss
%   shows the kernel's counts) for silence seconds while transfer runs, the watchdog interrupts
%   the transfer's system call with SIGINT, and 'watch' ends with stall_watchdog:stalled, its
%   message naming that server. The parallel package takes a SIGINT during a transfer as the end
%   of that transfer (its Ctrl-C): the transfer fails and the package closes the connections, so
%   no message is ever read from the middle. The package's own handler of SIGINT, in place once a
%   connection exists, only notes it; the watchdog sends it only while this process's main thread
%   has SIGINT unblocked, as the package has it during its transfers alone. A transfer that
%   moves, however slowly, is never interrupted, and what other servers send does not count.
%   'stop' ends the watchdog.
%
%   The watchdog's check and its signal are two steps: a transfer may end between them, and the
%   signal then ends whichever transfer comes next, perhaps with another server. So the watchdog
%   names the server of every transfer it interrupts, and that name, not the server of the
%   transfer that failed, is what 'watch' reports. When a transfer fails, 'watch' waits (at most
%   silence seconds) until the watchdog has taken the transfer's end, so it has heard of every
%   signal sent by then, however late the watchdog's answer; after one that succeeds, it takes
%   what the watchdog has said so far. Whenever it hears of a signal, it ends with the server the
%   watchdog found silent: a server silent for silence seconds in the middle of a message is
%   lost, even when the message ends the instant after. After stall_watchdog:stalled the
%   watchdog is of no further use: stop it.
%
%   Needs Linux's /proc, bash, ss and getent; without them 'start' gives [] and 'watch' runs
%   transfer alone, unbounded.
%
%   See also RUN_BATCHES_ON_CLUSTER.

function result = stall_watchdog(action, varargin)
  result = [];
  switch action
    case 'start'
      result = start_watchdog(varargin{:});
    case 'watch'
      result = watch(varargin{:});
    case 'stop'
      stop_watchdog(varargin{:});
  end
end

function watchdog = start_watchdog(silence)
  watchdog = [];
  pid = getpid();
  if ~exist(sprintf('/proc/%d/task/%d/status', pid, pid), 'file') || ...
     system('for tool in bash ss getent; do command -v $tool >/dev/null || exit 1; done') ~= 0
    return;
  end
  step = min(0.5, silence / 10);
  [in, out, child] = popen2('bash', {'-c', watchdog_script(), 'stall_watchdog', sprintf('%d', pid), ...
                                     sprintf('%d', round(silence * 1e6)), sprintf('%.3f', step)});
  watchdog = struct('in', in, 'out', out, 'pid', child, 'silence', silence);
end

% Commands on the watchdog's input: "arm HOST" when a transfer with server HOST starts, "off" when
% it ends, "sync" to have it answer "synced"; the end of the input ends the watchdog. It answers
% "stalled HOST" on its output when it interrupted a transfer with server HOST. It takes its
% commands in order and interrupts only while armed, so "synced" comes after every answer about
% the transfers before the "sync". It first closes every descriptor it inherited beyond its own
% three, so that it holds no connection open; Ctrl-C, meant for the client, leaves it running. ss
% takes an IPv6 address in brackets.
function script = watchdog_script()
  script = strjoin({
    'for fd in $(ls /proc/$$/fd); do [ "$fd" -gt 2 ] && eval "exec $fd>&-"; done 2>/dev/null'
    'trap "" INT'
    'parent=$1 silence_us=$2 step=$3'
    'addresses_of() { getent ahosts "$1" | awk ''{print (index($1, ":") ? "[" $1 "]" : $1)}'' | sort -u; }'
    'moved() {'
    '  for address in $addresses; do ss -tinpH dst "$address"; done 2>/dev/null | awk -v me="pid=$parent," '' '
    '    index($0, me) {mine = 1; next}'
    '    mine {for (i = 1; i <= NF; i++) if ($i ~ /^bytes_(received|acked):/) {split($i, f, ":"); n += f[2]}}'
    '    {mine = 0}'
    '    END {print n + 0}'''
    '}'
    'unblocked() {'
    '  local mask; mask=$(awk ''/^SigBlk:/ {print $2}'' /proc/$parent/task/$parent/status)'
    '  [ $(( 0x$mask & 2 )) -eq 0 ]'
    '}'
    'armed=no'
    'while :; do'
    '  if [ $armed = no ]; then read -r command host || exit 0; status=0'
    '  else read -r -t $step command host; status=$?; fi'
    '  if [ $status -gt 128 ]; then'
    '    now=${EPOCHREALTIME/./} count=$(moved)'
    '    if [ "$count" != "$last_count" ]; then last_count=$count last_move=$now'
    '    elif [ $(( now - last_move )) -ge $silence_us ] && unblocked; then'
    '      kill -INT $parent; armed=no; echo "stalled $armed_host"'
    '    fi'
    '    continue'
    '  fi'
    '  [ $status -eq 0 ] || exit 0'
    '  case $command in'
    '    arm) armed=yes armed_host=$host addresses=$(addresses_of "$host")'
    '         last_count=$(moved) last_move=${EPOCHREALTIME/./} ;;'
    '    off) armed=no ;;'
    '    sync) echo synced ;;'
    '  esac'
    'done'}, char(10));
end

function value = watch(watchdog, host, transfer)
  if isempty(watchdog)
    value = transfer();
    return;
  end
  command(watchdog, ['arm ' host]);
  failure = [];
  try
    value = transfer();
  catch failure
  end
  command(watchdog, 'off');
  stalled = stalled_server(watchdog, ~isempty(failure));
  if ~isempty(stalled)
    error('stall_watchdog:stalled', 'Server %s: nothing moved for %.0f seconds in the middle of a message.', ...
          stalled, watchdog.silence);
  end
  if ~isempty(failure)
    rethrow(failure);
  end
end

function command(watchdog, line)
  fputs(watchdog.in, [line char(10)]);
  fflush(watchdog.in);
end

% The server of a transfer the watchdog has interrupted, or ''. With wait, the first answer to a
% "sync", within silence seconds, else an answer already given. The watchdog interrupts at most
% once per transfer and answers "synced" only when asked, after a failure, so an answer is
% always one line on its own, as select, which sees the pipe and not what fgetl has buffered,
% needs; after an answer that names a server, two lines may have come at once, and the watchdog
% is then of no further use.
function server = stalled_server(watchdog, wait)
  server = '';
  timeout = 0;
  if wait
    command(watchdog, 'sync');
    timeout = watchdog.silence;
  end
  [~, ready] = select(watchdog.out, [], [], timeout);
  if ~isempty(ready)
    line = fgetl(watchdog.out);
    if ischar(line) && strncmp(line, 'stalled ', 8)
      server = line(9:end);
    end
  end
end

function stop_watchdog(watchdog)
  if isempty(watchdog)
    return;
  end
  fclose(watchdog.in);
  fclose(watchdog.out);
  kill(watchdog.pid, 9);
  waitpid(watchdog.pid);
end

%!test
%! % A watched transfer gives its value, and its own error when it fails without a stall; one that
%! % outlasts the silence outside the package's transfers (SIGINT blocked, as Octave keeps it) is
%! % left alone. The watchdog holds none of this process's descriptors (a connection it held would
%! % stay open after the client closed it), and stop leaves no process behind.
%! pkg load parallel
%! [reader, writer] = pipe ();
%! watchdog = stall_watchdog ("start", 0.2);
%! unwind_protect
%!   assert (! isempty (watchdog), "no watchdog on this machine");
%!   assert (stall_watchdog ("watch", watchdog, "localhost", @() 42), 42);
%!   try
%!     stall_watchdog ("watch", watchdog, "localhost", @() error ("test:own", "its own error"));
%!     identifier = "(no error)";
%!   catch failure
%!     identifier = failure.identifier;
%!   end_try_catch
%!   assert (identifier, "test:own");
%!   started = tic ();
%!   assert (stall_watchdog ("watch", watchdog, "localhost", @() 7 + 0 * numel (evalc ("pause (1)"))), 7);
%!   assert (toc (started) >= 1);
%!   % A step of the watchdog holds a pipe of its own while it runs, longer on a loaded machine:
%!   % what it holds between steps is what counts, so look again for up to 5 s.
%!   looked = tic ();
%!   do
%!     pause (0.3);
%!     held = sort (str2double (setdiff (readdir (sprintf ("/proc/%d/fd", watchdog.pid)), {"."; ".."})));
%!   until (isequal (held, [0; 1; 2]) || toc (looked) > 5)
%!   assert (held, [0; 1; 2]);
%! unwind_protect_cleanup
%!   stall_watchdog ("stop", watchdog);
%!   fclose (reader);
%!   fclose (writer);
%! end_unwind_protect
%! assert (! exist (sprintf ("/proc/%d", watchdog.pid), "dir"));

%!function fake = answering_watchdog (answer, delay, silence)
%!  % Stands in for the watchdog's process: it gives answer (if any) delay seconds after its start.
%!  script = sprintf ("sleep %g; [ -n '%s' ] && echo '%s'; sleep 30", delay, answer, answer);
%!  [in, out, pid] = popen2 ("bash", {"-c", script});
%!  fake = struct ("in", in, "out", out, "pid", pid, "silence", silence);
%!endfunction

%!test
%! % Whatever transfer the watchdog's signal meets, the error names the server that the watchdog
%! % found silent and no other, even when its answer comes after the transfer (0.3 s, with node-b)
%! % has failed; a transfer that fails with no signal keeps its own error, and waits for the
%! % watchdog at most the silence allowed.
%! pkg load parallel
%! % the watchdog's answer, its delay, the transfer fails, the error's identifier
%! cases = {
%!   "stalled node-a", 0,   true,  "stall_watchdog:stalled"
%!   "stalled node-a", 0,   false, "stall_watchdog:stalled"
%!   "stalled node-a", 0.8, true,  "stall_watchdog:stalled"
%!   "synced",         0,   true,  "test:own"
%!   "",               0,   true,  "test:own"};
%! for c = 1:rows (cases)
%!   [answer, delay, fails, identifier] = cases{c, :};
%!   fake = answering_watchdog (answer, delay, 2);
%!   transfer = @() numel (evalc ("pause (0.3)")) + 0 * (fails && error ("test:own", "node-b failed on its own"));
%!   unwind_protect
%!     started = tic ();
%!     try
%!       stall_watchdog ("watch", fake, "node-b", transfer);
%!       failure = struct ("identifier", "(no error)", "message", "");
%!     catch failure
%!     end_try_catch
%!     elapsed = toc (started);
%!   unwind_protect_cleanup
%!     stall_watchdog ("stop", fake);
%!   end_unwind_protect
%!   named = "node-b failed on its own";
%!   if (strcmp (identifier, "stall_watchdog:stalled"))
%!     named = "Server node-a: nothing moved for 2 seconds in the middle of a message.";
%!   endif
%!   assert (strcmp (failure.identifier, identifier) && strcmp (failure.message, named), ...
%!           "case %d: %s: %s", c, failure.identifier, failure.message);
%!   assert (elapsed < 2 + 1 && (! isempty (answer) || elapsed >= 2), "case %d: %.1f s", c, elapsed);
%! endfor
