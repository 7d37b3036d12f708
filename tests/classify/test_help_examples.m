function test_help_examples(source_dir)
  % The Example section of every help text in Utilities/Classifier (its private helpers too),
  % and the README's first example, run as written, from the top of the source tree (where the examples find data/),
  % each in a workspace of its own. The
  % functions users call first must have one. build_plugins' example compiles the plug-ins: the
  % build_script suite runs that same call.
  function_dir = fullfile(source_dir, 'Utilities', 'Classifier');
  private_dir = fullfile(function_dir, 'private');
  files = [dir(fullfile(function_dir, '*.m')); dir(fullfile(function_dir, '@*', '*.m'));
           dir(fullfile(private_dir, '*.m'))];
  required = {'local_gaussian_classify', 'local_gaussian_fit', 'local_gaussian_predict', ...
              'local_gaussian_crossval', 'nearest_neighbour_lists', 'ClassMoments', 'ClassNeighbors', ...
              'ClassScore', 'RivalMoments'};
  skipped = {'build_plugins'};
  here = pwd();
  restore = onCleanup(@() cd(here));
  cd(source_dir);
  run = {};
  failed = {};
  for f = 1:numel(files)
    [~, name] = fileparts(files(f).name);
    code = example_of(fullfile(files(f).folder, files(f).name));
    if isempty(code) || any(strcmp(name, skipped))
      continue;
    end
    % A private helper's example calls it by name, as only the folder above can: private/ joins
    % the path for that example alone.
    is_private = strcmp(files(f).folder, private_dir);
    if is_private
      addpath(private_dir);
    end
    [ok, message] = runs(code);
    if is_private
      rmpath(private_dir);
    end
    run{end + 1} = name;
    if ~ok
      failed{end + 1} = sprintf('%s: %s\n%s', name, message, code);
    end
  end
  % The README's first example too, but its addpath line: this test's path already holds the
  % build's plug-ins, wherever the build is.
  readme = fileread(fullfile(source_dir, 'README.md'));
  blocks = strsplit(readme(strfind(readme, 'One example'):end), '```');
  code = regexprep(blocks{2}, '^\s*addpath[^\n]*\n', '');
  [ok, message] = runs(code);
  run{end + 1} = 'README.md';
  if ~ok
    failed{end + 1} = sprintf('README.md: %s\n%s', message, code);
  end
  missing = setdiff(required, run);
  assert(isempty(missing), 'these help texts have no Example: %s', strjoin(missing, ', '));
  assert(isempty(failed), 'help examples that fail as written:\n%s', strjoin(failed, sprintf('\n')));
  fprintf('help examples: %d run as written (%s)\n', numel(run), strjoin(run, ', '));
end

function code = example_of(file)
  % The lines after "%   Example..." that are indented further, without their comment marks.
  text = fileread(file);
  lines = strsplit(text, sprintf('\n'));
  start = find(~cellfun(@isempty, regexp(lines, '^%   Examples?\>')), 1);
  code = '';
  if isempty(start)
    return;
  end
  body = {};
  for l = start + 1:numel(lines)
    if isempty(regexp(lines{l}, '^%     ', 'once'))
      break;
    end
    body{end + 1} = lines{l}(6:end);
  end
  code = strjoin(body, sprintf('\n'));
end

function [ok, message] = runs(code)
  % code, evaluated here: a workspace of its own, its output captured.
  ok = true;
  message = '';
  try
    evalc(code);
  catch err
    ok = false;
    message = err.message;
  end
end
