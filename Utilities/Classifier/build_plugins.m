function build_plugins(output_dir)
%BUILD_PLUGINS Compile the plug-ins inside the running host, exact to the last bit.
%   build_plugins()            builds every plug-in of cmake/plugins.json (ClassGridScores,
%                              ClassMoments, ClassNeighbors, ClassScore, RivalMoments) beside
%                              this file.
%   build_plugins(output_dir)  builds them into output_dir, with their help files beside them.
%
%   GNU Octave: mkoctfile --mex; the plug-ins (.mex) bind to the Octave process when loaded.
%   MATLAB: mex -compatibleArrayDims (32-bit array dimensions); the plug-ins get mexext.
%
%   The compiler must be GCC or Clang (on Windows, MinGW-w64: mex -setup C++). The plug-ins, their
%   sources and the options that keep every result exact are read from cmake/plugins.json of this
%   source tree, which every build of the project follows; the options come after any flags in
%   CXXFLAGS, so -ffast-math there cannot change a result. Run it from a source checkout: the
%   installed packages carry no sources. It reads the definition with jsondecode (Octave 7 or
%   later, MATLAB R2016b or later).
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
  definition = jsondecode(fileread(fullfile(root, 'cmake', 'plugins.json')));
  exports_dir = fullfile(root, 'cmake', 'exports');
  plugins = definition.plugins;

  for p = 1:numel(plugins)
    name = plugins(p).name;
    sources = fullfile(here, [{[name '.cpp']}, words(plugins(p).core, exports_dir), ...
                              words(definition.frame, exports_dir)]);
    if exist('OCTAVE_VERSION', 'builtin')
      build_octave_plugin(name, sources, here, output_dir, definition, exports_dir);
    else
      build_matlab_plugin(name, sources, here, root, output_dir, definition, exports_dir);
    end
    help_file = fullfile(here, [name '.m']);
    target = fullfile(output_dir, [name '.m']);
    if ~exist(target, 'file') || ~strcmp(fileread(target), fileread(help_file))
      copyfile(help_file, target);
    end
    fprintf('built %s\n', fullfile(output_dir, name));
  end
end

function build_octave_plugin(name, sources, here, output_dir, definition, exports_dir)
  % The options go through the environment so that they follow the user's CXXFLAGS and LDFLAGS.
  saved = {getenv('CXXFLAGS'), getenv('LDFLAGS')};
  restore = onCleanup(@() restore_flags(saved));
  setenv('CXXFLAGS', strjoin([{strtrim(mkoctfile('-p', 'CXXFLAGS')), standard_option(definition)}, ...
                              words(definition.exact_compile, exports_dir)], ' '));
  setenv('LDFLAGS', strjoin([{strtrim(mkoctfile('-p', 'LDFLAGS'))}, words(definition.exact_link, exports_dir)], ' '));
  % mkoctfile passes the output path to the linker unquoted, so the plug-in is linked inside its
  % folder under its bare name: an output folder with spaces in its path works.
  start_dir = pwd;
  back = onCleanup(@() cd(start_dir));
  cd(output_dir);
  octave = definition.hosts.octave;
  [output, status] = run_mkoctfile([{'--mex'}, words(octave.compile, exports_dir), {['-I' here]}, ...
                                    words(octave.link, exports_dir), {'-o', [name '.mex']}, sources]);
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

function build_matlab_plugin(name, sources, here, root, output_dir, definition, exports_dir)
  if ispc
    compiler = mex.getCompilerConfigurations('C++', 'Selected');
    if isempty(compiler) || isempty(strfind(lower(compiler.Name), 'mingw'))
      error('build_plugins:compiler', ...
            'Select the MinGW-w64 C++ compiler first (mex -setup C++): the exact-arithmetic options are GCC options.');
    end
  end
  % mex links against the running host's own libraries and export list.
  compile_flags = strjoin([{standard_option(definition)}, words(definition.exact_compile, exports_dir)], ' ');
  link_flags = strjoin(words(definition.exact_link, exports_dir), ' ');
  % The project's own declarations of the host interface, with 32-bit array dimensions.
  mex('-compatibleArrayDims', '-outdir', output_dir, '-output', name, ['-I' here], ...
      ['-I' fullfile(root, 'host', 'include')], ['CXXFLAGS=$CXXFLAGS ' compile_flags], ...
      ['LDFLAGS=$LDFLAGS ' link_flags], sources{:});
end

function option = standard_option(definition)
  option = ['-std=c++' definition.cxx_standard];
end

% A list of the definition as a row of strings, with the export folder in place of $(EXPORTS):
% jsondecode gives a column of strings, or an empty double for an empty list.
function list = words(value, exports_dir)
  if isempty(value)
    list = {};
  else
    list = reshape(strrep(value, '$(EXPORTS)', exports_dir), 1, []);
  end
end
