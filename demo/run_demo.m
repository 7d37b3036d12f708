function run_demo(picture_file)
  % The bundled data sets classified three ways.
  %
  % Leave-one-out on the whole set, features standardised: the local Gaussian classifier over the
  % neighbour counts that local_gaussian_fit tries, without a variance floor and with the floor
  % the fit picks, beside a plain majority vote of the k nearest neighbours on the same lists
  % (ties to the nearest tied class); then the confusion matrix of the fitted classifier.
  %
  % Held out: every third sample of each class is set aside; the rest is the training part, on
  % which local_gaussian_fit tunes the classifier and the vote's k is tuned the same way (leave-
  % one-out, ties to the larger k). Both, and Gaussian naive Bayes, then classify the held-out part.
  %
  % The leave-one-out accuracy curves go to picture_file, a PNG (default
  % leave_one_out_accuracy.png in the current folder).
  if nargin < 1
    picture_file = fullfile(pwd, 'leave_one_out_accuracy.png');
  end
  started = tic;
  data_dir = fullfile(fileparts(mfilename('fullpath')), '..', 'data');
  data_sets = {'iris.csv', 'wine_data.csv'};
  vote_counts = 1:50;
  curves = cell(numel(data_sets), 1);
  for d = 1:numel(data_sets)
    [X, y, names] = read_labelled_csv(fullfile(data_dir, data_sets{d}));
    num_samples = size(X, 2);
    fprintf('%s: %d samples, %d features, %d classes; leave-one-out accuracy\n', data_sets{d}, ...
            num_samples, size(X, 1), numel(names));
    model = local_gaussian_fit(X, y, 'Progress', false);
    Z = standardize_features(X);
    vote_accuracy = leave_one_out_vote_accuracy(Z, y, numel(names), vote_counts);
    floor_column = find(model.VarianceFloorGrid == model.VarianceFloor);
    fprintf('   k   local Gaussian, k per class   with floor %-5g   k-NN vote, k nearest\n', ...
            model.VarianceFloor);
    for i = 1:numel(model.NumNeighborsGrid)
      k = model.NumNeighborsGrid(i);
      fprintf('%4d   %26.1f%%   %15.1f%%   %19.1f%%\n', k, 100 * model.Accuracy(i, 1), ...
              100 * model.Accuracy(i, floor_column), 100 * vote_accuracy(k));
    end
    labels = local_gaussian_predict(model, [], 'LeaveOneOut', true, 'Progress', false);
    fprintf('confusion matrix of the fitted classifier, %s (rows true, columns predicted)\n', ...
            settings_text(model, ''));
    print_confusion(y(:), labels, names);
    curves{d} = struct('name', data_sets{d}, 'counts', model.NumNeighborsGrid, ...
                       'unfloored', model.Accuracy(:, 1), 'floored', model.Accuracy(:, floor_column), ...
                       'floor', model.VarianceFloor, 'vote_counts', vote_counts, 'vote', vote_accuracy);
    held_out_comparison(X, y, numel(names), vote_counts);
    fprintf('\n');
  end
  draw_curves(curves, picture_file);
  fprintf('finished in %.2f s\n', toc(started));
end

function text = settings_text(model, per_class)
  % The fitted settings as the tables print them; shrinkage only where the fit took it.
  text = sprintf('k = %d%s, floor %g', model.NumNeighbors, per_class, model.VarianceFloor);
  if model.Shrinkage > 0
    text = sprintf('%s, shrinkage %g', text, model.Shrinkage);
  end
  if size(model.AveragedSettings, 1) > 1
    text = sprintf('%s, mean of %d settings', text, size(model.AveragedSettings, 1));
  end
end

function held_out_comparison(X, y, num_classes, vote_counts)
  % Every third sample of each class, in file order, is held out; the rest trains.
  held_out = false(size(y));
  for c = 0:num_classes - 1
    members = find(y == c);
    held_out(members(3:3:end)) = true;
  end
  X_train = X(:, ~held_out);
  y_train = y(~held_out);
  X_test = X(:, held_out);
  y_test = y(held_out);
  fprintf('held out: %d of %d samples (every third of each class), tuned on the other %d\n', ...
          numel(y_test), numel(y), numel(y_train));

  model = local_gaussian_fit(X_train, y_train, 'Progress', false);
  labels = local_gaussian_predict(model, X_test, 'Progress', false);
  fprintf('  %-64s %5.1f%%\n', ['local Gaussian, ' settings_text(model, ' per class')], ...
          100 * mean(labels(:) == y_test(:)));

  [Z_train, Z_test] = standardize_features(X_train, X_test);
  vote_accuracy = leave_one_out_vote_accuracy(Z_train, y_train, num_classes, vote_counts);
  best_k = vote_counts(find(vote_accuracy(vote_counts) == max(vote_accuracy(vote_counts)), 1, 'last'));
  IX = nearest_neighbour_lists(Z_train, Z_test, best_k);
  votes = majority_vote(IX, y_train, num_classes);
  fprintf('  %-64s %5.1f%%\n', sprintf('k-NN vote, k = %d', best_k), 100 * mean(votes == y_test(:)));

  bayes = gaussian_naive_bayes(Z_train, y_train, num_classes, Z_test);
  fprintf('  %-64s %5.1f%%\n', 'Gaussian naive Bayes', 100 * mean(bayes == y_test(:)));
end

function accuracy = leave_one_out_vote_accuracy(Z, y, num_classes, counts)
  % accuracy(k): the vote of the k nearest other samples, for every k of counts.
  num_samples = size(Z, 2);
  IX = nearest_neighbour_lists(Z, Z, min(max(counts), num_samples - 1), 1:num_samples);
  accuracy = NaN(1, max(counts));
  for k = counts(counts <= size(IX, 1))
    accuracy(k) = mean(majority_vote(IX(1:k, :), y, num_classes) == y(:));
  end
end

function predicted = majority_vote(IX, y, num_classes)
  % The most frequent class among the listed neighbours; a tie goes to the tied class whose
  % member is listed first, that is nearest.
  neighbour_classes = reshape(y(IX), size(IX));
  predicted = zeros(size(IX, 2), 1);
  for i = 1:size(IX, 2)
    votes = accumarray(neighbour_classes(:, i) + 1, 1, [num_classes 1]);
    leaders = find(votes == max(votes)) - 1;
    predicted(i) = neighbour_classes(find(ismember(neighbour_classes(:, i), leaders), 1), i);
  end
end

function predicted = gaussian_naive_bayes(Z_train, y_train, num_classes, Z_test)
  % One Gaussian per class and feature (mean and variance normalised by the class size), class
  % frequencies as priors; every variance is raised by 1e-9 times the largest feature variance so
  % that none is zero. The largest log-posterior wins.
  smoothing = 1e-9 * max(var(Z_train, 1, 2));
  log_posterior = zeros(size(Z_test, 2), num_classes);
  for c = 1:num_classes
    members = Z_train(:, y_train == c - 1);
    center = mean(members, 2);
    spread = var(members, 1, 2) + smoothing;
    deviation = bsxfun(@rdivide, bsxfun(@minus, Z_test, center) .^ 2, spread);
    log_posterior(:, c) = log(size(members, 2) / numel(y_train)) - 0.5 * sum(log(2 * pi * spread)) ...
                          - 0.5 * sum(deviation, 1).';
  end
  [~, winner] = max(log_posterior, [], 2);
  predicted = winner - 1;
end

function print_confusion(truth, predicted, names)
  num_classes = numel(names);
  cell_format = sprintf('%%%ds', max(cellfun(@numel, names)) + 2);
  fprintf([cell_format, repmat(cell_format, 1, num_classes), '\n'], '', names{:});
  for t = 1:num_classes
    counts = accumarray(predicted(truth == t - 1) + 1, 1, [num_classes 1]);
    fprintf([cell_format, repmat(strrep(cell_format, 's', 'd'), 1, num_classes), '\n'], names{t}, counts);
  end
end

function draw_curves(curves, picture_file)
  % One panel per data set. Octave's command-line host draws through gnuplot, whose PNG needs no
  % Ghostscript through the cairo terminal; a host that cannot draw gets a warning, not an error.
  in_octave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
  warning_states = warning();
  warning('off', 'Octave:gnuplot-graphics');
  warning('off', 'print:nogs');
  try
    figure_handle = figure('visible', 'off', 'position', [0 0 1000 500]);
    for d = 1:numel(curves)
      c = curves{d};
      subplot(1, numel(curves), d);
      semilogx(c.counts, 100 * c.unfloored, 'b-o', c.counts, 100 * c.floored, 'r-s', ...
               c.vote_counts, 100 * c.vote, 'k-', 'linewidth', 1.5);
      % The file name as it is: TeX would read its underscore as a subscript.
      title(c.name, 'interpreter', 'none');
      xlabel('neighbour count k');
      ylabel('leave-one-out accuracy (%)');
      % An empty band below the lowest point holds the legend, so that it covers none.
      lowest = min(99, 100 * min([c.unfloored(:); c.floored(:); c.vote(:)]));
      ylim([lowest - 0.5 * (100 - lowest), 100]);
      legend('local Gaussian, no floor', sprintf('local Gaussian, floor %g', c.floor), 'k-NN vote', ...
             'location', 'south');
      grid on;
    end
    if in_octave && strcmp(graphics_toolkit(), 'gnuplot')
      print(figure_handle, '-dpngcairo', picture_file);
    else
      print(figure_handle, '-dpng', picture_file);
    end
    close(figure_handle);
    fprintf('leave-one-out accuracy curves: %s\n', picture_file);
  catch err
    fprintf('leave-one-out accuracy curves not drawn: %s\n', err.message);
  end
  warning(warning_states);
end
