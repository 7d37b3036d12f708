%BATCH_JOB_PLUGINS The plug-ins that the classification batch jobs call, from the plug-in table.
%   [names, definition_file] = batch_job_plugins()
%   names = batch_job_plugins(definition_file)
%
%   names            a row of the names of the plug-ins that the table marks batch_job, in its
%                    order: those a cluster server must hold before a batch is sent to it.
%   definition_file  the table, plugins.json; without it, the one of this installation: beside
%                    this file in the archives, cmake/plugins.json in a source tree.
%
%   The table is the project's one definition of its plug-ins, which the build reads too; reading
%   it here keeps a plug-in that the jobs come to call from being left off the servers' list. It
%   takes jsondecode (Octave 7 or later, MATLAB R2016b or later).
%
%   See also BATCH_PLAN, RUN_BATCHES_ON_CLUSTER.

function [names, definition_file] = batch_job_plugins(definition_file)
  if nargin < 1
    definition_file = installed_definition_file();
  end
  definition = jsondecode(fileread(definition_file));
  plugins = definition.plugins;
  names = reshape({plugins(logical([plugins.batch_job])).name}, 1, []);
end

function file = installed_definition_file()
  here = fileparts(mfilename('fullpath'));
  file = fullfile(here, 'plugins.json');
  if ~exist(file, 'file')
    file = fullfile(here, '..', '..', '..', 'cmake', 'plugins.json');
  end
end

%!test
%! % A table of its own: the marked plug-ins in the table's order, whatever the others hold.
%! file = [tempname() ".json"];
%! cleanup = onCleanup (@() delete (file));
%! fid = fopen (file, "w");
%! fputs (fid, ['{"plugins": [{"name": "Zeta", "inputs": 2, "batch_job": true}, ' ...
%!              '{"name": "Alpha", "inputs": 3, "batch_job": false}, ' ...
%!              '{"name": "Mid", "inputs": 1, "batch_job": true}]}']);
%! fclose (fid);
%! assert (batch_job_plugins (file), {"Zeta", "Mid"});

%!test
%! % This installation's table, read here on its own: one struct array of plug-ins (the same
%! % members in the same order in every entry), the batch jobs' plug-ins those it marks, each a
%! % compiled plug-in on the path.
%! [names, file] = batch_job_plugins ();
%! plugins = jsondecode (fileread (file)).plugins;
%! assert (isstruct (plugins) && numel (plugins) > 1);
%! expected = {};
%! for p = 1:numel (plugins)
%!   assert (islogical (plugins(p).batch_job) && isscalar (plugins(p).batch_job), plugins(p).name);
%!   if (plugins(p).batch_job)
%!     expected{end + 1} = plugins(p).name;
%!   endif
%! endfor
%! assert (! isempty (expected));
%! assert (names, expected);
%! for k = 1:numel (names)
%!   assert (exist (names{k}) == 3, "%s is not a compiled plug-in on the path", names{k});
%! endfor
