function test_installed_package (archive, name, plugin_list, work_dir, cases_file, results_file)
  % Installs the package archive as a user would, into a throwaway prefix, loads it and checks
  % what the user gets: the plug-ins resolve to the compiled files with their help, the demo runs,
  % every test block of every installed function passes, and the case table's results are written
  % for the test host to check bit for bit.
  if (exist (work_dir, "dir"))
    confirm_recursive_rmdir (false, "local");
    rmdir (work_dir, "s");
  endif
  prefix = fullfile (work_dir, "prefix");
  mkdir (prefix);
  pkg ("local_list", fullfile (work_dir, "octave_packages"));
  pkg ("prefix", prefix, prefix);

  started = tic;
  pkg ("install", "-local", archive);
  printf ("installed %s in %.1f s\n", archive, toc (started));
  pkg ("load", name);
  installed = pkg ("list", name);
  package_dir = installed{1}.dir;

  % The build's list of plug-ins, separated by commas.
  plugins = strsplit (plugin_list, ",");
  plugin_dir = fileparts (which (plugins{1}));
  for p = 1:numel (plugins)
    [~, ~, ext] = fileparts (which (plugins{p}));
    if (! strcmp (ext, ".mex") || ! strcmp (fileparts (which (plugins{p})), plugin_dir))
      error ("%s resolves to %s, not to the installed plug-in", plugins{p}, which (plugins{p}));
    endif
    if (exist (fullfile (package_dir, [plugins{p} ".m"]), "file"))
      error ("a %s.m outside the plug-in folder would shadow the plug-in", plugins{p});
    endif
    text = strtrim (get_help_text (plugins{p}));
    if (! strncmp (text, upper (plugins{p}), numel (plugins{p})))
      error ("help %s gives no help text", plugins{p});
    endif
  endfor

  % The demo finds its data in the installed layout and draws its picture.
  if (! exist ("run_demo", "file"))
    error ("pkg load put no run_demo on the path: the demo folder is missing from the package");
  endif
  picture = fullfile (work_dir, "leave_one_out_accuracy.png");
  printed = evalc ("run_demo (picture)");
  if (isempty (strfind (printed, "iris.csv")) || isempty (strfind (printed, "wine_data.csv")) ...
      || numel (strfind (printed, "held out:")) != 2)
    error ("the installed demo did not classify both data sets:\n%s", printed);
  endif
  [fid, message] = fopen (picture, "r");
  if (fid < 0)
    error ("the installed demo wrote no picture (%s):\n%s", message, printed);
  endif
  signature = fread (fid, 8, "uint8").';
  fclose (fid);
  if (! isequal (signature, [137 80 78 71 13 10 26 10]))
    error ("the installed demo's picture %s is not a PNG", picture);
  endif
  printf ("the installed demo classified both data sets and drew a PNG\n");

  % The test blocks of every installed function, as `test` runs them for each name.
  % The test blocks call the internal helpers by name, the helpers' own and those that check a
  % function against a helper, which only the package's own functions can: private/ joins the
  % path for the tests alone.
  private_dir = fullfile (package_dir, "private");
  files = [dir(fullfile (package_dir, "*.m")); dir(fullfile (package_dir, "demo", "*.m"));
           dir(fullfile (plugin_dir, "*.m")); dir(fullfile (private_dir, "*.m"))];
  failed = {};
  total = 0;
  for f = 1:numel (files)
    [~, fname] = fileparts (files(f).name);
    addpath (private_dir);
    [passed, count] = test (fname, "quiet", stdout);
    rmpath (private_dir);
    printf ("%-28s %d of %d tests passed\n", fname, passed, count);
    total += count;
    if (passed < count)
      failed{end+1} = fname;
    endif
    if (any (strcmp (fname, plugins)) && count == 0)
      failed{end+1} = [fname " (no tests installed)"];
    endif
  endfor
  if (! isempty (failed))
    error ("tests failed in: %s", strjoin (failed, ", "));
  endif
  printf ("%d tests in %d installed files passed\n", total, numel (files));

  run_cases (plugin_dir, cases_file, results_file);
endfunction
