function test_bundled_data(data_dir)
  % The bundled data sets read as documented, in both forms: samples, features, class sizes and
  % names from the header of counts, and the same numbers to the bit and the same classes from
  % the file whose first line names the columns.
  bundled = {
  % counts form      column-names form          label column  features  class sizes  names               names in the column-names form
    'iris.csv',      'iris_columns.csv',        {},           4,  [50 50 50], {'setosa', 'versicolor', 'virginica'}, {'setosa', 'versicolor', 'virginica'}
    'wine_data.csv', 'wine_data_columns.csv',   {'LabelColumn', 'class'}, 13, [59 71 48], {'class_0', 'class_1', 'class_2'}, {'1', '2', '3'}
  };
  for d = 1:size(bundled, 1)
    [X, y, names] = read_labelled_csv(fullfile(data_dir, bundled{d, 1}));
    sizes = [sum(y == 0), sum(y == 1), sum(y == 2)];
    assert(isequal(size(X), [bundled{d, 4}, sum(bundled{d, 5})]) && isequal(sizes, bundled{d, 5}) && ...
           isequal(names, bundled{d, 6}) && all(isfinite(X(:))), '%s does not read as documented', bundled{d, 1});
    [X2, y2, names2] = read_labelled_csv(fullfile(data_dir, bundled{d, 2}), bundled{d, 3}{:});
    assert(isequal(size(X2), size(X)) && isequal(num2hex(X2), num2hex(X)) && isequal(y2, y) && ...
           isequal(names2, bundled{d, 7}), '%s does not hold the numbers and classes of %s', bundled{d, 2}, bundled{d, 1});
  end
  fprintf('bundled data: %d data sets read as documented, in both forms\n', size(bundled, 1));
end
