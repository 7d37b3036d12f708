%RUN_SHARDED_BATCHES A classification's batches on cluster servers that each hold one part of the
%   reference set.
%   results = run_sharded_batches(X_ref, class_codes, num_classes, plan, num_neighbors, ...
%                                 list_length, score_batch, threads, show_progress, caller)
%
%   X_ref, class_codes, num_classes  the whole reference set and its classes 1 .. C, as the
%                  one-machine call takes them; plan from BATCH_PLAN with its shard_edges.
%   num_neighbors  the largest neighbour count of the settings; list_length the entries of every
%                  list that count (NEIGHBOUR_LIST_LENGTH).
%   score_batch    function handle: [winner, scores] = score_batch(queries, self, IX) scores a batch
%                  on its lists (CLASSIFY_QUERY_BATCH given IX), run here.
%   threads        the threads of this process's searches of the unions.
%   results        as RUN_QUERY_BATCHES gives them: results{1}{b} the winners of batch b,
%                  results{2}{b} its scores.
%
%   Server s takes part s of the reference set once per call, and every batch: it returns its
%   candidates (SHARD_CANDIDATES), which hold every entry of each query's list over the whole set.
%   Here the batch's lists are then searched again among the union of the parts' candidates (with
%   the queries' own columns for leave-one-out), which keeps the order of the whole set's columns:
%   the same entries in the same order as one machine lists them, and, the union made no smaller
%   than the rows of those lists, the same padding rows too. So the scores are one machine's bits.
%   The union's search runs over a few queries at a time, few enough that it stays small beside a
%   part. The errors are those of RUN_BATCHES_ON_CLUSTER.
%
%   See also LOCAL_GAUSSIAN_CLASSIFY, SHARD_CANDIDATES, RUN_BATCHES_ON_CLUSTER, BATCH_PLAN.

function results = run_sharded_batches(X_ref, class_codes, num_classes, plan, num_neighbors, ...
                                       list_length, score_batch, threads, show_progress, caller)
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
                    'silence', plan.cluster.silence, 'check', check, 'thread_argument', true, 'every_server', true);
  outputs = run_batches_on_cluster(plan.cluster.connections, jobs, ...
                                   num2cell([plan.batches, plan.self_batches], 2), 1, settings);
  num_batches = numel(plan.batches);
  results = {cell(num_batches, 1); cell(num_batches, 1)};
  list_rows = min(list_length, num_classes * num_neighbors);
  % Queries per search of a union: it holds up to that many times the parts' candidates each.
  group = max(8, floor(num_ref / (4 * num_parts ^ 2 * max(1, part_rows))));
  for b = 1:num_batches
    [queries, self] = deal(plan.batches{b}, plan.self_batches{b});
    IX = zeros(list_rows, size(queries, 2));
    for first = 1:group:size(queries, 2)
      chunk = first:min(first + group - 1, size(queries, 2));
      candidates = cellfun(@(c) reshape(c(:, chunk), [], 1), outputs(b, 1, :), 'UniformOutput', false);
      own = [];
      if leave_one_out
        own = self(chunk);
      end
      pool = unique([vertcat(candidates{:}); own(:)]).';
      % More columns change no list (they come after the lists' entries); enough of them give the
      % union's lists the rows of the whole set's, which its padding follows.
      missing = list_rows + leave_one_out - numel(pool);
      if missing > 0
        others = setdiff(1:num_ref, pool);
        pool = sort([pool, others(1:missing)]);
      end
      [~, own] = ismember(own, pool);
      IX_union = ClassNeighbors(X_ref(:, pool), class_codes(pool), queries(:, chunk), num_neighbors, ...
                                (1:num_classes).', list_length, own, threads);
      IX(:, chunk) = reshape(pool(IX_union), size(IX_union));
    end
    [results{1}{b}, results{2}{b}] = score_batch(queries, self, IX);
  end
end

% Made here, so that the handle holds the part alone and not the whole set.
function job = part_job(X_part, codes_part, first, num_neighbors, num_classes, part_length)
  job = @(queries, self, threads) shard_candidates(X_part, codes_part, first, queries, self, ...
                                                   num_neighbors, num_classes, part_length, threads);
end
