function each_development_job(job_list, results_file, num_columns, job_row)
  % The loop every comparison of rules shares: for every job in job_list (one path stem a line,
  % stem_train.csv and stem_test.csv holding features then the label, one sample a row), the row
  % job_row(train, test, stem) of num_columns held-out accuracies, printed as it comes and written,
  % one row per job, to results_file.
  stems = strsplit(strtrim(fileread(job_list)), sprintf('\n'));
  rows = zeros(numel(stems), num_columns);
  for j = 1:numel(stems)
    rows(j, :) = job_row(dlmread([stems{j} '_train.csv']), dlmread([stems{j} '_test.csv']), stems{j});
    fprintf('%s:%s\n', stems{j}, sprintf(' %.4f', rows(j, :)));
  end
  dlmwrite(results_file, rows, 'precision', '%.17g');
end
