%RUN_SHARDED_BATCHES A classification's batches on cluster servers that each hold one part of the
%   reference set.
%   results = run_sharded_batches(X_ref, class_codes, num_classes, plan, num_neighbors, ...
%                                 list_length, score_batch, num_outputs, show_progress, caller)
%
%   X_ref, class_codes, num_classes  the whole reference set and its classes 1 .. C, as the
%                  one-machine call takes them; plan from BATCH_PLAN with its shard_edges.
%   num_neighbors  the largest neighbour count of the settings; list_length the entries of every
%                  list that count (NEIGHBOUR_LIST_LENGTH).
%   score_batch    function handle: [winner, scores] = score_batch(queries, self, IX) scores a batch
%                  on its lists (CLASSIFY_QUERY_BATCH given IX), run here, with num_outputs (1 or
%                  2) outputs.
%   results        as RUN_QUERY_BATCHES gives them: results{1}{b} the winners of batch b,
%                  results{2}{b} its scores when num_outputs is 2.
%
%   Server s takes part s of the reference set once per call, and every batch: it returns its
%   candidates and their distances (SHARD_CANDIDATES), which hold every entry of each query's list
%   over the whole set. As soon as every server's candidates of a batch are in, while the servers
%   work on, they are merged here by distance and column (MERGE_SHARD_CANDIDATES) into the lists
%   one machine gives, padding rows too, and the batch is scored: one machine's bits. The merge
%   costs the candidates alone, not a search. The errors are those of RUN_BATCHES_ON_CLUSTER.
%
%   See also LOCAL_GAUSSIAN_CLASSIFY, SHARD_CANDIDATES, RUN_BATCHES_ON_CLUSTER, BATCH_PLAN.

function results = run_sharded_batches(X_ref, class_codes, num_classes, plan, num_neighbors, ...
                                       list_length, score_batch, num_outputs, show_progress, caller)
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
                                    size(outputs{1}, 1) <= part_rows && all(outputs{1}(:) >= 1) && ...
                                    is_result_matrix(outputs{2}, size(outputs{1}, 1), size(queries, 2)) && ...
                                    all(outputs{2}(:) >= 0);
  list_rows = min(list_length, num_classes * num_neighbors);
  % Each batch is merged and scored here as soon as every server's candidates of it are in.
  merge = @(b, outputs) merged_scores(outputs, plan.batches{b}, plan.self_batches{b}, class_codes, ...
                                      num_classes, num_neighbors, list_length, list_rows, score_batch, ...
                                      num_outputs);
  settings = struct('caller', caller, 'plugins', {plan.cluster.plugins}, 'progress', show_progress, ...
                    'silence', plan.cluster.silence, 'check', check, 'thread_argument', true, ...
                    'every_server', true, 'merge', merge);
  scored = run_batches_on_cluster(plan.cluster.connections, jobs, ...
                                  num2cell([plan.batches, plan.self_batches], 2), 2, settings);
  results = cell(num_outputs, 1);
  for o = 1:num_outputs
    results{o} = cellfun(@(r) r{o}, scored, 'UniformOutput', false);
  end
end

% A batch's winners, and its scores with num_outputs 2, from every part's candidates and
% distances (1 x 2 x parts).
function result = merged_scores(outputs, queries, self, class_codes, num_classes, num_neighbors, ...
                                list_length, list_rows, score_batch, num_outputs)
  IX = merge_shard_candidates(squeeze(outputs(1, 1, :)), squeeze(outputs(1, 2, :)), class_codes, ...
                              num_classes, num_neighbors, list_length, list_rows);
  result = cell(1, num_outputs);
  [result{:}] = score_batch(queries, self, IX);
end

% Made here, so that the handle holds the part alone and not the whole set.
function job = part_job(X_part, codes_part, first, num_neighbors, num_classes, part_length)
  job = @(queries, self, threads) shard_candidates(X_part, codes_part, first, queries, self, ...
                                                   num_neighbors, num_classes, part_length, threads);
end
