function test_batches()
  % Batch sizes 1, 7, all and the default give the same bits, with and without leave-one-out.
  [X, y, Xq] = small_problem();
  runs = {{Xq}, {[], 'LeaveOneOut', true}};
  for r = 1:numel(runs)
    arguments = runs{r};
    num_query = size(Xq, 2);
    if r == 2
      num_query = size(X, 2);
    end
    [labels, scores] = local_gaussian_classify(X, y, arguments{1}, 4, arguments{2:end}, 'Progress', false);
    for batch_size = [1 7 num_query]
      [batch_labels, batch_scores] = local_gaussian_classify(X, y, arguments{1}, 4, arguments{2:end}, ...
                                                             'BatchSize', batch_size, 'Progress', false);
      assert(same_bits(batch_scores, scores) && same_bits(batch_labels, labels), ...
             'run %d: batch size %d changes the result', r, batch_size);
    end
  end
  % The progress line reports every batch and ends with the total.
  shown = evalc('local_gaussian_classify(X, y, Xq, 4, ''BatchSize'', 7);');
  assert(~isempty(strfind(shown, '25 of 25 queries')) && numel(strfind(shown, ' of 25 queries')) == 4, ...
         'the progress line should count the queries of every batch');
  quiet = evalc('local_gaussian_classify(X, y, Xq, 4, ''BatchSize'', 7, ''Progress'', false);');
  assert(isempty(quiet), 'Progress false should print nothing');
  fprintf('batches: sizes 1, 7 and all agree\n');
end
