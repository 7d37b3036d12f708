function fit_cost(varargin)
  % What a default local_gaussian_fit costs against one local_gaussian_classify call on the same
  % reference set, leave-one-out with the features standardised, at 10 neighbours per class (the
  % fit makes its lists once per distance and scores its whole grid in one ClassGridScores call),
  % against the same fit with local priors ('LocalPriors' true: every score to the host) and
  % against the fit without any new choice (also 'PrincipalAxes' false, 'NormalScores' false,
  % 'FeatureWeights' false and 'Shrinkage' 0; the averaging costs the fit nothing). Medians of 5
  % runs each, in
  % rotating order, for the bundled data sets and any further files of read_labelled_csv's format
  % given as arguments; printed as a Markdown table, which make bench puts into its results.
  data_dir = fullfile(fileparts(mfilename('fullpath')), '..', 'data');
  files = [{fullfile(data_dir, 'iris.csv'), fullfile(data_dir, 'wine_data.csv')}, varargin];
  repeats = 5;
  runs = {@(X, y) local_gaussian_fit(X, y, 'Progress', false), ...
          @(X, y) local_gaussian_classify(X, y, [], 10, 'LeaveOneOut', true, 'Standardize', true, 'Progress', false), ...
          @(X, y) local_gaussian_fit(X, y, 'LocalPriors', true, 'Progress', false), ...
          @(X, y) local_gaussian_fit(X, y, 'PrincipalAxes', false, 'NormalScores', false, 'FeatureWeights', false, ...
                                     'Shrinkage', 0, 'Progress', false)};
  fprintf(['| data set | samples | features | classes | fit (s) | one classify call (s) | ratio | ' ...
           'fit with local priors (s) | ratio | fit without any (s) | ratio |\n' ...
           '|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n']);
  for f = 1:numel(files)
    [X, y] = read_labelled_csv(files{f});
    seconds = zeros(repeats, numel(runs));
    for r = 1:repeats
      for run = 1 + mod(r + (0:numel(runs) - 1), numel(runs))
        started = tic;
        runs{run}(X, y);
        seconds(r, run) = toc(started);
      end
    end
    [~, name, ext] = fileparts(files{f});
    typical = median(seconds, 1);
    fprintf('| %s | %d | %d | %d | %.3f | %.3f | %.2f | %.3f | %.2f | %.3f | %.2f |\n', [name ext], size(X, 2), ...
            size(X, 1), numel(unique(y)), typical(1), typical(2), typical(1) / typical(2), typical(3), ...
            typical(1) / typical(3), typical(4), typical(1) / typical(4));
  end
end
