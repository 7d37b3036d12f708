function [labels, scores] = direct_pipeline(X_ref, y_ref, X_query, IX, num_neighbors, priors)
  % The two plug-ins called by hand on given neighbour lists, labels as they are: what
  % local_gaussian_classify must reproduce.
  classes = unique(y_ref(:));
  [means, vars] = ClassMoments(X_ref, y_ref, IX, num_neighbors, classes);
  scores = ClassScore(X_query, means, vars, priors, numel(classes));
  [~, winner] = min(scores, [], 2);
  labels = classes(winner);
end
