function bootstrap_selection(job_list, results_file)
  % For every job in job_list (as accuracy_of_fits reads them), the held-out accuracy of the fit
  % with its defaults when the settings it averages come from each rule below instead, every rule
  % applied to the same fit's leave-one-out results sample by sample (which of the N reference
  % samples each setting of the plain and the shrinkage grids labels right, on the features and
  % the distance the fit chose; their sums are checked against the fit's tables):
  %   1 the defaults (the band of two binomial standard errors of the chosen count);
  %   2 bootstrap: the samples' rows resampled B = 200 times (a fixed generator), the best setting
  %     of each resample by the fit's own rule, the settings' posteriors mixed in proportion to how
  %     often each was picked;
  %   3 the settings picked at least once, averaged equally (the chosen setting first);
  %   4 those picked in at least 5% of the resamples, averaged equally;
  %   5 the settings whose count is within two standard errors of the chosen one's by the paired
  %     difference of the two settings' results on the same samples (sqrt(d - (c - c_s)^2 / N),
  %     d the samples on which they differ), averaged equally;
  %   6 the same within one paired standard error;
  %   7 the binomial band of the defaults with width sqrt(2 ln S), S the settings of the grids:
  %     about how far the best of S equally good noisy counts lies above their mean;
  %   8, 9 the defaults' choice and band on a grid of half as many settings: every other count and
  %     plain floor (the first, third, ... of each; then the second, fourth, ...), the shrinkage
  %     floors all kept, so that fewer candidates compete on the same samples.
  % Sets of more than 2,500 training samples keep the defaults' accuracy in every column (time).
  each_development_job(job_list, results_file, 9, @job_row);
end

function row = job_row(train, test, ~)
  % The nine rules' accuracies on one job.
  resamples = 200;
  num_ref = size(train, 1);
  [fields, accuracy] = defaults_fit(train, test, 2);
  row = repmat(accuracy, 1, 9);
  if num_ref <= 2500
    [right, settings] = leave_one_out_results(fields, train(:, end));
    correct = sum(right, 1);
    chosen = find(ismember(settings, fields.AveragedSettings(1, :), 'rows'));
    % The bootstrap: every resample's multiplicities of the samples, its counts, its pick.
    state = 12345;
    picks = zeros(1, size(settings, 1));
    for b = 1:resamples
      [drawn, state] = park_miller(state, num_ref);
      multiplicity = accumarray(1 + floor(drawn(:) * num_ref), 1, [num_ref, 1]);
      picked = fit_pick(multiplicity.' * right, settings);
      picks(picked) = picks(picked) + 1;
    end
    % The paired standard error of each setting's difference to the chosen one.
    differ = sum(xor(right, right(:, chosen)), 1);
    gap = correct(chosen) - correct;
    paired = sqrt(max(differ - gap .^ 2 / num_ref, 0));
    binomial = sqrt(correct(chosen) * (num_ref - correct(chosen)) / num_ref);
    weightings = {picks, picks > 0, picks >= 0.05 * resamples, gap <= 2 * paired, gap <= paired, ...
                  gap <= sqrt(2 * log(size(settings, 1))) * binomial};
    for w = 1:numel(weightings)
      weights = double(weightings{w});
      used = find(weights > 0);
      used = [chosen, used(used ~= chosen)];
      row(w + 1) = mixed_accuracy(fields, settings(used, :), weights(used), test, w == 1);
    end
    for first = 1:2
      kept = ismember(settings(:, 1), fields.NumNeighborsGrid(first:2:end)) & ...
             (settings(:, 3) > 0 | ismember(settings(:, 2), fields.VarianceFloorGrid(first:2:end)));
      among = correct;
      among(~kept) = -Inf;
      picked = fit_pick(among, settings);
      best = correct(picked);
      used = find(among >= best - 2 * sqrt(best * (num_ref - best) / num_ref));
      used = [picked, used(used ~= picked)];
      row(7 + first) = mixed_accuracy(fields, settings(used, :), [], test, false);
    end
  end
end

function picked = fit_pick(correct, settings)
  % The fit's choice among the settings by their counts: the most correct labels, ties to the
  % larger floor, then more neighbours; shrinkage only when strictly better, ties to the larger
  % weight, floor, count.
  plain = settings(:, 3) == 0;
  best = max(correct(plain));
  candidates = find(plain(:).' & correct == best);
  if max(correct(~plain)) > best
    candidates = find(~plain(:).' & correct == max(correct(~plain)));
  end
  [~, last] = sortrows(settings(candidates, [3 2 1]));
  picked = candidates(last(end));
end

function [drawn, state] = park_miller(state, n)
  % n uniform numbers in [0, 1) of the minimal standard generator (exact in doubles).
  drawn = zeros(1, n);
  for i = 1:n
    state = mod(16807 * state, 2147483647);
    drawn(i) = (state - 1) / 2147483646;
  end
end

function accuracy = mixed_accuracy(fields, settings, weights, test, weighted)
  % Held-out accuracy of the settings' posteriors averaged (weighted: in proportion to weights;
  % else the model's own equal average).
  changed = fields;
  [changed.NumNeighbors, changed.VarianceFloor, changed.Shrinkage, changed.LocalPriors] = ...
      deal(settings(1, 1), settings(1, 2), settings(1, 3), false);
  if ~weighted
    changed.AveragedSettings = settings;
    labels = local_gaussian_predict(local_gaussian_model(changed), test(:, 1:end-1).', 'Progress', false, ...
                                    'Threads', 2);
    accuracy = mean(labels(:) == test(:, end));
    return;
  end
  mixed = 0;
  for s = 1:size(settings, 1)
    changed.AveragedSettings = settings(s, :);
    [~, posterior] = local_gaussian_predict(local_gaussian_model(changed), test(:, 1:end-1).', ...
                                            'Progress', false, 'Threads', 2);
    mixed = mixed + weights(s) * posterior;
  end
  [~, best] = max(mixed, [], 2);
  accuracy = mean(reshape(fields.Classes(best), [], 1) == test(:, end));
end
