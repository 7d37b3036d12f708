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
%   the transfer's system call with SIGINT, and 'watch' ends with stall_watchdog:stalled. The
%   parallel package takes a SIGINT during a transfer as the end of that transfer (its Ctrl-C):
%   the transfer fails and the package closes the connections, so no message is ever read from
%   the middle. The package's own handler of SIGINT, in place once a connection exists, only
%   notes it; the watchdog sends it only while this process's main thread has SIGINT unblocked,
%   as the package has it during its transfers alone. A transfer that moves, however slowly, is
%   never interrupted, and what other servers send does not count. 'stop' ends the watchdog.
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
% it ends; the end of the input ends the watchdog. It answers "stalled" on its output when it
% interrupted a transfer. It first closes every descriptor it inherited beyond its own three, so
% that it holds no connection open; Ctrl-C, meant for the client, leaves it running. ss takes an
% IPv6 address in brackets.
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
    '      kill -INT $parent; armed=no; echo stalled'
    '    fi'
    '    continue'
    '  fi'
    '  [ $status -eq 0 ] || exit 0'
    '  case $command in'
    '    arm) armed=yes addresses=$(addresses_of "$host") last_count=$(moved) last_move=${EPOCHREALTIME/./} ;;'
    '    off) armed=no ;;'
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
  if ~isempty(failure)
    % The watchdog answers right after its signal, long before the transfer's error is through.
    if stalled(watchdog)
      error('stall_watchdog:stalled', ['nothing moved for %.0f seconds in the middle of a ' ...
            'message (%s)'], watchdog.silence, failure.message);
    end
    rethrow(failure);
  end
end

function command(watchdog, line)
  fputs(watchdog.in, [line char(10)]);
  fflush(watchdog.in);
end

function answer = stalled(watchdog)
  answer = false;
  [~, ready] = select(watchdog.out, [], [], 0.2);
  if ~isempty(ready)
    answer = strcmp(fgetl(watchdog.out), 'stalled');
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
%!   pause (0.3);  % past the step the watchdog may still be in, with a pipe of its own
%!   held = setdiff (readdir (sprintf ("/proc/%d/fd", watchdog.pid)), {"."; ".."});
%!   assert (sort (str2double (held)), [0; 1; 2]);
%! unwind_protect_cleanup
%!   stall_watchdog ("stop", watchdog);
%!   fclose (reader);
%!   fclose (writer);
%! end_unwind_protect
%! assert (! exist (sprintf ("/proc/%d", watchdog.pid), "dir"));
