%PRINCIPAL_AXIS_STAGE The fit's stage that rotates the features onto their principal axes.
%   stage = principal_axis_stage()
%
%   A row of FEATURE_STAGES. The model's PrincipalAxes holds the axes (PRINCIPAL_AXES) of the
%   features the stages before left; the coordinates on them (ROTATED_FEATURES) are the features
%   after. Tried with 'Standardize' true and 2 to 100 features, and taken only when clearly
%   better (CLEARLY_MORE_RIGHT): a rotation keeps the neighbours but changes every local Gaussian.
%
%   See also FEATURE_STAGES, PRINCIPAL_AXES, LOCAL_GAUSSIAN_FIT.

function stage = principal_axis_stage()
  stage = struct('name', 'PrincipalAxes', 'default', true, 'tried', @tried, 'fit', @fit, ...
                 'accepted', @clearly_more_right, 'apply', @(model, ~, Z) rotated_features(Z, model.PrincipalAxes), ...
                 'stretch', @(~) 1, 'check', @check, 'describe', @(text) [text ' on their principal axes']);
end

function yes = tried(options, features)
  % The principal axes of standardised features: those of their correlations, not of the units a
  % user happened to measure in; one feature has no other to be correlated with. Every sample's
  % coordinates cost F^2 on the host, more than the further search once F passes 100, where the
  % axes are also mostly noise (no development set of over 100 features took them).
  num_features = size(features.Z, 1);
  yes = options.Standardize && num_features > 1 && num_features <= 100;
end

function [fields, Z] = fit(features)
  directions = principal_axes(features.Z);
  Z = rotated_features(features.Z, directions);
  fields = struct('PrincipalAxes', directions);
end

function num_features = check(model, ~, num_features, caller)
  % A real double with a row per feature the stage sees and orthonormal columns: every entry of
  % directions' * directions within 1e-9 of the identity's (the fit's eigenvectors are orthonormal
  % to within a few hundred eps; axes of another length or angle would change every distance).
  directions = model.PrincipalAxes;
  if ~(isa(directions, 'double') && isreal(directions) && ~issparse(directions) && ismatrix(directions) && ...
       size(directions, 1) == num_features && size(directions, 2) >= 1 && all(isfinite(directions(:))))
    error([caller ':badModel'], 'PrincipalAxes is not a matrix of axes, one row per feature.');
  end
  deviation = max(max(abs(directions.' * directions - eye(size(directions, 2)))));
  if ~(deviation <= 1e-9)
    error([caller ':badModel'], ['PrincipalAxes does not hold orthonormal columns: an entry of ' ...
                                 'its Gram matrix is %g from the identity''s, more than 1e-9.'], deviation);
  end
  num_features = size(directions, 2);
end
