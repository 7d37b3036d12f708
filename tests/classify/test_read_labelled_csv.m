function test_read_labelled_csv(data_dir)
  % The reader on a small file of each shape it must take or refuse, and on the bundled data.
  file = [tempname() '.csv'];
  cleanup = onCleanup(@() delete(file));

  write_file(file, sprintf('2,3,a,b,c\r\n1.5,-2,3e2,2\r\n4,5,6,0\r\n'));
  [X, y, names] = read_labelled_csv(file);
  assert(isequal(X, [1.5 4; -2 5; 300 6]) && isequal(y, [2 0]) && isequal(names, {'a', 'b', 'c'}), ...
         'a small file with CRLF line ends should read back exactly');

  bad_files = {
    'no header'               ''
    'header without classes'  sprintf('1,2\n1,2,0\n')
    'header count not a number' sprintf('x,2,a\n1,2,0\n')
    'a value missing'         sprintf('2,2,a,b\n1,2,0\n3,1\n')
    'a sample too many'       sprintf('1,2,a,b\n1,2,0\n3,4,1\n')
    'a word among values'     sprintf('1,2,a,b\n1,x,0\n')
    'class out of range'      sprintf('1,2,a,b\n1,2,2\n')
    'class not an integer'    sprintf('1,2,a,b\n1,2,0.5\n')
  };
  for c = 1:size(bad_files, 1)
    write_file(file, bad_files{c, 2});
    id = '(no error)';
    try
      read_labelled_csv(file);
    catch err
      id = err.identifier;
    end
    assert(strcmp(id, 'read_labelled_csv:badFormat'), '%s: expected read_labelled_csv:badFormat, got %s', ...
           bad_files{c, 1}, id);
  end

  % The bundled data sets: samples, features, class sizes and names as documented.
  bundled = {
    'iris.csv',      4,  [50 50 50], {'setosa', 'versicolor', 'virginica'}
    'wine_data.csv', 13, [59 71 48], {'class_0', 'class_1', 'class_2'}
  };
  for d = 1:size(bundled, 1)
    [X, y, names] = read_labelled_csv(fullfile(data_dir, bundled{d, 1}));
    sizes = [sum(y == 0), sum(y == 1), sum(y == 2)];
    assert(isequal(size(X), [bundled{d, 2}, sum(bundled{d, 3})]) && isequal(sizes, bundled{d, 3}) && ...
           isequal(names, bundled{d, 4}) && all(isfinite(X(:))), '%s does not read as documented', bundled{d, 1});
  end
  fprintf('read_labelled_csv: 1 good file, %d bad files, %d bundled data sets\n', size(bad_files, 1), ...
          size(bundled, 1));
end

function write_file(file, text)
  out = fopen(file, 'w');
  fwrite(out, text);
  fclose(out);
end
