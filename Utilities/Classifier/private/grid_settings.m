%GRID_SETTINGS The fit's leave-one-out tables as one row per setting.
%   [settings, correct] = grid_settings(counted, grid)
%
%   A setting is one row [NumNeighbors VarianceFloor Shrinkage LocalPriors]: the neighbour count
%   per class, the variance floor, the shrinkage weight (0: none) and 1 for the local priors (0:
%   the global ones). The fit's choice, its averaging band, the model's AveragedSettings,
%   LOCAL_GAUSSIAN_CLASSIFY's settings and the batches' runs of one count all take this row.
%
%   counted   the fit's tables of correct labels: plain (K x F, count by floor), shrunk (K x W x G,
%             count by weight by shrinkage floor), and local and local_shrunk, the same with the
%             local priors (no rows when they are not tried).
%   grid      the grids: neighbour_counts (1 x K), floors (1 x F), weights (1 x W) and
%             shrinkage_floors (1 x G).
%   settings  S x 4, every setting of the tables: the plain table count by count, then the
%             shrinkage table count by count and weight by weight, the floors of each in
%             increasing order, first with the global priors and then with the local ones.
%   correct   S x 1, each setting's count of correct labels.
%
%   See also LOCAL_GAUSSIAN_FIT, LOCAL_GAUSSIAN_CLASSIFY.

function [settings, correct] = grid_settings(counted, grid)
  % Each table with its weights (0 for none), floors and priors; a plain table is one of a
  % single weight.
  plain = @(table) reshape(table, size(table, 1), 1, size(table, 2));
  tables = struct('correct', {plain(counted.plain), counted.shrunk, plain(counted.local), counted.local_shrunk}, ...
                  'weights', {0, grid.weights, 0, grid.weights}, ...
                  'floors', {grid.floors, grid.shrinkage_floors, grid.floors, grid.shrinkage_floors}, ...
                  'local_priors', {0, 0, 1, 1});
  settings = zeros(0, 4);
  correct = zeros(0, 1);
  for table = tables
    [num_counts, num_weights, num_floors] = size(table.correct);
    % Floors fastest, then weights, then counts.
    [floor_at, weight_at, count_at] = ndgrid(1:num_floors, 1:num_weights, 1:num_counts);
    settings = [settings; reshape(grid.neighbour_counts(count_at), [], 1), ...
                reshape(table.floors(floor_at), [], 1), ...
                reshape(table.weights(weight_at), [], 1), repmat(table.local_priors, numel(count_at), 1)];
    correct = [correct; reshape(permute(table.correct, [3 2 1]), [], 1)];
  end
end

%!test
%! % Two counts, floors [0 1], one weight with shrinkage floor 0.5, the local priors with the plain
%! % grid alone (as when no shrinkage were tried with them): the rows in order, with their counts.
%! grid = struct ("neighbour_counts", [3 5], "floors", [0 1], "weights", 30, "shrinkage_floors", 0.5);
%! counted = struct ("plain", [1 2; 3 4], "shrunk", reshape ([5; 6], 2, 1, 1), "local", [7 8; 9 10], ...
%!                   "local_shrunk", zeros (2, 0, 0));
%! [settings, correct] = grid_settings (counted, grid);
%! assert (settings, [3 0 0 0; 3 1 0 0; 5 0 0 0; 5 1 0 0; 3 0.5 30 0; 5 0.5 30 0; ...
%!                    3 0 0 1; 3 1 0 1; 5 0 0 1; 5 1 0 1]);
%! assert (correct, [1 2 3 4 5 6 7 8 9 10].');

%!test
%! % Without the local priors and the shrinkage: the plain table alone, floors fastest.
%! grid = struct ("neighbour_counts", [1 2 4], "floors", [0.1 0.2], "weights", zeros (1, 0), ...
%!               "shrinkage_floors", zeros (1, 0));
%! counted = struct ("plain", [1 2; 3 4; 5 6], "shrunk", zeros (3, 0, 0), "local", zeros (0, 2), ...
%!                   "local_shrunk", zeros (0, 0, 0));
%! [settings, correct] = grid_settings (counted, grid);
%! assert (settings, [1 0.1 0 0; 1 0.2 0 0; 2 0.1 0 0; 2 0.2 0 0; 4 0.1 0 0; 4 0.2 0 0]);
%! assert (correct, (1:6).');
