function accuracy_of_fits(job_list, results_file)
  % For every job in job_list (one path stem a line: stem_train.csv and stem_test.csv hold features
  % then the label, one sample a row), the held-out accuracy of local_gaussian_fit with its defaults
  % and with 'Shrinkage' 0, the chosen k, floor and shrinkage, and both fits' times (the order of
  % the two alternates from job to job). One row per job in results_file.
  stems = strsplit(strtrim(fileread(job_list)), sprintf('\n'));
  rows = zeros(numel(stems), 7);
  for j = 1:numel(stems)
    train = dlmread([stems{j} '_train.csv']);
    test = dlmread([stems{j} '_test.csv']);
    X = train(:, 1:end-1).';
    y = train(:, end).';
    variants = {{}, {'Shrinkage', 0}};
    order = 1 + mod(j + (0:1), 2);
    seconds = zeros(1, 2);
    models = cell(1, 2);
    for v = order
      started = tic;
      models{v} = local_gaussian_fit(X, y, variants{v}{:}, 'Progress', false);
      seconds(v) = toc(started);
    end
    accuracy = zeros(1, 2);
    for v = 1:2
      labels = local_gaussian_predict(models{v}, test(:, 1:end-1).', 'Progress', false);
      accuracy(v) = mean(labels(:) == test(:, end));
    end
    rows(j, :) = [accuracy, models{1}.NumNeighbors, models{1}.VarianceFloor, models{1}.Shrinkage, seconds];
    fprintf('%s: %.4f %.4f\n', stems{j}, accuracy);
  end
  dlmwrite(results_file, rows, 'precision', '%.17g');
end
