%RUN_QUERY_BATCHES Runs a job on every batch of queries, in this process, in worker processes or
%   on cluster servers.
%   results = run_query_batches(job, plan, num_outputs, show_progress, caller, check)
%
%   plan is what BATCH_PLAN gave: the batches, the self batches, where they run and the threads of
%   each. job is called as [out_1, ..., out_n] = job(plan.batches{b}, plan.self_batches{b}, threads)
%   for every batch b, n = num_outputs, threads plan.threads, or on a cluster server the threads of
%   that server's processes (plan.cluster.threads); results{o}{b} is output o of batch b. Where
%   plan.where is 'workers' the batches run in plan.processes worker processes: parcellfun from
%   Octave's parallel package (loaded when installed; a warning and a serial run when not), parfor
%   in MATLAB. show_progress shows an updating line that names the caller. Where it is 'cluster' the
%   batches run on the servers of plan.cluster (RUN_BATCHES_ON_CLUSTER, whose errors name the
%   caller). check, a function handle, is true when the outputs of a batch that came from a server
%   are what job gives: check(outputs, plan.batches{b}, plan.self_batches{b}), outputs the 1 x n
%   cell of them; a server whose outputs fail it ends the call with caller:serverFailed naming it.
%   The results do not depend on where a batch ran.
%
%   See also BATCH_PLAN, LOCAL_GAUSSIAN_CLASSIFY, LOCAL_GAUSSIAN_FIT.

function results = run_query_batches(job, plan, num_outputs, show_progress, caller, check)
  threads = plan.threads;
  with_threads = @(queries, self) job(queries, self, threads);
  switch plan.where
    case 'cluster'
      results = run_on_cluster(job, plan.batches, plan.self_batches, num_outputs, show_progress, ...
                               caller, plan.cluster, check);
    case 'workers'
      results = run_on_workers(with_threads, plan.batches, plan.self_batches, num_outputs, ...
                               plan.processes, show_progress, caller);
    otherwise
      results = run_serially(with_threads, plan.batches, plan.self_batches, num_outputs, ...
                             show_progress, caller);
  end
end

function results = run_serially(job, query_batches, self_batches, num_outputs, show_progress, caller)
  num_batches = numel(query_batches);
  results = repmat({cell(num_batches, 1)}, num_outputs, 1);
  total = sum(cellfun(@(q) size(q, 2), query_batches));
  done = 0;
  shown = '';
  outputs = cell(num_outputs, 1);
  for b = 1:num_batches
    [outputs{:}] = job(query_batches{b}, self_batches{b});
    for o = 1:num_outputs
      results{o}{b} = outputs{o};
    end
    done = done + size(query_batches{b}, 2);
    if show_progress
      shown = progress_line(shown, sprintf('%s: %d of %d queries', caller, done, total));
    end
  end
  if show_progress
    fprintf(1, '\n');
  end
end

function results = run_on_workers(job, query_batches, self_batches, num_outputs, num_workers, ...
                                  show_progress, caller)
  results = cell(num_outputs, 1);
  if exist('OCTAVE_VERSION', 'builtin') ~= 0
    if ~parallel_package_loaded()
      warning([caller ':serialFallback'], ...
              'The parallel package is not installed; running in this process.');
      results = run_serially(job, query_batches, self_batches, num_outputs, show_progress, caller);
      return;
    end
    % parcellfun hands its workers this process's path, so they find the same plug-ins.
    [results{:}] = parcellfun(num_workers, job, query_batches, self_batches, ...
                              'UniformOutput', false, 'VerboseLevel', double(show_progress));
  else
    num_batches = numel(query_batches);
    batch_results = cell(num_batches, 1);
    parfor (b = 1:num_batches, num_workers)
      outputs = cell(num_outputs, 1);
      [outputs{:}] = job(query_batches{b}, self_batches{b});
      batch_results{b} = outputs;
    end
    for o = 1:num_outputs
      results{o} = cellfun(@(outputs) outputs{o}, batch_results, 'UniformOutput', false);
    end
  end
end

function results = run_on_cluster(job, query_batches, self_batches, num_outputs, show_progress, ...
                                  caller, cluster, check)
  settings = struct('caller', caller, 'plugins', {cluster.plugins}, 'progress', show_progress, ...
                    'silence', cluster.silence, 'check', check, 'thread_argument', true);
  outputs = run_batches_on_cluster(cluster.connections, job, num2cell([query_batches, self_batches], 2), ...
                                   num_outputs, settings);
  results = num2cell(outputs, 1).';
end

function ok = parallel_package_loaded()
  ok = exist('parcellfun', 'file') ~= 0;
  if ~ok
    try
      pkg('load', 'parallel');
      ok = exist('parcellfun', 'file') ~= 0;
    catch
      ok = false;
    end
  end
end
