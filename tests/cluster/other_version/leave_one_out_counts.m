function [correct, shrunk_correct, local_correct, local_shrunk_correct] = leave_one_out_counts(~, ~, ...
    X_query, ~, neighbour_counts, variance_floors, ~, ~, weights, shrinkage_floors, local_priors, ~)
  % Another version of the fit's batch, put first on a server's path: it returns counts of the
  % shape or range that the server's environment variable LGC_OTHER_VERSION names.
  correct = zeros(numel(neighbour_counts), numel(variance_floors));
  shrunk_correct = zeros(numel(neighbour_counts), numel(weights), numel(shrinkage_floors));
  local_correct = zeros(numel(neighbour_counts) * local_priors, numel(variance_floors));
  local_shrunk_correct = zeros(numel(neighbour_counts) * local_priors, numel(weights), numel(shrinkage_floors));
  switch getenv('LGC_OTHER_VERSION')
    case 'shrinkage counts of one floor short'
      shrunk_correct = shrunk_correct(:, :, 1:end - 1);
    case 'counts transposed'
      correct = correct.';
    case 'more correct than queries'
      correct(1) = size(X_query, 2) + 1;
    otherwise
      error('other_version:unknown', 'LGC_OTHER_VERSION is not set');
  end
end
