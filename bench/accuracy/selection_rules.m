function selection_rules(job_list, results_file, local_priors)
  % For every job in job_list (as accuracy_of_fits reads them), the held-out accuracy of the fit
  % with its defaults when its chosen setting and its averaged settings come from each rule below
  % instead, every rule applied to the same fit's leave-one-out tables (the tables of the features
  % and the distance the fit chose). One row per job in results_file, one column per rule; the
  % first rule is the fit's own, checked against the model's settings. With local_priors true the
  % fit counts the local priors' tables too ('LocalPriors' true, which chooses the features and the
  % distance as the defaults do), and the rules are the defaults', the option's (checked) and the
  % local priors taken only beyond a margin of standard errors.
  if nargin < 3
    local_priors = false;
  end
  if local_priors
    rules = {@(t) band_rule(t, best_rule(t), 2, 0), ...
             @(t) band_rule(t, local_rule(t, 0), 2, 0, true), ...
             @(t) band_rule(t, local_rule(t, 1), 2, 0, true), ...
             @(t) band_rule(t, local_rule(t, 2), 2, 0, true)};
    checked = 2;
  else
    rules = {@(t) band_rule(t, best_rule(t), 2, 0), ...
             @(t) best_rule(t), ...
             @(t) regular_rule(t, 1, 'floor'), ...
             @(t) regular_rule(t, 1, 'count'), ...
             @(t) band_rule(t, regular_rule(t, 1, 'count'), 2, 1), ...
             @(t) band_rule(t, regular_rule(t, 1, 'floor'), 2, 2), ...
             @(t) band_rule(smoothed(t, true), best_rule(smoothed(t, true)), 2, 0), ...
             @(t) band_rule(smoothed(t, false), best_rule(smoothed(t, false)), 2, 0), ...
             @(t) band_rule(above_shared(t), best_rule(above_shared(t)), 2, 0), ...
             @(t) band_rule(resolved(t, true), best_rule(resolved(t, true)), 2, 0), ...
             @(t) band_rule(resolved(t, false), best_rule(resolved(t, false)), 2, 0)};
    checked = 1;
  end
  each_development_job(job_list, results_file, numel(rules), ...
                       @(train, test, stem) job_row(train, test, stem, rules, checked, local_priors));
end

function row = job_row(train, test, stem, rules, checked, local_priors)
  % Every rule's accuracy on one job.
  row = zeros(1, numel(rules));
  model = local_gaussian_fit(train(:, 1:end-1).', train(:, end).', 'LocalPriors', local_priors, 'Progress', false);
  fields = struct(model);
  num_ref = size(train, 1);
  t = struct('plain', round(fields.Accuracy * num_ref), 'shrunk', round(fields.ShrinkageAccuracy * num_ref), ...
             'local', round(fields.LocalPriorAccuracy * num_ref), ...
             'local_shrunk', round(fields.LocalPriorShrinkageAccuracy * num_ref), ...
             'counts', fields.NumNeighborsGrid, 'floors', fields.VarianceFloorGrid, ...
             'weights', fields.ShrinkageGrid, 'shrinkage_floors', fields.ShrinkageFloorGrid, 'num_ref', num_ref);
  % How many other samples of its class share all of a sample's values, on average.
  [~, ~, cell_of] = unique(train, 'rows');
  t.shared = mean(accumarray(cell_of, 1)(cell_of) - 1);
  % The variance of a value's rounding, q^2 / 12 for a feature of step q (the smallest gap
  % between its distinct reference values) in the units the floors are in; the largest over the
  % features. None on normal scores or principal axes, whose steps are no feature's.
  t.resolution = 0;
  if isempty(fields.NormalScores) && isempty(fields.PrincipalAxes)
    kept = fields.Standardization.Kept;
    weights = ones(1, nnz(kept));
    if ~isempty(fields.FeatureWeights)
      weights = fields.FeatureWeights;
    end
    X = train(:, [kept(:); false]);
    steps = arrayfun(@(j) min(diff(unique(X(:, j)))), 1:size(X, 2)) ./ fields.Standardization.Spread(kept).';
    t.resolution = max(steps .^ 2 .* weights / 12);
  end
  for r = 1:numel(rules)
    settings = rules{r}(t);
    settings = settings(:, 1:4);
    if r == checked && ~isequal(sortrows(settings), sortrows(fields.AveragedSettings))
      error('selection_rules:notTheFit', '%s: rule %d is not the fit''s.', stem, r);
    end
    changed = fields;
    [changed.NumNeighbors, changed.VarianceFloor, changed.Shrinkage, changed.LocalPriors] = ...
        deal(settings(1, 1), settings(1, 2), settings(1, 3), settings(1, 4) == 1);
    changed.AveragedSettings = settings;
    labels = local_gaussian_predict(local_gaussian_model(changed), test(:, 1:end-1).', 'Progress', false);
    row(r) = mean(labels(:) == test(:, end));
  end
end

function setting = local_rule(t, width)
  % The local priors' best setting when its count beats the global priors' best by more than width
  % standard errors of the latter (width 0: strictly), else the global priors' best.
  setting = best_rule(t);
  local = best_rule(struct('plain', t.local, 'shrunk', t.local_shrunk, 'counts', t.counts, 'floors', t.floors, ...
                           'weights', t.weights, 'shrinkage_floors', t.shrinkage_floors));
  if local(5) - setting(5) > width * binomial_error(setting(5), t.num_ref)
    setting = local;
    setting(4) = 1;
  end
end

function spread = binomial_error(correct, num_samples)
  spread = sqrt(correct * (num_samples - correct) / num_samples);
end

function setting = best_rule(t)
  % The fit's choice: the most correct labels, ties to the larger floor, then more neighbours;
  % shrinkage only when strictly better, ties to the larger weight, floor, count.
  [rows, columns] = find(t.plain == max(t.plain(:)));
  column = max(columns);
  row = max(rows(columns == column));
  setting = [t.counts(row), t.floors(column), 0, 0, t.plain(row, column)];
  if ~isempty(t.shrunk) && max(t.shrunk(:)) > setting(5)
    setting = shrunk_setting(t, t.shrunk == max(t.shrunk(:)));
  end
end

function setting = shrunk_setting(t, among)
  % The shrinkage grid's setting among the entries marked (a logical array of its size): the
  % largest weight, then floor, then count.
  [rows, ws, columns] = ind2sub(size(t.shrunk), find(among));
  w = max(ws);
  column = max(columns(ws == w));
  row = max(rows(ws == w & columns == column));
  setting = [t.counts(row), t.shrinkage_floors(column), t.weights(w), 0, t.shrunk(row, w, column)];
end

function setting = regular_rule(t, width, first)
  % The most regular setting whose count is within width standard errors of the best one's: of the
  % plain grid when it has one (the most neighbours then the largest floor, or the other way
  % round), else of the shrinkage grid (the largest weight, floor, count).
  best = best_rule(t);
  lowest = best(5) - width * binomial_error(best(5), t.num_ref);
  [rows, columns] = find(t.plain >= lowest);
  if ~isempty(rows)
    if strcmp(first, 'count')
      row = max(rows); column = max(columns(rows == row));
    else
      column = max(columns); row = max(rows(columns == column));
    end
    setting = [t.counts(row), t.floors(column), 0, 0, t.plain(row, column)];
  else
    setting = shrunk_setting(t, t.shrunk >= lowest);
  end
end

function settings = band_rule(t, chosen, width, at_least, with_local)
  % The chosen setting first, then every setting within width standard errors of the chosen count
  % (of these tables; with_local, the local priors' too), count by count; at_least 1 keeps only
  % counts of at least the chosen one's, 2 only floors of at least its floor.
  if nargin < 5
    with_local = false;
  end
  best = max([t.plain(:); t.shrunk(:)]);
  if with_local
    best = chosen(5);
  end
  lowest = best - width * binomial_error(best, t.num_ref);
  settings = zeros(0, 4);
  tables = {t.plain, t.shrunk; t.local, t.local_shrunk};
  for l = 1:1 + with_local
    [floor_at, count_at] = find(tables{l, 1}.' >= lowest);
    settings = [settings; reshape(t.counts(count_at), [], 1), reshape(t.floors(floor_at), [], 1), ...
                zeros(numel(count_at), 1), repmat(l - 1, numel(count_at), 1)];
    [floor_at, weight_at, count_at] = ind2sub(size(permute(tables{l, 2}, [3 2 1])), ...
                                              find(permute(tables{l, 2}, [3 2 1]) >= lowest));
    settings = [settings; reshape(t.counts(count_at), [], 1), reshape(t.shrinkage_floors(floor_at), [], 1), ...
                reshape(t.weights(weight_at), [], 1), repmat(l - 1, numel(count_at), 1)];
  end
  if at_least == 1
    settings = settings(settings(:, 1) >= chosen(1), :);
  elseif at_least == 2
    settings = settings(settings(:, 2) >= chosen(2), :);
  end
  first = ismember(settings, chosen(1:4), 'rows');
  settings = [chosen(1:4); settings(~first, :)];
end

function t = above_shared(t)
  % Only the counts above the mean number of other samples of a sample's class that share all its
  % values (the rows below them never win nor are averaged), so that a local variance is not
  % mostly of copies of one point.
  low = t.counts <= t.shared;
  if ~all(low)
    t.plain(low, :) = -Inf;
    t.shrunk(low, :, :) = -Inf;
  end
end

function t = resolved(t, always)
  % Only the floors of at least the features' rounding variance (none below it can be told from
  % the rounding); unless always, only when that variance reaches the smallest positive floor.
  if always || t.resolution >= min(t.floors(t.floors > 0))
    low = t.floors < t.resolution;
    low_shrunk = t.shrinkage_floors < t.resolution;
    if ~all(low) && ~all(low_shrunk)
      t.plain(:, low) = -Inf;
      t.shrunk(:, :, low_shrunk) = -Inf;
    end
  end
end

function t = smoothed(t, over_floors)
  % Each count replaced by the mean of its neighbourhood in the grid: the counts next to it, and
  % with over_floors the floors next to it too (the plain grid; the shrinkage grid's two floors
  % are far apart).
  t.plain = neighbourhood_mean(t.plain, over_floors);
  for w = 1:size(t.shrunk, 2)
    t.shrunk(:, w, :) = neighbourhood_mean(reshape(t.shrunk(:, w, :), size(t.shrunk, 1), []), false);
  end
end

function means = neighbourhood_mean(table, over_floors)
  kernel = ones(3, 1 + 2 * over_floors);
  means = conv2(table, kernel, 'same') ./ conv2(ones(size(table)), kernel, 'same');
end
