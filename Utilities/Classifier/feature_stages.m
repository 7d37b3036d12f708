%FEATURE_STAGES The fit's stages that change the features, in the order the fit tries them.
%   stages = feature_stages()
%
%   One row per stage: LOCAL_GAUSSIAN_FIT loops over them, trying each on the features the stages
%   before it left and keeping it by its own rule; the model holds, in the stage's field, what a
%   taken stage needs ([] for one not taken), and LOCAL_GAUSSIAN_PREDICT, the model's check and its
%   display replay the taken stages in this order. A new stage is one file in private/ that
%   returns its row, and one line here. Each row (a struct) holds:
%     name      the fit's switch that turns the stage on or off, and the model's field
%     default   that switch's default
%     tried     @(options, features) whether the fit tries the stage, asked before any search
%               (whether to compare on a part of the samples) and again at its turn; features
%               holds X (the reference features as given), Z (as the stages before left them,
%               standardised with 'Standardize' true), class_codes, num_classes and caller
%     fit       @(features) [fields, Z]: the model's fields that the stage sets (its own, and any
%               other it replaces) and the reference features with it
%     accepted  @(candidate, current, num_compared) whether the stage is taken, given the most
%               correct leave-one-out labels among num_compared samples with it and without it
%     apply     @(model, X, Z) the features with the stage, as the fit made them: X as given, Z as
%               the stages before (and the standardisation) left them
%     stretch   [] for a stage that replaces the features (it comes before the others), else
%               @(model) the largest factor by which the stage multiplies a squared distance
%               (prediction bounds the queries' distances before the first such stage)
%     check     @(model, num_given, num_features, caller) the number of features after the
%               stage, num_features before it and num_given as given; a field that is not the
%               stage's ends the call with caller:badModel
%     describe  @(text) the model display's words for the features, with the stage
%
%   This function is on the path beside the user functions because the model's display, a method
%   of its class, cannot reach private/.
%
%   See also LOCAL_GAUSSIAN_FIT, LOCAL_GAUSSIAN_PREDICT.

function stages = feature_stages()
  stages = [normal_score_stage(), principal_axis_stage(), relevance_weight_stage()];
end

%!test
%! % Every row holds what the fit, prediction, the check and the display read, and a default that
%! % the fit's option table takes.
%! [defaults, kinds] = fit_option_table ();
%! members = {"name", "default", "tried", "fit", "accepted", "apply", "stretch", "check", "describe"};
%! stages = feature_stages ();
%! assert (isequal (fieldnames (stages).', members));
%! [known, at] = ismember ({"NormalScores", "PrincipalAxes", "FeatureWeights"}, {stages.name});
%! assert (all (known) && issorted (at));
%! for s = stages
%!   assert (isequal (defaults.(s.name), s.default) && strcmp (kinds.(s.name), "flag"), s.name);
%! endfor
%! % The stages that replace the features come before those that act on distances.
%! replacing = arrayfun (@(s) isempty (s.stretch), stages);
%! assert (issorted (! replacing));
%! assert (isequal (defaults.FeatureStages, {stages.name}));
