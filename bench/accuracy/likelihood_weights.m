function likelihood_weights(job_list, results_file)
  % For every job in job_list (as accuracy_of_fits reads them), the held-out accuracy of the fit
  % with its defaults when the settings it averages are weighted by their leave-one-out
  % likelihood instead of equally: each averaged setting's leave-one-out posteriors of the
  % reference samples (local_gaussian_predict with 'LeaveOneOut'), then (1) the equal weights of
  % the defaults, (2) the weights of the mixture of the settings' posteriors that gives the true
  % classes the largest leave-one-out likelihood (stacking), (3) weights in proportion to each
  % setting's own leave-one-out likelihood, (4) the setting of the largest likelihood alone. Sets
  % of more than 2,500 training samples keep the defaults' accuracy in every column (for time).
  each_development_job(job_list, results_file, 4, @job_row);
end

function row = job_row(train, test, ~)
  % The four weightings' accuracies on one job.
  [fields, accuracy] = defaults_fit(train, test, []);
  row = repmat(accuracy, 1, 4);
  settings = fields.AveragedSettings;
  if size(train, 1) <= 2500 && size(settings, 1) > 1
    [~, truth] = ismember(train(:, end), fields.Classes);
    num_settings = size(settings, 1);
    right = zeros(size(train, 1), num_settings);
    held_out = cell(1, num_settings);
    for s = 1:num_settings
      one = fields;
      [one.NumNeighbors, one.VarianceFloor, one.Shrinkage, one.LocalPriors] = ...
          deal(settings(s, 1), settings(s, 2), settings(s, 3), settings(s, 4) == 1);
      one.AveragedSettings = [];
      [~, posterior] = local_gaussian_predict(local_gaussian_model(one), [], 'LeaveOneOut', true, 'Progress', false);
      right(:, s) = posterior(sub2ind(size(posterior), (1:size(train, 1)).', truth));
      [~, held_out{s}] = local_gaussian_predict(local_gaussian_model(one), test(:, 1:end-1).', 'Progress', false);
    end
    log_likelihood = sum(log(max(right, realmin)), 1);
    stacked = ones(1, num_settings) / num_settings;
    for step = 1:500
      stacked = stacked .* mean(right ./ max(right * stacked.', realmin), 1);
      stacked = stacked / sum(stacked);
    end
    proportional = exp(log_likelihood - max(log_likelihood));
    [~, most] = max(log_likelihood);
    weightings = {ones(1, num_settings), stacked, proportional, double((1:num_settings) == most)};
    for w = 1:4
      mixed = zeros(size(held_out{1}));
      for s = 1:num_settings
        mixed = mixed + weightings{w}(s) * held_out{s};
      end
      [~, best] = max(mixed, [], 2);
      row(w) = mean(reshape(fields.Classes(best), [], 1) == test(:, end));
    end
  end
end
