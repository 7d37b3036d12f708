function test_bundled_data(data_dir)
  % The bundled data sets read as documented: samples, features, class sizes and names.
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
  fprintf('bundled data: %d data sets read as documented\n', size(bundled, 1));
end
