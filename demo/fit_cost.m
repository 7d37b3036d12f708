function fit_cost(varargin)
  % What a default local_gaussian_fit costs against one local_gaussian_classify call on the same
  % reference set, leave-one-out with the features standardised, at 10 neighbours per class: the
  % fit makes its lists once and runs ClassMoments per count and ClassScore per pair of its grids. Medians of 5 alternating runs each, for the
  % bundled data sets and any further files of read_labelled_csv's format given as arguments.
  data_dir = fullfile(fileparts(mfilename('fullpath')), '..', 'data');
  files = [{fullfile(data_dir, 'iris.csv'), fullfile(data_dir, 'wine_data.csv')}, varargin];
  repeats = 5;
  fprintf('%-20s %8s %9s %9s %12s %6s\n', 'data set', 'samples', 'features', 'fit (s)', 'classify (s)', 'ratio');
  for f = 1:numel(files)
    [X, y] = read_labelled_csv(files{f});
    fit_seconds = zeros(repeats, 1);
    classify_seconds = zeros(repeats, 1);
    for r = 1:repeats
      started = tic;
      local_gaussian_fit(X, y, 'Progress', false);
      fit_seconds(r) = toc(started);
      started = tic;
      local_gaussian_classify(X, y, [], 10, 'LeaveOneOut', true, 'Standardize', true, 'Progress', false);
      classify_seconds(r) = toc(started);
    end
    [~, name, ext] = fileparts(files{f});
    fprintf('%-20s %8d %9d %9.3f %12.3f %6.2f\n', [name ext], size(X, 2), size(X, 1), ...
            median(fit_seconds), median(classify_seconds), median(fit_seconds) / median(classify_seconds));
  end
end
