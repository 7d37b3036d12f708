%LOCAL_GAUSSIAN_PREDICT Classifies queries with a model of LOCAL_GAUSSIAN_FIT.
%   [labels, scores] = local_gaussian_predict(model, X_query)
%   [labels, scores] = local_gaussian_predict(model, X_query, 'Name', value, ...)
%
%   The labels and scores of LOCAL_GAUSSIAN_CLASSIFY, to the last bit, called with the model's
%   reference samples and chosen settings: its neighbour count, variance floor, priors, list
%   length and standardisation (the reference samples' mean and standard deviation).
%
%   model    a struct returned by LOCAL_GAUSSIAN_FIT.
%   X_query  F x Q query features, F the model's number of features; [] with 'LeaveOneOut'.
%
%   Options, as for LOCAL_GAUSSIAN_CLASSIFY:
%     'LeaveOneOut'  true: classify the model's reference samples, each from the others (the
%                    fit's accuracy for the chosen settings is the fraction of these labels that
%                    are right). Default false.
%     'BatchSize', 'Progress', 'Workers', 'Cluster', 'Threads'  how the work is cut up and
%                    where it runs; never the results. The model holds no connections: give the
%                    Cluster to every call. Once the arguments are checked, the cluster's faults
%                    end the call with the errors of LOCAL_GAUSSIAN_CLASSIFY
%                    (local_gaussian_classify:serverLost and the like), which does the work.
%
%   A query whose scores are all NaN gets no class, as in LOCAL_GAUSSIAN_CLASSIFY.
%
%   Errors: bad arguments (Workers above 1 with a Cluster among them), a model that is not one
%   of LOCAL_GAUSSIAN_FIT and queries with another number of features end the call with an
%   identifier local_gaussian_predict:* before any plug-in is called.
%
%   See also LOCAL_GAUSSIAN_FIT, LOCAL_GAUSSIAN_CLASSIFY.

function [labels, scores] = local_gaussian_predict(model, X_query, varargin)
  caller = 'local_gaussian_predict';
  if nargin < 2
    error([caller ':notEnoughInputs'], 'Give a model of local_gaussian_fit and query features.');
  end
  options = checked_options(varargin, 2, ...
      struct('LeaveOneOut', false, 'BatchSize', [], 'Progress', true, 'Workers', 1, 'Cluster', [], ...
             'Threads', default_thread_count()), ...
      struct('LeaveOneOut', 'flag', 'BatchSize', 'count', 'Progress', 'flag', 'Workers', 'count', ...
             'Cluster', 'cluster', 'Threads', 'count'), ...
      caller);
  batch_placement(options.Workers, options.Cluster, caller);
  check_model(model, caller);
  if options.LeaveOneOut
    if ~(isempty(X_query) || isequal(X_query, model.X_ref))
      error([caller ':badLeaveOneOut'], ...
            'With LeaveOneOut the queries are the model''s reference samples: give [] as X_query.');
    end
    X_query = [];
  else
    X_query = checked_features(X_query, 'X_query', caller);
    if size(X_query, 1) ~= size(model.X_ref, 1)
      error([caller ':featureMismatch'], 'The model has %d features (rows) but X_query has %d.', ...
            size(model.X_ref, 1), size(X_query, 1));
    end
  end
  [labels, scores] = local_gaussian_classify(model.X_ref, model.y_ref, X_query, model.NumNeighbors, ...
      'Priors', model.Priors, 'Standardize', model.Standardize, 'VarianceFloor', model.VarianceFloor, ...
      'ListLength', model.ListLength, 'LeaveOneOut', options.LeaveOneOut, ...
      'BatchSize', options.BatchSize, 'Progress', options.Progress, 'Workers', options.Workers, ...
      'Cluster', options.Cluster, 'Threads', options.Threads);
end

function check_model(model, caller)
  % The fields that prediction reads, checked as the fitting function checked them, so that the
  % classification below cannot fail on them.
  fields = {'Type', 'X_ref', 'y_ref', 'Priors', 'NumNeighbors', 'VarianceFloor', 'Standardize', ...
            'ListLength'};
  if ~(isstruct(model) && isscalar(model) && all(isfield(model, fields)) && ...
       strcmp(model.Type, 'local_gaussian_model'))
    error([caller ':badModel'], 'The model is not a struct returned by local_gaussian_fit.');
  end
  try
    if isempty(model.NumNeighbors) || isempty(model.VarianceFloor) || isempty(model.Standardize) || ...
       isempty(model.Priors)
      error([caller ':badModel'], 'A chosen setting is empty.');
    end
    X_ref = checked_features(model.X_ref, 'X_ref', caller);
    [classes, class_codes] = class_order(model.y_ref, size(X_ref, 2), caller);
    settings = {'NumNeighbors', model.NumNeighbors, 'VarianceFloor', model.VarianceFloor, ...
                'Standardize', model.Standardize, 'Priors', model.Priors, 'ListLength', model.ListLength};
    checked = checked_options(settings, 0, ...
        struct('NumNeighbors', [], 'VarianceFloor', [], 'Standardize', [], 'Priors', [], 'ListLength', []), ...
        struct('NumNeighbors', 'count', 'VarianceFloor', 'floor', 'Standardize', 'flag', ...
               'Priors', 'priors', 'ListLength', 'count'), caller);
    class_priors(checked.Priors, class_codes, numel(classes), caller);
    neighbour_list_length(checked.ListLength, size(X_ref, 2), true, caller);
  catch err
    error([caller ':badModel'], 'The model is not one of local_gaussian_fit: %s', err.message);
  end
end

%!shared X, y, model
%! X = [0 1 2 3 10 11 12 13; 5 4 6 5 1 0 2 1];
%! y = [3 3 3 3 7 7 7 7];
%! model = local_gaussian_fit (X, y, "Progress", false);

%!test
%! % The bits of local_gaussian_classify with the chosen settings.
%! Q = [1 11 6; 5 1 3];
%! [labels, scores] = local_gaussian_predict (model, Q, "Progress", false);
%! [expected_labels, expected_scores] = local_gaussian_classify (X, y, Q, model.NumNeighbors, ...
%!     "Standardize", true, "VarianceFloor", model.VarianceFloor, "Progress", false);
%! assert (isequal (num2hex (scores), num2hex (expected_scores)));
%! assert (labels, expected_labels);

%!error id=local_gaussian_predict:featureMismatch local_gaussian_predict (model, [1; 2; 3])
%!error id=local_gaussian_predict:badModel local_gaussian_predict (struct ("Type", "other"), [1; 2])
