function neighbour_vote(job_list, results_file)
  % For every job in job_list (as accuracy_of_fits reads them), the held-out accuracy of the fit
  % with its defaults (1), and of the vote of the k nearest samples of any class on the fit's own
  % features and distance (the global prior one more vote, ties to the first class; k from 1 to
  % 50 by leave-one-out, ties to the larger) in place of the fit's model when the vote's count of
  % correct leave-one-out labels beats the chosen setting's (2) at all, (3) by more than one, (4)
  % by more than two standard errors of the paired difference (sqrt(d - g^2 / N), d the samples
  % that one of the two labels right and the other wrong, g the difference of the counts), so
  % that a vote chosen among fifty is not taken on noise. Models on normal scores keep the
  % defaults' accuracy in every column (as they did when the vote was measured).
  each_development_job(job_list, results_file, 4, @job_row);
end

function row = job_row(train, test, ~)
  % The four columns' accuracies on one job.
  num_ref = size(train, 1);
  [fields, accuracy] = defaults_fit(train, test, 2);
  row = repmat(accuracy, 1, 4);
  if isempty(fields.NormalScores)
    [right, settings] = leave_one_out_results(fields, train(:, end));
    chosen = right(:, ismember(settings, fields.AveragedSettings(1, :), 'rows'));
    [Z, Z_test] = fitted_features(fields, test(:, 1:end-1).');
    [~, codes] = ismember(train(:, end).', fields.Classes);
    num_classes = numel(fields.Classes);
    largest = min(50, num_ref - 1);
    IX = ClassNeighbors(Z, codes, Z, largest, (1:num_classes).', num_ref - 1, 1:num_ref, 2);
    vote_right = votes(IX, codes, fields.Priors, largest) == codes(:);
    correct = sum(vote_right, 1);
    k = find(correct == max(correct), 1, 'last');
    gap = correct(k) - sum(chosen);
    paired = sqrt(max(sum(xor(vote_right(:, k), chosen)) - gap ^ 2 / num_ref, 0));
    IX_test = ClassNeighbors(Z, codes, Z_test, largest, (1:num_classes).', num_ref, [], 2);
    winners = votes(IX_test, codes, fields.Priors, k);
    vote_accuracy = mean(reshape(fields.Classes(winners(:, k)), [], 1) == test(:, end));
    taken = gap > [0, 1, 2] * paired;
    row(1 + find(taken)) = vote_accuracy;
  end
end

function winners = votes(IX, codes, priors, largest)
  % Q x largest: the class of most votes among each query's first k listed samples (k = 1 to
  % largest), the global prior one more vote, ties to the first class.
  tally = repmat(priors(:).', size(IX, 2), 1);
  winners = zeros(size(IX, 2), largest);
  rows = (1:size(IX, 2)).';
  for k = 1:largest
    at = sub2ind(size(tally), rows, reshape(codes(IX(k, :)), [], 1));
    tally(at) = tally(at) + 1;
    [~, winners(:, k)] = max(tally, [], 2);
  end
end
