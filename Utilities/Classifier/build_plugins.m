function build_plugins(output_dir)
%BUILD_PLUGINS Compile the plug-ins inside the running host, exact to the last bit.
%   build_plugins()            builds ClassMoments, ClassNeighbors, ClassScore and RivalMoments
%                              (the list in cmake/plugins.mk) beside this file.
%   build_plugins(output_dir)  builds them into output_dir, with their help files beside them.
%
%   GNU Octave: mkoctfile --mex; the plug-ins (.mex) bind to the Octave process when loaded.
%   MATLAB: mex -compatibleArrayDims (32-bit array dimensions); the plug-ins get mexext.
%
%   The compiler must be GCC or Clang (on Windows, MinGW-w64: mex -setup C++). The plug-ins, their
%   sources and the options that keep every result exact are read from cmake/plugins.mk of this
%   source tree, which every build of the project follows; the options come after any flags in
%   CXXFLAGS, so -ffast-math there cannot change a result. Run it from a source checkout: the
%   installed packages carry no sources.
%
%   A compile or link that fails ends with build_plugins:failed and the compiler's output.
%
%   Example:
%     build_plugins(tempname())

  here = fileparts(mfilename('fullpath'));
  root = fullfile(here, '..', '..');
  if nargin < 1
    output_dir = here;
  end
  if ~exist(output_dir, 'dir')
    mkdir(output_dir);
  end
  definition = plugin_definition(fullfile(root, 'cmake', 'plugins.mk'), fullfile(root, 'cmake', 'exports'));
  plugins = definition.plugins;

  for p = 1:numel(plugins)
    name = plugins{p};
    sources = fullfile(here, [{[name '.cpp']}, definition.(['plugin_' name]), definition.frame]);
    if exist('OCTAVE_VERSION', 'builtin')
      build_octave_plugin(name, sources, here, output_dir, definition);
    else
      build_matlab_plugin(name, sources, here, root, output_dir, definition);
    end
    help_file = fullfile(here, [name '.m']);
    target = fullfile(output_dir, [name '.m']);
    if ~exist(target, 'file') || ~strcmp(fileread(target), fileread(help_file))
      copyfile(help_file, target);
    end
    fprintf('built %s\n', fullfile(output_dir, name));
  end
end

function build_octave_plugin(name, sources, here, output_dir, definition)
  % The options go through the environment so that they follow the user's CXXFLAGS and LDFLAGS.
  saved = {getenv('CXXFLAGS'), getenv('LDFLAGS')};
  restore = onCleanup(@() restore_flags(saved));
  setenv('CXXFLAGS', strjoin([{strtrim(mkoctfile('-p', 'CXXFLAGS')), standard_option(definition)}, ...
                              definition.exact_compile], ' '));
  setenv('LDFLAGS', strjoin([{strtrim(mkoctfile('-p', 'LDFLAGS'))}, definition.exact_link], ' '));
  % mkoctfile passes the output path to the linker unquoted, so the plug-in is linked inside its
  % folder under its bare name: an output folder with spaces in its path works.
  start_dir = pwd;
  back = onCleanup(@() cd(start_dir));
  cd(output_dir);
  [output, status] = run_mkoctfile([{'--mex'}, definition.compile_octave, {['-I' here]}, ...
                                    definition.link_octave, {'-o', [name '.mex']}, sources]);
  if status ~= 0
    error('build_plugins:failed', 'mkoctfile failed for %s:\n%s', name, output);
  end
end

function [output, status] = run_mkoctfile(options)
  % The mkoctfile function returns the compiler's standard output alone; its messages go to
  % standard error, so the tool is run here with both in its output.
  tool = fullfile(feval('__octave_config_info__', 'bindir'), 'mkoctfile');
  words = cellfun(@shell_quoted, [{tool}, options], 'UniformOutput', false);
  [status, output] = system([strjoin(words, ' ') ' 2>&1']);
  output = strtrim(output);
end

function quoted = shell_quoted(word)
  if ispc
    quoted = ['"' word '"'];
  else
    quoted = ['''' strrep(word, '''', '''\''''') ''''];
  end
end

function restore_flags(saved)
  names = {'CXXFLAGS', 'LDFLAGS'};
  for k = 1:numel(names)
    if isempty(saved{k})
      unsetenv(names{k});
    else
      setenv(names{k}, saved{k});
    end
  end
end

function build_matlab_plugin(name, sources, here, root, output_dir, definition)
  if ispc
    compiler = mex.getCompilerConfigurations('C++', 'Selected');
    if isempty(compiler) || isempty(strfind(lower(compiler.Name), 'mingw'))
      error('build_plugins:compiler', ...
            'Select the MinGW-w64 C++ compiler first (mex -setup C++): the exact-arithmetic options are GCC options.');
    end
  end
  % mex links against the running host's own libraries and export list.
  compile_flags = strjoin([{standard_option(definition)}, definition.exact_compile], ' ');
  link_flags = strjoin(definition.exact_link, ' ');
  % The project's own declarations of the host interface, with 32-bit array dimensions.
  mex('-compatibleArrayDims', '-outdir', output_dir, '-output', name, ['-I' here], ...
      ['-I' fullfile(root, 'host', 'include')], ['CXXFLAGS=$CXXFLAGS ' compile_flags], ...
      ['LDFLAGS=$LDFLAGS ' link_flags], sources{:});
end

function option = standard_option(definition)
  option = ['-std=c++' definition.cxx_standard{1}];
end

% The NAME = WORDS lines of the plug-in definition as a struct of word lists, a dot in NAME read
% as an underscore (plugin.ClassScore as plugin_ClassScore), with the export folder in place of
% $(EXPORTS), and the plug-ins' names, in the file's order, in .plugins.
function definition = plugin_definition(file, exports_dir)
  lines = regexp(fileread(file), '^([A-Za-z0-9_.]+)[ \t]*=[ \t]*([^\r\n]*)', 'tokens', 'lineanchors');
  if isempty(lines)
    error('build_plugins:definition', 'No plug-in definition in %s.', file);
  end
  definition = struct('plugins', {{}});
  for k = 1:numel(lines)
    key = lines{k}{1};
    words = regexp(strtrim(lines{k}{2}), '\s+', 'split');
    words = strrep(words(~cellfun('isempty', words)), '$(EXPORTS)', exports_dir);
    definition.(strrep(key, '.', '_')) = words;
    if strncmp(key, 'plugin.', 7)
      definition.plugins{end + 1} = key(8:end);
    end
  end
end
