%FIT_OPTION_TABLE The options of LOCAL_GAUSSIAN_FIT: their defaults, kinds and other names.
%   [defaults, kinds, aliases] = fit_option_table()
%
%   The tables that CHECKED_OPTIONS takes, in one place for the fit and for the cross-validation
%   that fits every fold (LOCAL_GAUSSIAN_CROSSVAL).
%
%   See also LOCAL_GAUSSIAN_FIT, LOCAL_GAUSSIAN_CROSSVAL, CHECKED_OPTIONS.

function [defaults, kinds, aliases] = fit_option_table()
  defaults = struct('NumNeighbors', [1 2 3 5 7 10 15 20 30 50], ...
                    'VarianceFloor', [0 0.001 0.003 0.01 0.03 0.1 0.3 1], 'Shrinkage', 30, ...
                    'ShrinkageFloor', [0.01 1]);
  kinds = struct('NumNeighbors', 'counts', 'VarianceFloor', 'floors', 'Shrinkage', 'floors', ...
                 'ShrinkageFloor', 'floors');
  % Each stage that changes the features has its switch, and FeatureStages names those to try.
  stages = feature_stages();
  for stage = stages
    defaults.(stage.name) = stage.default;
    kinds.(stage.name) = 'flag';
  end
  defaults.FeatureStages = {stages.name};
  kinds.FeatureStages = 'value';
  [defaults, kinds] = with_options(defaults, kinds, ...
      struct('LocalPriors', false, 'AverageWithin', 2, 'Standardize', true, 'Priors', [], ...
             'ListLength', [], 'ClassNames', []), ...
      struct('LocalPriors', 'flag', 'AverageWithin', 'floor', 'Standardize', 'flag', ...
             'Priors', 'priors', 'ListLength', 'length', 'ClassNames', 'classes'));
  [run_defaults, run_kinds] = run_option_table();
  [defaults, kinds] = with_options(defaults, kinds, run_defaults, run_kinds);
  aliases = struct('Prior', 'Priors');
end
