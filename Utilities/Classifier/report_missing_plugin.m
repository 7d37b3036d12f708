%REPORT_MISSING_PLUGIN End a call that reached a plug-in's help file instead of the plug-in.
%   report_missing_plugin(help_file)
%
%   help_file is the help file's path without its extension, as mfilename('fullpath') gives it
%   there. When a compiled plug-in of the same name lies in another folder of the path (or in the
%   current folder), the help file shadows it: the call ends with <name>:shadowed, naming the folder
%   that must come first. Otherwise it ends with <name>:notBuilt. It stays on the path rather than in private/: the
%   Octave package installs the help files beside the plug-ins, a folder from which private/ is
%   out of reach.
%
%   See also CLASSNEIGHBORS, CLASSMOMENTS, CLASSSCORE, RIVALMOMENTS, BUILD_PLUGINS.

function report_missing_plugin(help_file)
  [help_folder, name] = fileparts(help_file);
  plugin_file = [name '.' mexext];
  folders = [{pwd}, strsplit(path, pathsep)];
  for f = 1:numel(folders)
    folder = folders{f};
    if ~any(strcmp(folder, {'.', help_folder})) && any(exist(fullfile(folder, plugin_file), 'file') == [2 3])
      if strcmp(help_folder, pwd)
        remedy = sprintf('change to another folder, since the current folder %s comes first', help_folder);
      else
        remedy = sprintf('put %s before %s on the path, for example with addpath(''%s'')', folder, ...
                         help_folder, folder);
      end
      error([name ':shadowed'], 'The help file %s.m shadows the plug-in %s: %s.', help_file, ...
            fullfile(folder, plugin_file), remedy);
    end
  end
  error([name ':notBuilt'], 'The %s plug-in is not built or not on the path.', name);
end
