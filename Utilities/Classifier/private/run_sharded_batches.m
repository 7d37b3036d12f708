%RUN_SHARDED_BATCHES A classification's batches on cluster servers that each hold one part of the
%   reference set.
%   results = run_sharded_batches(X_ref, class_codes, num_classes, plan, num_neighbors, ...
%                                 list_length, score_batch, show_progress, caller)
%
%   X_ref, class_codes, num_classes  the whole reference set and its classes 1 .. C, as the
%                  one-machine call takes them; plan from BATCH_PLAN with its shard_edges.
%   num_neighbors  the largest neighbour count of the settings; list_length the entries of every
%                  list that count (NEIGHBOUR_LIST_LENGTH).
%   score_batch    function handle: [winner, scores] = score_batch(queries, self, IX) scores a batch
%                  on its lists (CLASSIFY_QUERY_BATCH given IX), run here.
%   results        as RUN_QUERY_BATCHES gives them: results{1}{b} the winners of batch b,
%                  results{2}{b} its scores.
%
%   Server s takes part s of the reference set once per call, and every batch: it returns its
%   candidates (SHARD_CANDIDATES), which hold every entry of each query's list over the whole set.
%   Here each candidate's distance is summed again as the search sums it (feature by feature from
%   0, as (x - q) * (x - q), one rounded operation each), the candidates are put in the order of
%   (distance, column), the tie rule of the full list, and what ClassNeighbors keeps of that order
%   is kept: with a list length its first entries, of those each class's first num_neighbors, and
%   rows left over repeat the farthest entry of a class that has all of them. So the lists, and the
%   scores, are one machine's bits. The errors are those of RUN_BATCHES_ON_CLUSTER.
%
%   See also LOCAL_GAUSSIAN_CLASSIFY, SHARD_CANDIDATES, RUN_BATCHES_ON_CLUSTER, BATCH_PLAN.

function results = run_sharded_batches(X_ref, class_codes, num_classes, plan, num_neighbors, ...
                                       list_length, score_batch, show_progress, caller)
  num_ref = size(X_ref, 2);
  edges = plan.shard_edges;
  num_parts = numel(edges) - 1;
  leave_one_out = ~isempty(plan.self_batches) && ~isempty(plan.self_batches{1});
  % Full lists need each class's nearest of every part, a list length its first entries.
  part_length = [];
  part_rows = num_classes * num_neighbors;
  if list_length < num_ref - leave_one_out
    part_length = list_length;
    part_rows = list_length;
  end
  jobs = cell(num_parts, 1);
  for s = 1:num_parts
    part = edges(s) + 1:edges(s + 1);
    jobs{s} = part_job(X_ref(:, part), class_codes(part), edges(s) + 1, num_neighbors, num_classes, part_length);
  end
  check = @(outputs, queries, self) is_result_matrix(outputs{1}, size(outputs{1}, 1), size(queries, 2), num_ref) && ...
                                    size(outputs{1}, 1) <= part_rows && all(outputs{1}(:) >= 1);
  settings = struct('caller', caller, 'plugins', {plan.cluster.plugins}, 'progress', show_progress, ...
                    'silence', 120, 'check', check, 'thread_argument', true, 'every_server', true);
  outputs = run_batches_on_cluster(plan.cluster.connections, jobs, ...
                                   num2cell([plan.batches, plan.self_batches], 2), 1, settings);
  num_batches = numel(plan.batches);
  results = {cell(num_batches, 1); cell(num_batches, 1)};
  for b = 1:num_batches
    IX = merged_lists(X_ref, class_codes, num_classes, plan.batches{b}, vertcat(outputs{b, 1, :}), ...
                      num_neighbors, list_length, ~isempty(part_length));
    [results{1}{b}, results{2}{b}] = score_batch(plan.batches{b}, plan.self_batches{b}, IX);
  end
end

% The lists of ClassNeighbors from the candidates (a column per query, repeats among them): each
% distance summed as the search sums it, feature by feature from 0 as (x - q) * (x - q), the
% candidates in the order of (distance, column), and what the search keeps of that order kept,
% its padding rows too.
function IX = merged_lists(X_ref, class_codes, num_classes, queries, candidates, num_neighbors, ...
                           list_length, limited)
  [num_candidates, num_queries] = size(candidates);
  list_rows = min(list_length, num_classes * num_neighbors);
  % Sorted by column, then stably by distance; a repeat then follows its first.
  candidates = sort(candidates, 1);
  distances = zeros(num_candidates, num_queries);
  for f = 1:size(X_ref, 1)
    difference = reshape(X_ref(f, candidates), num_candidates, num_queries) - queries(f, :);
    distances = distances + difference .* difference;
  end
  [~, order] = sort(distances, 1);
  candidates = candidates(order + num_candidates * (0:num_queries - 1));
  listed = [true(1, num_queries); diff(candidates, 1, 1) ~= 0];
  if limited
    listed = listed & cumsum(listed, 1) <= list_length;
  end
  codes = reshape(class_codes(candidates), num_candidates, num_queries);
  kept = false(num_candidates, num_queries);
  filled = false(num_candidates, num_queries);
  for c = 1:num_classes
    of_class = listed & codes == c;
    taken = of_class & cumsum(of_class, 1) <= num_neighbors;
    kept = kept | taken;
    filled = filled | (taken & sum(taken, 1) == num_neighbors);
  end
  IX = zeros(list_rows, num_queries);
  rows = cumsum(kept, 1);
  [~, query_of] = find(kept);
  IX(rows(kept) + list_rows * (query_of - 1)) = candidates(kept);
  % The rows left repeat the farthest entry of a class that has all its neighbours.
  [~, last] = max(filled .* (1:num_candidates).', [], 1);
  filler = repmat(candidates(last + num_candidates * (0:num_queries - 1)), list_rows, 1);
  padding = (1:list_rows).' > sum(kept, 1);
  IX(padding) = filler(padding);
end

% Made here, so that the handle holds the part alone and not the whole set.
function job = part_job(X_part, codes_part, first, num_neighbors, num_classes, part_length)
  job = @(queries, self, threads) shard_candidates(X_part, codes_part, first, queries, self, ...
                                                   num_neighbors, num_classes, part_length, threads);
end
