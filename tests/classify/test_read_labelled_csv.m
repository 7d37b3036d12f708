function test_read_labelled_csv(data_dir)
  % The reader on a small file of each shape it must take or refuse, and on the bundled data.
  file = [tempname() '.csv'];
  cleanup = onCleanup(@() delete(file));

  % text, X, y, class names
  good_files = {
    sprintf('2,3,a,b,c\r\n1.5,-2,3e2,2\r\n4,5,6,0\r\n'),                     [1.5 4; -2 5; 300 6], [2 0],       {'a', 'b', 'c'}
    [char([239 187 191]) sprintf('1,1,a\r2,0\r')],                            2,                    0,           {'a'}
    sprintf('2,2, "x, y" ,  z ,"say ""hi"""\n NaN ,-0,0\n1,Inf,2\n\n\n'),     [NaN 1; -0 Inf],      [0 2],       {'x, y', 'z', 'say "hi"'}
    sprintf('0,2,a\n'),                                                      zeros(2, 0),          zeros(1, 0), {'a'}
  };
  for c = 1:size(good_files, 1)
    write_file(file, good_files{c, 1});
    [X, y, names] = read_labelled_csv(file);
    assert(same_bits(X, good_files{c, 2}) && same_bits(y, good_files{c, 3}) && isequal(names, good_files{c, 4}), ...
           'good file %d should read back exactly', c);
  end

  % what is wrong, the text, what the message must say
  bad_files = {
    'no header'                   ''                                    'header'
    'header without classes'      sprintf('1,2\n1,2,0\n')               'header'
    'header count not a number'   sprintf('x,2,a\n1,2,0\n')             'header'
    'a value missing'             sprintf('2,2,a,b\n1,2,0\n3,1\n')      'line 3: expected 3 fields'
    'a sample too many'           sprintf('1,2,a,b\n1,2,0\n3,4,1\n')    'line 3: one sample more'
    'a word among values'         sprintf('1,2,a,b\n1,x,0\n')           'line 2, field 2: ''x'''
    'class out of range'          sprintf('1,2,a,b\n1,2,2\n')           'line 2: the class'
    'class not an integer'        sprintf('1,2,a,b\n1,2,0.5\n')         'line 2: the class'
    'values run across lines'     sprintf('2,2,a,b\n1,2\n0,3,4,1\n')    'line 2: expected 3 fields (2 features and a class), found 2'
    'an empty field'              sprintf('2,2,a,b\n1,2,0\n1,,0\n')     'line 3, field 2: '''''
    'an empty field too many'     sprintf('1,2,a,b\n1,,2,0\n')          'line 2: expected 3 fields'
    'an empty line among samples' sprintf('2,1,a\n1,0\n\n2,0\n')        'line 3: expected 2 fields'
    'a sample missing'            sprintf('3,1,a\n1,0\n2,0\n')          'line 3: the file ends after 2 of the 3 samples'
    'a quoted comma in a value'   sprintf('1,2,a,b\n"1,5",2,0\n')       'line 2: expected 3 fields'
    'a quote left open'           sprintf('1,1,"a,b\n1,0\n')            'line 1: a quote'
    'an empty class name'         sprintf('1,1,a, ,b\n1,0\n')           'line 1: the name of class 1'
    'a NaN class'                 sprintf('1,1,a\n1,NaN\n')             'line 2: the class'
  };
  for c = 1:size(bad_files, 1)
    write_file(file, bad_files{c, 2});
    [id, message] = caught_error(@() read_labelled_csv(file));
    assert(strcmp(id, 'read_labelled_csv:badFormat'), '%s: expected read_labelled_csv:badFormat, got %s', ...
           bad_files{c, 1}, id);
    assert(~isempty(strfind(message, bad_files{c, 3})), '%s: the message should say "%s", not "%s"', ...
           bad_files{c, 1}, bad_files{c, 3}, message);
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
  fprintf('read_labelled_csv: %d good files, %d bad files, %d bundled data sets\n', size(good_files, 1), ...
          size(bad_files, 1), size(bundled, 1));
end

function write_file(file, text)
  out = fopen(file, 'w');
  fwrite(out, text);
  fclose(out);
end
