%SERVE_CLUSTER_ROUND The server's side of one round of RUN_BATCHES_ON_CLUSTER, in Octave.
%   serve_cluster_round(send, job, batches, num_outputs, stripes, beat)
%
%   Runs the batches of a round in one forked process per element of stripes (process k runs the
%   batches numbered in stripes{k}; BATCH_PLAN's 'round' gives them, every batch in one stripe)
%   and answers through send, a function handle that sends one message to the client:
%   {'beat', []} at least every beat seconds while the processes work, then
%   {'done', outputs} with outputs{b, :} the num_outputs outputs of job(batches{b}{:}). The client
%   thus hears from a server that is alive however long a batch takes, and from a stopped or dead
%   one not at all.
%
%   A batch that raises an error, or a process that ends without its result, ends the round with
%   an error naming the cause. When the round ends early for any reason, a failed send (the client
%   has gone) among them, every process still running is killed: an abandoned round does not go on
%   using the server. RUN_BATCHES_ON_CLUSTER sends this file's text to the servers with every call,
%   so they run the client's version of it. It stays on the path rather than in private/: the
%   servers call it by name.
%
%   See also RUN_BATCHES_ON_CLUSTER.

function serve_cluster_round(send, job, batches, num_outputs, stripes, beat)
  num_batches = numel(batches);
  num_processes = numel(stripes);
  children = zeros(1, num_processes);
  pipes = -ones(1, num_processes);
  outputs = cell(num_batches, num_outputs);
  failure = [];
  try
    for k = 1:num_processes
      [pipes(k), writer, status] = pipe();
      if status == 0
        children(k) = fork();
      end
      if status ~= 0 || children(k) < 0
        error('serve_cluster_round:noProcess', 'could not start a process for the batches');
      elseif children(k) == 0
        % The child: its result, or the message of its error, goes through the pipe; whatever
        % happens it ends here, without Octave's exit sequence, which would touch the client's
        % connection that it shares with its parent.
        try
          mine = stripes{k};
          results = cell(numel(mine), num_outputs);
          for b = 1:numel(mine)
            [results{b, :}] = job(batches{mine(b)}{:});
          end
          reply = {true, results};
        catch batch_error
          reply = {false, batch_error.message};
        end
        try
          fsave(writer, reply);
          fclose(writer);
        catch
        end
        feval('__exit__', 0);
      end
      fclose(writer);
    end
    pending = 1:num_processes;
    last_beat = tic();
    while ~isempty(pending)
      [~, ready] = select(pipes(pending), [], [], max(0, beat - toc(last_beat)));
      if toc(last_beat) >= beat
        send({'beat', []});
        last_beat = tic();
      end
      for k = pending(ready)
        try
          % evalc keeps fload's own note of a broken stream off the server's console.
          evalc('reply = fload(pipes(k));');
        catch
          reply = {false, 'a process running its batches ended without a result'};
        end
        waitpid(children(k));
        children(k) = 0;
        if ~reply{1}
          error('serve_cluster_round:batchFailed', '%s', reply{2});
        end
        outputs(stripes{k}, :) = reply{2};
      end
      pending = pending(~ismember(pending, pending(ready)));
    end
  catch failure
  end
  % One function, no subfunctions: the servers define it from this text.
  for k = find(children > 0)
    kill(children(k), 9);
    waitpid(children(k));
  end
  for k = find(pipes >= 0)
    fclose(pipes(k));
  end
  if ~isempty(failure)
    rethrow(failure);
  end
  send({'done', outputs});
end

%!function messages = served (job, batches, num_outputs, stripes, beat)
%!  % Runs a round with a send that writes to a pipe; returns the messages sent, in order.
%!  pkg load parallel
%!  [reader, writer] = pipe ();
%!  unwind_protect
%!    serve_cluster_round (@(message) fsave (writer, message), job, batches, num_outputs, stripes, beat);
%!    fsave (writer, "end of round");
%!    fflush (writer);
%!    messages = {};
%!    while (! ischar (message = fload (reader)))
%!      messages{end + 1} = message;
%!    endwhile
%!  unwind_protect_cleanup
%!    fclose (writer);
%!    fclose (reader);
%!  end_unwind_protect
%!endfunction

%!function y = after_pause (seconds, y, action)
%!  % y after a pause; batch 2 then calls action, if given.
%!  pause (seconds);
%!  if (nargin > 2 && y == 2)
%!    action ();
%!  endif
%!endfunction

%!function no_children_left ()
%!  assert (waitpid (-1, WNOHANG) < 0, "a process of the round is still running");
%!endfunction

%!test
%! % Every batch's outputs, in batch order, whether one, three or five processes run them, each its
%! % stripe in any order.
%! batches = {{1, 2}; {3, 4}; {5, 6}; {7, 8}; {9, 10}};
%! for stripes = {{1:5}, {[1 4], [2 5], 3}, {4, [5 1], [3 2]}, num2cell(5:-1:1)}
%!   messages = served (@(a, b) deal (a + b, a * b), batches, 2, stripes{1}, 60);
%!   assert (numel (messages), 1);
%!   assert (messages{1}{1}, "done");
%!   assert (messages{1}{2}, {3, 2; 7, 12; 11, 30; 15, 56; 19, 90});
%! endfor
%! no_children_left ();

%!test
%! % Batches longer than the beat: beats while they run, then the outputs.
%! messages = served (@after_pause, {{0.8, 1}; {0.8, 2}}, 1, {1, 2}, 0.1);
%! kinds = cellfun (@(m) m{1}, messages, "UniformOutput", false);
%! assert (numel (kinds) >= 4 && all (strcmp (kinds(1:end - 1), "beat")), strjoin (kinds, " "));
%! assert (messages{end}, {"done", {1; 2}});
%! no_children_left ();

%!test
%! % A batch that fails, a process that dies without its result, a send that fails: each ends the
%! % round at once with its cause, and kills the process still busy with a batch of 60 s.
%! pkg load parallel
%! % job, the send of the beats, the message expected
%! cases = {
%!   @(s, x) after_pause (s, x, @() error ("test:deliberate", "deliberate failure %d", x)), @(m) [], "deliberate failure 2"
%!   @(s, x) after_pause (s, x, @() kill (getpid (), 9)), @(m) [], "ended without a result"
%!   @after_pause, @(m) error ("test:gone", "the client has gone"), "the client has gone"
%! };
%! for c = 1:rows (cases)
%!   [job, send, expected] = cases{c, :};
%!   started = tic ();
%!   try
%!     serve_cluster_round (send, job, {{60, 1}; {0.2, 2}}, 1, {1, 2}, 0.1);
%!     message = "(no error)";
%!   catch failure
%!     message = failure.message;
%!   end_try_catch
%!   assert (! isempty (strfind (message, expected)), "case %d: %s", c, message);
%!   assert (toc (started) < 20, "case %d took %.1f s", c, toc (started));
%!   no_children_left ();
%! endfor
