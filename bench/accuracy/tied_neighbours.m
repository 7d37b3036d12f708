function tied_neighbours(job_list, results_file)
  % For every job in job_list (as accuracy_of_fits reads them), the held-out accuracy of (1) the
  % fit with its defaults, and of a host-side prototype of the plain grid (the fit's counts and
  % floors, the standardised features, the plain distance, no shrinkage, weights, axes or normal
  % scores; the best setting by leave-one-out with the fit's tie rule, the settings within two
  % binomial standard errors of its count averaged) whose local moments take (2) each class's
  % first k neighbours of the list, equal distances in column order, as the plug-ins do, or (3)
  % every neighbour of the class at most as far as its k-th (the distances equal to 1e-9 relative),
  % so that on rounded data the samples at the k-th distance all count, not the first in column
  % order, or (4) each class's nearest samples up to the k-th distinct point (samples of equal
  % features are one point) and every sample at that point's distance, so that on rounded data a
  % local variance is taken over k places, not over copies of fewer. Moments as the plug-ins':
  % the unbiased variance, 1e-4 for a zero, 1 for one neighbour, 1e-4 more with 15 neighbours or
  % fewer. Sets of more than 1,000 training samples keep the
  % defaults' accuracy in every column (time).
  each_development_job(job_list, results_file, 4, @job_row);
end

function row = job_row(train, test, ~)
  % The four columns' accuracies on one job.
  counts = [1 2 3 5 7 10 15 20 30 50];
  floors = [0 0.001 0.003 0.01 0.03 0.1 0.3 1];
  [~, accuracy] = defaults_fit(train, test, 1);
  row = repmat(accuracy, 1, 4);
  if size(train, 1) <= 1000
    [Z, Z_test] = standardize_features(train(:, 1:end-1).', test(:, 1:end-1).');
    [classes, ~, codes] = unique(train(:, end));
    [~, ~, point] = unique(Z.', 'rows');
    priors = accumarray(codes, 1).' / numel(codes);
    for tied = 0:2
      scores_ref = grid_scores(Z, codes, Z, true, counts, floors, priors, tied, point);
      right = squeeze(sum(winner(scores_ref) == codes, 1));
      [rows_at, columns_at] = find(right == max(right(:)));
      column = max(columns_at);
      count_at = max(rows_at(columns_at == column));
      best = right(count_at, column);
      band = right >= best - 2 * sqrt(best * (numel(codes) - best) / numel(codes));
      scores_test = grid_scores(Z, codes, Z_test, false, counts, floors, priors, tied, point);
      posterior = 0;
      for at = find(band(:)).'
        s = scores_test(:, :, at);
        s(~isfinite(s)) = Inf;
        p = exp(-(s - min(s, [], 2)) / 2);
        posterior = posterior + p ./ sum(p, 2);
      end
      [~, chosen] = max(posterior, [], 2);
      row(2 + tied) = mean(classes(chosen) == test(:, end));
    end
  end
end

function w = winner(scores)
  % The lowest score's class of every query and setting (Q x settings); 0 when none is finite.
  [lowest, w] = min(scores, [], 2);
  w(~isfinite(lowest)) = 0;
  w = reshape(w, size(scores, 1), []);
end

function scores = grid_scores(Z, codes, Z_query, self, counts, floors, priors, tied, point)
  % Q x C x (K F) scores of every query at every count and floor (the count varying fastest):
  % tied 0 the first k of each class, 1 those at most as far as the k-th, 2 those up to the k-th
  % distinct point (point numbers the reference samples' distinct feature vectors) and as far.
  num_query = size(Z_query, 2);
  num_classes = numel(priors);
  num_features = size(Z, 1);
  scores = zeros(num_query, num_classes, numel(counts), numel(floors));
  for q = 1:num_query
    distance = zeros(1, size(Z, 2));
    for f = 1:num_features
      distance = distance + (Z(f, :) - Z_query(f, q)) .^ 2;
    end
    if self
      distance(q) = Inf;
    end
    for c = 1:num_classes
      members = find(codes(:).' == c & isfinite(distance));
      [sorted, order] = sort(distance(members));
      members = members(order);
      for i = 1:numel(counts)
        taken = min(counts(i), numel(members));
        if tied == 2 && taken > 0
          [~, first_seen] = unique(point(members), 'first');
          places = sort(first_seen);
          taken = places(min(counts(i), numel(places)));
        end
        if tied > 0 && taken > 0
          taken = find(sorted <= sorted(taken) * (1 + 1e-9), 1, 'last');
        end
        near = Z(:, members(1:taken));
        if taken == 0
          [m, v] = deal(nan(num_features, 1), ones(num_features, 1));
        elseif taken == 1
          [m, v] = deal(near, ones(num_features, 1));
        else
          m = mean(near, 2);
          v = sum((near - m) .^ 2, 2) / (taken - 1);
          v(v == 0) = 1e-4;
        end
        if counts(i) <= 15
          v = v + 1e-4;
        end
        floored = v + floors;
        scores(q, c, i, :) = -2 * log(priors(c)) + sum(log(floored) + (Z_query(:, q) - m) .^ 2 ./ floored, 1);
      end
    end
  end
  scores = reshape(scores, num_query, num_classes, []);
end
