function accuracy_of_fits(job_list, results_file)
  % For every job in job_list (one path stem a line: stem_train.csv and stem_test.csv hold features
  % then the label, one sample a row), the held-out accuracy of local_gaussian_fit with its defaults,
  % with local priors ('LocalPriors' true), without principal axes ('PrincipalAxes' false),
  % without them and the normal scores ('NormalScores' false), without those and the averaging
  % ('AverageWithin' 0), without those and the feature weights, and without those and shrinkage
  % (the fit before any of them existed); the defaults' chosen k, floor, shrinkage, whether they
  % weight the features and how many settings they average, whether the fit with local priors
  % chose them, whether the defaults score the features and whether they rotate them; the fits'
  % and the predictions' times (the order rotates from job to job). One row per job in
  % results_file.
  stems = strsplit(strtrim(fileread(job_list)), sprintf('\n'));
  unrotated = {'PrincipalAxes', false};
  unscored = [unrotated, {'NormalScores', false}];
  single = [unscored, {'AverageWithin', 0}];
  variants = {{}, {'LocalPriors', true}, unrotated, unscored, single, [single, {'FeatureWeights', false}], ...
              [single, {'FeatureWeights', false, 'Shrinkage', 0}]};
  num_variants = numel(variants);
  rows = zeros(numel(stems), 3 * num_variants + 8);
  for j = 1:numel(stems)
    train = dlmread([stems{j} '_train.csv']);
    test = dlmread([stems{j} '_test.csv']);
    X = train(:, 1:end-1).';
    y = train(:, end).';
    order = 1 + mod(j + (0:num_variants - 1), num_variants);
    seconds = zeros(1, num_variants);
    models = cell(1, num_variants);
    for v = order
      started = tic;
      models{v} = local_gaussian_fit(X, y, variants{v}{:}, 'Progress', false);
      seconds(v) = toc(started);
    end
    accuracy = zeros(1, num_variants);
    predict_seconds = zeros(1, num_variants);
    for v = order
      started = tic;
      labels = local_gaussian_predict(models{v}, test(:, 1:end-1).', 'Progress', false);
      predict_seconds(v) = toc(started);
      accuracy(v) = mean(labels(:) == test(:, end));
    end
    rows(j, :) = [accuracy, models{1}.NumNeighbors, models{1}.VarianceFloor, models{1}.Shrinkage, ...
                  ~isempty(models{1}.FeatureWeights), size(models{1}.AveragedSettings, 1), ...
                  models{2}.LocalPriors, ~isempty(models{1}.NormalScores), ~isempty(models{1}.PrincipalAxes), ...
                  seconds, predict_seconds];
    fprintf('%s:%s\n', stems{j}, sprintf(' %.4f', accuracy));
  end
  dlmwrite(results_file, rows, 'precision', '%.17g');
end
