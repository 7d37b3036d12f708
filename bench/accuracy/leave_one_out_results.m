function [right, settings] = leave_one_out_results(fields, labels)
  % Which reference samples each setting labels right by leave-one-out (N x S, the plain grid's
  % settings then the shrinkage grid's, the count varying fastest), one row
  % [count floor shrinkage 0] per setting; on the features as the fit chose them.
  Z = fitted_features(fields);
  [~, codes] = ismember(labels(:).', fields.Classes);
  num_ref = size(Z, 2);
  num_classes = numel(fields.Classes);
  [counts, floors, weights, shrinkage_floors] = deal(fields.NumNeighborsGrid, fields.VarianceFloorGrid, ...
                                                      fields.ShrinkageGrid, fields.ShrinkageFloorGrid);
  IX = ClassNeighbors(Z, codes, Z, max(counts), (1:num_classes).', num_ref - 1, 1:num_ref, 2);
  [winners, ~, shrunk_winners] = ClassGridScores(Z, codes, Z, IX, counts, floors, fields.Priors, 2, ...
                                                 weights, shrinkage_floors, codes, 0);
  right = [winners, shrunk_winners] == codes(:);
  [k, f] = ndgrid(counts, floors);
  [ks, ws, fs] = ndgrid(counts, weights, shrinkage_floors);
  settings = [k(:), f(:), zeros(numel(k), 1); ks(:), fs(:), ws(:)];
  settings(:, 4) = 0;
  if ~isequal(sum(right, 1), round([fields.Accuracy(:); fields.ShrinkageAccuracy(:)].' * num_ref))
    error('leave_one_out_results:notTheFit', 'The samples'' results do not sum to the fit''s tables.');
  end
end
