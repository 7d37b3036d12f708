function test_missing_plugin(help_dir, plugin_dir)
  % A call that reaches a plug-in's help file says why: the help file shadows the compiled plug-in
  % (and which folder must come first), or the plug-in is not on the path at all.
  start_dir = pwd;
  restore = onCleanup(@() cd(start_dir));
  plugins = {'ClassGridScores', 'ClassMoments', 'ClassNeighbors', 'ClassScore', 'RivalMoments'};
  % folders to put first on the path (the last given ends first), folder to work in, identifier,
  % what the message must say ('%h' the help folder, '%p' the plug-in folder)
  layouts = {
    {help_dir, plugin_dir},  start_dir, 'shadowed', 'put %p before %h on the path, for example with addpath(''%p'')'
    {plugin_dir},            help_dir,  'shadowed', 'change to another folder, since the current folder %h comes first'
    {},                      start_dir, 'notBuilt', 'plug-in is not built or not on the path'
    {plugin_dir, help_dir},  start_dir, 'reached',  ''
  };
  for l = 1:size(layouts, 1)
    [first, work_dir, expected, wording] = layouts{l, :};
    rmpath(plugin_dir);
    for f = numel(first):-1:1
      addpath(first{f});
    end
    cd(work_dir);
    wording = strrep(strrep(wording, '%h', help_dir), '%p', plugin_dir);
    for p = 1:numel(plugins)
      [id, message] = caught_error(@() feval(plugins{p}, 1));
      if strcmp(expected, 'reached')
        % The plug-in itself rejects a call with no outputs.
        assert(~isempty(strfind(message, 'Too few output arguments.')), ...
               'layout %d: %s should reach the plug-in, not "%s"', l, plugins{p}, message);
      else
        assert(strcmp(id, [plugins{p} ':' expected]), 'layout %d: expected %s:%s, got %s', l, plugins{p}, ...
               expected, id);
        assert(~isempty(strfind(message, wording)), 'layout %d: the message should say "%s", not "%s"', l, ...
               wording, message);
      end
    end
    cd(start_dir);
  end
  fprintf('missing plug-ins: %d path layouts, %d plug-ins each\n', size(layouts, 1), numel(plugins));
end
