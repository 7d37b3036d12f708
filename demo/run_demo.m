function run_demo()
  % Leave-one-out classification of the bundled data sets, features standardised: the local
  % Gaussian classifier beside a plain k-nearest-neighbour vote on the same neighbour lists, and the
  % confusion matrix of the classifier at its best neighbour count.
  started = tic;
  data_dir = fullfile(fileparts(mfilename('fullpath')), '..', 'data');
  data_sets = {'iris.csv', 'wine_data.csv'};
  neighbour_counts = [1 3 5 10 20];
  for d = 1:numel(data_sets)
    [X, y, names] = read_labelled_csv(fullfile(data_dir, data_sets{d}));
    Z = bsxfun(@rdivide, bsxfun(@minus, X, mean(X, 2)), std(X, 0, 2));
    num_samples = size(Z, 2);
    num_classes = numel(names);
    IX = nearest_neighbour_lists(Z, Z, num_samples - 1, 1:num_samples);
    fprintf('%s: %d samples, %d features, %d classes; leave-one-out accuracy\n', data_sets{d}, ...
            num_samples, size(Z, 1), num_classes);
    fprintf('   k   local Gaussian, k per class   k-NN vote, k nearest\n');
    best_accuracy = -1;
    for k = neighbour_counts
      labels = local_gaussian_classify(Z, y, [], k, 'LeaveOneOut', true);
      accuracy = mean(labels(:) == y(:));
      vote_accuracy = mean(majority_vote(IX(1:k, :), y, num_classes) == y(:));
      fprintf('%4d   %26.1f%%   %19.1f%%\n', k, 100 * accuracy, 100 * vote_accuracy);
      if accuracy > best_accuracy
        best_accuracy = accuracy;
        best = struct('k', k, 'labels', labels);
      end
    end
    fprintf('confusion matrix of the local Gaussian classifier, k = %d (rows true, columns predicted)\n', best.k);
    print_confusion(y(:), best.labels, names);
    fprintf('\n');
  end
  fprintf('finished in %.2f s\n', toc(started));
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

function print_confusion(truth, predicted, names)
  num_classes = numel(names);
  cell_format = sprintf('%%%ds', max(cellfun(@numel, names)) + 2);
  fprintf([cell_format, repmat(cell_format, 1, num_classes), '\n'], '', names{:});
  for t = 1:num_classes
    counts = accumarray(predicted(truth == t - 1) + 1, 1, [num_classes 1]);
    fprintf([cell_format, repmat(strrep(cell_format, 's', 'd'), 1, num_classes), '\n'], names{t}, counts);
  end
end
