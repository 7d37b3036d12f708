%LOCAL_GAUSSIAN_PREDICT Classifies queries with a model of LOCAL_GAUSSIAN_FIT.
%   [labels, posterior, scores] = local_gaussian_predict(model, X_query)
%   [labels, posterior, scores] = local_gaussian_predict(model, X_query, 'Name', value, ...)
%
%   The labels, posterior class probabilities (Q x C, rows summing to 1; see
%   LOCAL_GAUSSIAN_CLASSIFY) and scores of LOCAL_GAUSSIAN_CLASSIFY, to the last bit, called with
%   the model's reference samples and chosen settings: its neighbour count, variance floor,
%   shrinkage, priors, list length and standardisation (the reference samples' mean and standard
%   deviation, as the model holds them), on the features as its PrincipalAxes rotate them (their
%   coordinates on its axes, after the standardisation) and its FeatureWeights weight them (each
%   multiplied by the square root of its weight, after those): the stages the fit took, replayed in
%   the order of FEATURE_STAGES. A model without a Shrinkage, LocalPriors, NormalScores,
%   PrincipalAxes or FeatureWeights field (of an earlier version, NEWS.md) has none. A model whose
%   AveragedSettings holds rows of settings classifies with all of them at once, each query's
%   posterior the mean of theirs (several settings, LOCAL_GAUSSIAN_CLASSIFY); without that field,
%   or with it empty, with the chosen setting alone.
%
%   model    a model returned by LOCAL_GAUSSIAN_FIT (or the struct of its fields).
%   X_query  F x Q query features, F the model's number of features (Q x F with
%            'ObservationsIn', 'rows'); [] with 'LeaveOneOut'.
%
%   labels   Q x 1 predicted labels, in the type of the model's classes.
%   posterior  Q x C posterior class probabilities, as in LOCAL_GAUSSIAN_CLASSIFY: the LARGEST
%            wins.
%   scores   Q x C scores, column j for model.Classes(j): the LOWEST score wins, as in
%            LOCAL_GAUSSIAN_CLASSIFY; taking the largest picks the least likely class. With
%            averaged settings, -2 log of the mean posterior.
%
%   Options, as for LOCAL_GAUSSIAN_CLASSIFY (names, and values that are words, in any letter case,
%   cut short while they stay unique; switches true or false, 'on' or 'off'):
%     'ObservationsIn'  'columns' (default): X_query holds one sample per column; 'rows': one per
%                    row, whatever layout the fit was given. The same bits either way.
%     'LeaveOneOut'  true: classify the model's reference samples, each from the others. For a
%                    model that predicts with the chosen setting alone (AverageWithin 0), the
%                    fraction of these labels that are right is the fit's LeaveOneOutAccuracy;
%                    averaged settings give the leave-one-out labels of their mean. Default false.
%     'BatchSize', 'Progress', 'Workers', 'Cluster', 'Shards', 'Threads'  how the work is cut up and
%                    where it runs; never the results. The model holds no connections: give the
%                    Cluster to every call. Once the arguments are checked, the cluster's faults
%                    end the call with the errors of LOCAL_GAUSSIAN_CLASSIFY
%                    (local_gaussian_classify:serverLost and the like), which does the work.
%
%   A query whose lowest score is not finite gets no class, as in LOCAL_GAUSSIAN_CLASSIFY. A query
%   that the model's standardisation (or, without it, its weights) takes so far from the reference
%   samples that a squared distance to them could overflow, the bound of LOCAL_GAUSSIAN_CLASSIFY
%   times the largest feature weight, ends the call with local_gaussian_predict:queryOutOfRange
%   before any plug-in is called, naming the query and its feature farthest out; on a model that
%   uses the features as given, such a query gets no class.
%
%   Errors: bad arguments (Workers above 1 with a Cluster among them), a model that is not one
%   of LOCAL_GAUSSIAN_FIT and queries with another number of features end the call with an
%   identifier local_gaussian_predict:* before any plug-in is called. A model is refused, with
%   local_gaussian_predict:badModel and the field named, when a field that prediction reads is
%   not as the fit makes it, so that a model changed by hand or corrupted on disk never predicts
%   other labels silently: its features, settings and tables of another type than double
%   (switches also logical), Classes not of the type of y_ref's labels, principal axes that are
%   not orthonormal (an entry of PrincipalAxes' * PrincipalAxes more than 1e-9 from the
%   identity's), feature weights that are not positive or do not average 1 (to within 1e-9),
%   normal-score knots whose values do not increase or whose scores decrease, a standardisation
%   that keeps other features than those that vary over the reference samples, has a spread that
%   is not positive or a scale that is not a power of two, and settings or priors that the fit
%   could not have chosen.
%
%   Example:
%     [X, y] = read_labelled_csv('data/wine_data.csv');
%     model = local_gaussian_fit(X(:, 1:2:end), y(1:2:end), 'Progress', 'off');
%     [labels, posterior, scores] = local_gaussian_predict(model, X(:, 2:2:end));
%     held_out_accuracy = mean(labels(:) == reshape(y(2:2:end), [], 1))
%     [lowest, best] = min(scores, [], 2);            % lowest wins: model.Classes(best) is labels
%
%   See also LOCAL_GAUSSIAN_FIT, LOCAL_GAUSSIAN_CLASSIFY, LOCAL_GAUSSIAN_CROSSVAL.

function [labels, posterior, scores] = local_gaussian_predict(model, X_query, varargin)
  caller = 'local_gaussian_predict';
  if nargin < 2
    error([caller ':notEnoughInputs'], 'Give a model of local_gaussian_fit and query features.');
  end
  [run_defaults, run_kinds] = run_option_table();
  [defaults, kinds] = with_options(struct('LeaveOneOut', false, 'Shards', false), ...
                                   struct('LeaveOneOut', 'flag', 'Shards', 'flag'), run_defaults, run_kinds);
  options = checked_options(varargin, 2, defaults, kinds, caller);
  batch_plan(options, caller);
  if options.Shards && isempty(options.Cluster)
    error([caller ':badShards'], 'Shards splits the reference set over a Cluster: give one.');
  end
  model = checked_model(model, caller);
  if options.LeaveOneOut
    if ~(isempty(X_query) || isequal(oriented_features(X_query, 'X_query', options.ObservationsIn, caller), ...
                                     model.X_ref))
      error([caller ':badLeaveOneOut'], ...
            'With LeaveOneOut the queries are the model''s reference samples: give [] as X_query.');
    end
    X_query = [];
  else
    X_query = query_features(X_query, size(model.X_ref, 1), options.ObservationsIn, 'The model', caller);
  end
  [X_ref, X_query] = fitted_features(model, X_query, options.LeaveOneOut, caller);
  % The settings averaged over, or the chosen one alone.
  settings = model_setting(model, 'AveragedSettings', []);
  if isempty(settings)
    settings = [model.NumNeighbors, model.VarianceFloor, model_setting(model, 'Shrinkage', 0), ...
                model_setting(model, 'LocalPriors', false)];
  end
  % Standardised above with the model's own values, so classify must not standardise again. It
  % is asked for as many outputs as this call, so that labels alone cost no scores.
  outputs = cell(1, 3);
  [outputs{1:max(nargout, 1)}] = local_gaussian_classify(X_ref, model.y_ref, X_query, settings(:, 1), ...
      'Priors', model.Priors, 'Standardize', false, 'VarianceFloor', settings(:, 2), ...
      'Shrinkage', settings(:, 3), 'LocalPriors', settings(:, 4), ...
      'ListLength', model.ListLength, 'ClassNames', model.Classes, 'LeaveOneOut', options.LeaveOneOut, ...
      'BatchSize', options.BatchSize, 'Progress', options.Progress, 'Workers', options.Workers, ...
      'Cluster', options.Cluster, 'Shards', options.Shards, 'Threads', options.Threads);
  [labels, posterior, scores] = outputs{:};
end

function [Z_ref, Z_query] = fitted_features(model, X_query, leave_one_out, caller)
  % The reference samples and the queries as the fit made its features: standardised with the
  % model's own values, then through every stage that the fit took (FEATURE_STAGES), in order.
  % Before the first stage that acts on distances, the queries' squared distances must stay
  % finite, or the plug-ins would see infinite features or choose no class for lack of a finite
  % score; a stage that replaces the features comes before it.
  stages = feature_stages();
  stages = stages(arrayfun(@(stage) ~isempty(model_setting(model, stage.name, [])), stages));
  [Z_ref, Z_query] = deal(model.X_ref, X_query);
  if model.Standardize
    [Z_ref, Z_query] = standardize_features(model.X_ref, X_query, caller, model.Standardization);
  end
  replacing = arrayfun(@(stage) isempty(stage.stretch), stages);
  for stage = stages(replacing)
    [Z_ref, Z_query] = with_stage(stage, model, X_query, Z_ref, Z_query, leave_one_out);
  end
  if ~leave_one_out && (model.Standardize || ~all(replacing))
    kept = true(1, size(X_query, 1));
    if model.Standardize
      kept = model.Standardization.Kept;
    end
    stretch = prod(arrayfun(@(stage) stage.stretch(model), stages(~replacing)));
    check_query_distances(Z_query, [min(Z_ref, [], 2), max(Z_ref, [], 2)], stretch, X_query, kept, caller);
  end
  for stage = stages(~replacing)
    [Z_ref, Z_query] = with_stage(stage, model, X_query, Z_ref, Z_query, leave_one_out);
  end
end

function [Z_ref, Z_query] = with_stage(stage, model, X_query, Z_ref, Z_query, leave_one_out)
  % The reference samples and, unless they are the queries, the queries through one stage.
  Z_ref = stage.apply(model, model.X_ref, Z_ref);
  if ~leave_one_out
    Z_query = stage.apply(model, X_query, Z_query);
  end
end

function value = model_setting(model, name, absent)
  % A field that models of earlier versions lack (Shrinkage, FeatureWeights, NormalScores and
  % the like): theirs is the value that leaves it out (0, the plain distance, the features as given).
  value = absent;
  if isfield(model, name)
    value = model.(name);
  end
end

function model = checked_model(model, caller)
  % Every field that prediction reads, checked as the fitting function made it, so that the
  % classification below cannot fail on them and a model changed by hand or corrupted on the way
  % is refused rather than predicting other labels. A model is read as the struct of its fields,
  % which is also what models of earlier versions were.
  if isa(model, 'local_gaussian_model')
    model = struct(model);
  end
  fields = {'Type', 'X_ref', 'y_ref', 'Classes', 'Priors', 'NumNeighbors', 'VarianceFloor', ...
            'Standardize', 'ListLength', 'Standardization'};
  if ~(isstruct(model) && isscalar(model) && all(isfield(model, fields)) && ...
       strcmp(model.Type, 'local_gaussian_model'))
    error([caller ':badModel'], 'The model is not one returned by local_gaussian_fit.');
  end
  try
    if isempty(model.NumNeighbors) || isempty(model.VarianceFloor) || isempty(model.Standardize) || ...
       isempty(model.Priors) || isempty(model.Classes)
      error([caller ':badModel'], 'A chosen setting is empty.');
    end
    % The fit keeps features and settings as double (switches also as logical): another type
    % would round or wrap what the classification computes from them.
    check_double(model, {'X_ref', 'Priors', 'NumNeighbors', 'VarianceFloor', 'Shrinkage', 'ListLength'}, ...
                 false, caller);
    check_double(model, {'Standardize', 'LocalPriors'}, true, caller);
    X_ref = checked_features(model.X_ref, 'X_ref', caller);
    check_class_type(model.y_ref, model.Classes, caller);
    [classes, class_codes] = class_order(model.y_ref, size(X_ref, 2), caller, model.Classes);
    if ~all(class_codes)
      error([caller ':badModel'], 'A reference sample is of no class of the model.');
    end
    if isempty(model_setting(model, 'Shrinkage', 0)) || isempty(model_setting(model, 'LocalPriors', false))
      error([caller ':badModel'], 'A chosen setting is empty.');
    end
    settings = {'NumNeighbors', model.NumNeighbors, 'VarianceFloor', model.VarianceFloor, ...
                'Shrinkage', model_setting(model, 'Shrinkage', 0), ...
                'LocalPriors', model_setting(model, 'LocalPriors', false), 'Standardize', model.Standardize, ...
                'Priors', model.Priors, 'ListLength', model.ListLength};
    checked = checked_options(settings, 0, ...
        struct('NumNeighbors', [], 'VarianceFloor', [], 'Shrinkage', [], 'LocalPriors', [], 'Standardize', [], ...
               'Priors', [], 'ListLength', []), ...
        struct('NumNeighbors', 'count', 'VarianceFloor', 'floor', 'Shrinkage', 'floor', 'LocalPriors', 'flag', ...
               'Standardize', 'flag', 'Priors', 'priors', 'ListLength', 'length'), caller);
    class_priors(checked.Priors, class_codes, numel(classes), caller);
    neighbour_list_length(checked.ListLength, size(X_ref, 2), true, caller);
    num_given = size(X_ref, 1);
    num_features = num_given;
    if checked.Standardize
      check_standardization(model.Standardization, X_ref, caller);
      num_features = nnz(model.Standardization.Kept);
    end
    % Each stage's field: [] when the fit did not take it, else what the stage needs.
    for stage = feature_stages()
      if ~isequal(model_setting(model, stage.name, []), [])
        num_features = stage.check(model, num_given, num_features, caller);
      end
    end
    check_averaged_settings(model_setting(model, 'AveragedSettings', []), caller);
  catch err
    error([caller ':badModel'], 'The model is not one of local_gaussian_fit: %s', err.message);
  end
end

function check_double(model, names, or_logical, caller)
  % The named fields (those present) as double, or with or_logical also as logical.
  for n = 1:numel(names)
    if isfield(model, names{n})
      value = model.(names{n});
      if ~(isa(value, 'double') || (or_logical && islogical(value)))
        error([caller ':badModel'], '%s is of class %s, not double.', names{n}, class(value));
      end
    end
  end
end

function check_class_type(y_ref, classes, caller)
  % The class order in the type of the labels, which the predicted labels take: the sorted unique
  % labels keep it, and text labels (a cell array, or a char matrix of one per row) give a cell
  % array.
  expected = class(y_ref);
  if ischar(y_ref)
    expected = 'cell';
  end
  if ~strcmp(class(classes), expected)
    error([caller ':badModel'], 'Classes is of class %s, but the labels y_ref give %s.', ...
          class(classes), expected);
  end
end

function check_averaged_settings(settings, caller)
  % None, or rows of a neighbour count, a finite nonnegative floor and shrinkage, and 0 or 1 for
  % the global or the local priors, in a double matrix.
  if ~(isequal(settings, []) || (isa(settings, 'double') && isreal(settings) && ~issparse(settings) && ...
       ismatrix(settings) && size(settings, 1) >= 1 && size(settings, 2) == 4 && ...
       all(arrayfun(@is_positive_integer, settings(:, 1))) && ...
       all(all(isfinite(settings(:, 2:3)) & settings(:, 2:3) >= 0)) && ...
       all(settings(:, 4) == 0 | settings(:, 4) == 1)))
    error([caller ':badModel'], ['AveragedSettings is not rows of a neighbour count, a variance ' ...
                                 'floor, a shrinkage and 0 or 1 for the local priors.']);
  end
end

function check_standardization(s, X_ref, caller)
  % As standardize_features gives it for these reference samples: the features kept those that
  % vary over them, at least one, and for the kept ones finite centres, positive spreads and
  % scales that are powers of two, all double.
  num_features = size(X_ref, 1);
  column = @(v) isa(v, 'double') && isreal(v) && ~issparse(v) && isequal(size(v), [num_features 1]);
  if ~(isstruct(s) && isscalar(s) && all(isfield(s, {'Kept', 'Center', 'Spread', 'Scale'})) && ...
       islogical(s.Kept) && isequal(size(s.Kept), [1 num_features]) && any(s.Kept) && column(s.Center) && ...
       column(s.Spread) && column(s.Scale) && all(isfinite(s.Center(s.Kept))) && ...
       all(isfinite(s.Spread(s.Kept)) & s.Spread(s.Kept) > 0) && ...
       all(isfinite(s.Scale(s.Kept)) & s.Scale(s.Kept) > 0))
    error([caller ':badModel'], 'Standardization is not one of these reference samples.');
  end
  if ~isequal(s.Kept, (max(X_ref, [], 2) > min(X_ref, [], 2)).')
    error([caller ':badModel'], ['Standardization keeps other features than those that vary over ' ...
                                 'the reference samples.']);
  end
  % A power of two has the mantissa 1/2 exactly.
  scales = s.Scale(s.Kept);
  [mantissa, ~] = log2(scales);
  if ~all(mantissa == 0.5)
    error([caller ':badModel'], 'Standardization scales a feature by %.17g, not a power of two.', ...
          scales(find(mantissa ~= 0.5, 1)));
  end
end

%!shared X, y, model
%! X = [0 1 2 3 10 11 12 13; 5 4 6 5 1 0 2 1];
%! y = [3 3 3 3 7 7 7 7];
%! model = local_gaussian_fit (X, y, "AverageWithin", 0, "Progress", false);

%!test
%! % The bits of local_gaussian_classify with the chosen settings.
%! Q = [1 11 6; 5 1 3];
%! [labels, posterior, scores] = local_gaussian_predict (model, Q, "Progress", false);
%! [expected_labels, expected_posterior, expected_scores] = local_gaussian_classify (X, y, Q, ...
%!     model.NumNeighbors, "Standardize", true, "VarianceFloor", model.VarianceFloor, ...
%!     "Shrinkage", model.Shrinkage, "Progress", false);
%! assert (isequal (num2hex (scores), num2hex (expected_scores)));
%! assert (isequal (num2hex (posterior), num2hex (expected_posterior)));
%! assert (labels, expected_labels);
%! % Labels alone, which classify finds without every score.
%! assert (isequal (local_gaussian_predict (model, Q, "Progress", false), expected_labels));

%!error id=local_gaussian_predict:featureMismatch local_gaussian_predict (model, [1; 2; 3])
%!error id=local_gaussian_predict:badShards local_gaussian_predict (model, [1; 2], "Shards", true)
%!error id=local_gaussian_predict:badModel local_gaussian_predict (struct ("Type", "other"), [1; 2])
