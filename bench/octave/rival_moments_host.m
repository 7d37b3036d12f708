function [own_means, own_vars, rival_means, rival_vars] = rival_moments_host (X, y_t, y_s, IX_d, Num_Neighbors_d, Num_Classes_d, Classes)
  % The tables of RivalMoments in vectorised host code: every class's moments for every query,
  % then each query's own class and its rivals picked out. Every query's label is listed once.
  Num_Classes = fix (Num_Classes_d(1));
  Num_y_t = rows (y_t);
  [means, vars] = class_moments_host (X, y_s, IX_d, Num_Neighbors_d, Classes(1:Num_Classes));
  [~, own] = max (fix (Classes(1:Num_Classes)) == fix (y_t(:))', [], 1);
  queries = 1:Num_y_t;
  own_columns = queries + Num_y_t * (own - 1);
  listed = repmat ((1:Num_Classes)', 1, Num_y_t);
  rivals = reshape (listed(listed != own), Num_Classes - 1, Num_y_t);
  rival_columns = queries' + Num_y_t * (rivals' - 1);
  own_means = means(:, own_columns);
  own_vars = vars(:, own_columns);
  rival_means = means(:, rival_columns(:));
  rival_vars = vars(:, rival_columns(:));
endfunction
