%RELEVANCE_WEIGHT_STAGE The fit's stage that weights each feature by its relevance to the classes.
%   stage = relevance_weight_stage()
%
%   A row of FEATURE_STAGES. The model's FeatureWeights holds the weights (RELEVANCE_WEIGHTS) of
%   the features the stages before left; each feature is multiplied by the square root of its
%   weight (WEIGHTED_FEATURES). Tried when every feature has a weight, and taken when it
%   classifies strictly more samples right (MORE_RIGHT).
%
%   See also FEATURE_STAGES, RELEVANCE_WEIGHTS, LOCAL_GAUSSIAN_FIT.

function stage = relevance_weight_stage()
  stage = struct('name', 'FeatureWeights', 'default', true, 'tried', @tried, 'fit', @fit, ...
                 'accepted', @more_right, 'apply', @(model, ~, Z) weighted_features(Z, model.FeatureWeights), ...
                 'stretch', @(model) max([1, model.FeatureWeights]), 'check', @check, ...
                 'describe', @(text) [text ' weighted by relevance']);
end

function yes = tried(~, features)
  % A feature whose class means are all equal has no weight: it would leave the distance.
  yes = all(relevance_weights(features.Z, features.class_codes, features.num_classes) > 0);
end

function [fields, Z] = fit(features)
  weights = relevance_weights(features.Z, features.class_codes, features.num_classes);
  Z = weighted_features(features.Z, weights);
  fields = struct('FeatureWeights', weights);
end

function num_features = check(model, ~, num_features, caller)
  % One positive finite double weight per feature the stage sees, the weights averaging 1 (to
  % within 1e-9), as the fit scales them.
  weights = model.FeatureWeights;
  if ~(isa(weights, 'double') && isreal(weights) && ~issparse(weights) && ...
       isequal(size(weights), [1 num_features]) && all(isfinite(weights) & weights > 0) && ...
       abs(sum(weights) / num_features - 1) <= 1e-9)
    error([caller ':badModel'], 'FeatureWeights is not one positive weight per feature, averaging 1.');
  end
end
