function [winner, scores] = classify_query_batch(~, ~, X_query, ~, ~, ~, priors, ~)
  % Another version of the classification batch, put first on a server's path: it returns outputs
  % of the shape or type that the server's environment variable LGC_OTHER_VERSION names.
  num_query = size(X_query, 2);
  num_classes = numel(priors);
  winner = ones(num_query, 1);
  scores = zeros(num_query, num_classes);
  switch getenv('LGC_OTHER_VERSION')
    case 'winners in a row'
      winner = winner.';
    case 'a class beyond the class order'
      winner(end) = num_classes + 1;
    case 'text winners'
      winner = repmat('a', num_query, 1);
    case 'single scores'
      scores = single(scores);
    case 'a score column short'
      scores = scores(:, 1:end - 1);
    case 'a query short'
      winner = winner(1:end - 1);
      scores = scores(1:end - 1, :);
    otherwise
      error('other_version:unknown', 'LGC_OTHER_VERSION is not set');
  end
end
