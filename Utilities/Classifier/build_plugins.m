function build_plugins(output_dir)
%BUILD_PLUGINS Compile the plug-ins inside the running host, exact to the last bit.
%   build_plugins()            builds ClassMoments, ClassNeighbors, ClassScore and RivalMoments
%                              (the list in cmake/Plugins.cmake) beside this file.
%   build_plugins(output_dir)  builds them into output_dir, with their help files beside them.
%
%   GNU Octave: mkoctfile --mex; the plug-ins (.mex) bind to the Octave process when loaded.
%   MATLAB: mex -compatibleArrayDims (32-bit array dimensions); the plug-ins get mexext.
%
%   The compiler must be GCC or Clang (on Windows, MinGW-w64: mex -setup C++). The options that
%   keep every result exact are read from cmake/ExactArithmetic.cmake of this source tree and come
%   after any flags in CXXFLAGS, so -ffast-math there cannot change a result. Run it from a source
%   checkout: the installed packages carry no sources.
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
  exact = cmake_list(fullfile(root, 'cmake', 'ExactArithmetic.cmake'), 'CLASSIFIER_EXACT_OPTIONS');
  plugins = cmake_list(fullfile(root, 'cmake', 'Plugins.cmake'), 'CLASSIFIER_PLUGINS');

  % Every plug-in is linked with all of the shared sources; what it does not call it never runs.
  library = [source_paths(here, '*.cpp'), source_paths(fullfile(here, 'shared'), '*.cpp')];
  library = library(~ismember(library, fullfile(here, strcat(plugins, '.cpp'))));

  for p = 1:numel(plugins)
    name = plugins{p};
    sources = [{fullfile(here, [name '.cpp'])}, library];
    if exist('OCTAVE_VERSION', 'builtin')
      build_octave_plugin(name, sources, here, root, output_dir, exact);
    else
      build_matlab_plugin(name, sources, here, root, output_dir, exact);
    end
    help_file = fullfile(here, [name '.m']);
    target = fullfile(output_dir, [name '.m']);
    if ~exist(target, 'file') || ~strcmp(fileread(target), fileread(help_file))
      copyfile(help_file, target);
    end
    fprintf('built %s\n', fullfile(output_dir, name));
  end
end

function build_octave_plugin(name, sources, here, root, output_dir, exact)
  % The options go through the environment so that they follow the user's CXXFLAGS and LDFLAGS.
  saved = {getenv('CXXFLAGS'), getenv('LDFLAGS')};
  restore = onCleanup(@() restore_flags(saved));
  setenv('CXXFLAGS', strjoin([{strtrim(mkoctfile('-p', 'CXXFLAGS')), '-std=c++17'}, exact], ' '));
  setenv('LDFLAGS', strjoin([{strtrim(mkoctfile('-p', 'LDFLAGS'))}, exact], ' '));
  % No host library: mexFunction alone is exported and the host operations bind at load time.
  map = fullfile(root, 'cmake', 'exports', 'octave.map');
  % mkoctfile passes the output path to the linker unquoted, so the plug-in is linked inside its
  % folder under its bare name: an output folder with spaces in its path works.
  start_dir = pwd;
  back = onCleanup(@() cd(start_dir));
  cd(output_dir);
  [output, status] = run_mkoctfile([{'--mex', '-DCLASSIFIER_HOST_OCTAVE', ['-I' here], '-Wl,--as-needed', ...
                                     ['-Wl,--version-script=' map], '-o', [name '.mex']}, sources]);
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

function build_matlab_plugin(name, sources, here, root, output_dir, exact)
  if ispc
    compiler = mex.getCompilerConfigurations('C++', 'Selected');
    if isempty(compiler) || isempty(strfind(lower(compiler.Name), 'mingw'))
      error('build_plugins:compiler', ...
            'Select the MinGW-w64 C++ compiler first (mex -setup C++): the exact-arithmetic options are GCC options.');
    end
  end
  flags = strjoin(exact, ' ');
  % The project's own declarations of the host interface, with 32-bit array dimensions.
  mex('-compatibleArrayDims', '-outdir', output_dir, '-output', name, ['-I' here], ...
      ['-I' fullfile(root, 'host', 'include')], ['CXXFLAGS=$CXXFLAGS -std=c++17 ' flags], ...
      ['LDFLAGS=$LDFLAGS ' flags], sources{:});
end

function paths = source_paths(folder, pattern)
  listing = dir(fullfile(folder, pattern));
  paths = sort(fullfile(folder, {listing.name}));
end

% The words of set(VARIABLE ...) in a CMake file of this tree.
function words = cmake_list(cmake_file, variable)
  tokens = regexp(fileread(cmake_file), ['set\(' variable '([^)]*)\)'], 'tokens', 'once');
  if isempty(tokens)
    error('build_plugins:cmakeList', 'No %s in %s.', variable, cmake_file);
  end
  words = regexp(strtrim(tokens{1}), '\s+', 'split');
end
