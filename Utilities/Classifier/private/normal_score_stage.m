%NORMAL_SCORE_STAGE The fit's stage that replaces each feature by its normal score.
%   stage = normal_score_stage()
%
%   A row of FEATURE_STAGES. The scores (NORMAL_SCORE_KNOTS) stand in for the features as given,
%   then are standardised anew; the model's NormalScores holds the knots and its Standardization
%   becomes that of the scores. Tried with 'Standardize' true and over 1,000 reference samples,
%   and taken only when clearly better (CLEARLY_MORE_RIGHT).
%
%   See also FEATURE_STAGES, NORMAL_SCORES, LOCAL_GAUSSIAN_FIT.

function stage = normal_score_stage()
  stage = struct('name', 'NormalScores', 'default', true, 'tried', @tried, 'fit', @fit, ...
                 'accepted', @clearly_more_right, 'apply', @apply, 'stretch', [], 'check', @check, ...
                 'describe', @(~) 'standardised normal scores of the features');
end

function yes = tried(options, features)
  % Normal scores are one more way to put standardised features on one scale, so they are tried
  % only with standardisation; and only beyond 1,000 samples, where they are compared on a part of
  % the set and a gain of two standard errors can be seen (on the development splits none was on
  % fewer), not at the price of a second whole search.
  yes = options.Standardize && size(features.X, 2) > 1000;
end

function [fields, Z] = fit(features)
  [knots, X_scored] = normal_score_knots(features.X);
  [Z, ~, standardization] = standardize_features(X_scored, [], features.caller);
  fields = struct('NormalScores', {knots}, 'Standardization', standardization);
end

function Z = apply(model, X, ~)
  % From the features as given: the scores replace them, before the standardisation.
  Z = normal_scores(X, model.NormalScores);
  if model.Standardize
    Z = standardize_features(Z, [], '', model.Standardization);
  end
end

function num_features = check(model, num_given, num_features, caller)
  % Per feature as given a 2 x U double of finite values: the values increasing, over scores that
  % do not decrease (an order of the values that the scores keep).
  knots = model.NormalScores;
  good = @(k) isa(k, 'double') && isreal(k) && ~issparse(k) && size(k, 1) == 2 && size(k, 2) >= 1 && ...
              ismatrix(k) && all(isfinite(k(:))) && all(diff(k(1, :)) > 0) && all(diff(k(2, :)) >= 0);
  if ~(iscell(knots) && isequal(size(knots), [1 num_given]) && all(cellfun(good, knots)))
    error([caller ':badModel'], 'NormalScores is not the knots of every feature.');
  end
end
