%RUN_OPTION_TABLE The options of how a call's samples are laid out and its batches run.
%   [defaults, kinds] = run_option_table()
%
%   BatchSize, Progress, Workers, Cluster, ObservationsIn and Threads, with the defaults and kinds
%   that CHECKED_OPTIONS takes: one table for LOCAL_GAUSSIAN_CLASSIFY, LOCAL_GAUSSIAN_FIT and
%   LOCAL_GAUSSIAN_PREDICT, which each add their own options to it (WITH_OPTIONS).
%
%   See also CHECKED_OPTIONS, FIT_OPTION_TABLE, WITH_OPTIONS.

function [defaults, kinds] = run_option_table()
  defaults = struct('BatchSize', [], 'Progress', true, 'Workers', 1, 'Cluster', [], ...
                    'ObservationsIn', 'columns', 'Threads', default_thread_count());
  kinds = struct('BatchSize', 'size', 'Progress', 'flag', 'Workers', 'count', 'Cluster', 'cluster', ...
                 'ObservationsIn', 'layout', 'Threads', 'count');
end
