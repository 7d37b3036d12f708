%SELECTED_STAGES The rows of FEATURE_STAGES that a fit tries.
%   stages = selected_stages(options, caller)
%
%   options  the fit's options: FeatureStages (a name of a stage, or a cell array of them) and
%            each stage's switch. The rows that FeatureStages names and whose switches are on, in
%            the table's order. A FeatureStages that names no stage of the table ends the call
%            with caller:badFeatureStages.
%
%   See also FEATURE_STAGES, LOCAL_GAUSSIAN_FIT, LOCAL_GAUSSIAN_CROSSVAL.

function stages = selected_stages(options, caller)
  stages = feature_stages();
  names = options.FeatureStages;
  if ischar(names) && size(names, 1) <= 1
    names = {names};
  end
  if ~(iscellstr(names) && all(ismember(names, {stages.name})))
    error([caller ':badFeatureStages'], 'FeatureStages must name stages of the fit among %s.', ...
          strjoin({stages.name}, ', '));
  end
  stages = stages(ismember({stages.name}, names) & arrayfun(@(stage) options.(stage.name), stages));
end

%!test
%! % From the fit's own options, so that every stage has its switch.
%! options = fit_option_table ();
%! [options.FeatureStages, options.NormalScores, options.PrincipalAxes, options.FeatureWeights] = ...
%!     deal ({"FeatureWeights", "NormalScores"}, true, true, true);
%! assert ({selected_stages(options, "c").name}, {"NormalScores", "FeatureWeights"});
%! options.NormalScores = false;
%! assert (isempty (selected_stages (setfield (options, "FeatureStages", "NormalScores"), "c")));
%! assert ({selected_stages(options, "c").name}, {"FeatureWeights"});

%!error id=c:badFeatureStages selected_stages (struct ("FeatureStages", {{"Axes"}}), "c")
