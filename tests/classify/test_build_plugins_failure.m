function test_build_plugins_failure()
  % A build that the compiler refuses ends with build_plugins:failed and the compiler's own words.
  saved = getenv('CXXFLAGS');
  output_dir = [tempname() ' with spaces'];
  cleanup = onCleanup(@() restore(saved, output_dir));
  setenv('CXXFLAGS', '-include no_such_header_for_this_test.h');
  [id, message] = caught_error(@() build_plugins(output_dir));
  assert(strcmp(id, 'build_plugins:failed'), 'expected build_plugins:failed, got %s (%s)', id, message);
  assert(~isempty(strfind(message, 'no_such_header_for_this_test.h: No such file or directory')), ...
         'the error should show the compiler''s message, not "%s"', message);
  fprintf('build_plugins: a failed build shows the compiler''s message\n');
end

function restore(saved, output_dir)
  setenv('CXXFLAGS', saved);
  if exist(output_dir, 'dir')
    confirm_recursive_rmdir(false, 'local');
    rmdir(output_dir, 's');
  end
end
