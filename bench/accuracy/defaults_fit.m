function [fields, accuracy] = defaults_fit(train, test, threads, varargin)
  % The fit with its defaults (and the fit's options given) on train, its model's fields and its
  % held-out accuracy on test: the first column, the reference, of every comparison of rules.
  % threads: the threads of the fit and the prediction, [] for their default.
  threading = {};
  if ~isempty(threads)
    threading = {'Threads', threads};
  end
  model = local_gaussian_fit(train(:, 1:end-1).', train(:, end).', varargin{:}, 'Progress', false, threading{:});
  fields = struct(model);
  labels = local_gaussian_predict(model, test(:, 1:end-1).', 'Progress', false, threading{:});
  accuracy = mean(labels(:) == test(:, end));
end
