%RUN_QUERY_BATCHES Runs a job on every batch of queries, in this process or in worker processes.
%   results = run_query_batches(job, query_batches, self_batches, num_outputs, num_workers, ...
%                               show_progress, caller)
%
%   job is called as [out_1, ..., out_n] = job(query_batches{b}, self_batches{b}) for every batch
%   b, n = num_outputs; results{o}{b} is output o of batch b. With num_workers above 1 and more
%   than one batch the batches run in worker processes: parcellfun from Octave's parallel package
%   (loaded when installed; a warning and a serial run when not), parfor in MATLAB. show_progress
%   shows an updating line that names the caller. The results do not depend on where a batch ran.
%
%   See also LOCAL_GAUSSIAN_CLASSIFY, LOCAL_GAUSSIAN_FIT, QUERY_BATCHES.

function results = run_query_batches(job, query_batches, self_batches, num_outputs, num_workers, ...
                                     show_progress, caller)
  if num_workers > 1 && numel(query_batches) > 1
    results = run_on_workers(job, query_batches, self_batches, num_outputs, num_workers, ...
                             show_progress, caller);
  else
    results = run_serially(job, query_batches, self_batches, num_outputs, show_progress, caller);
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
      shown = show_line(shown, sprintf('%s: %d of %d queries', caller, done, total));
    end
  end
  if show_progress
    fprintf(1, '\n');
  end
end

function shown = show_line(previous, text)
  % Backspaces rather than a carriage return, so the line updates in a terminal and in MATLAB's
  % command window alike.
  fprintf(1, '%s%s', repmat(sprintf('\b'), 1, numel(previous)), text);
  if exist('OCTAVE_VERSION', 'builtin') ~= 0
    fflush(stdout);
  end
  shown = text;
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
