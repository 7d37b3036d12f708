%PRINCIPAL_AXES The axes of the fit's rotated features: the principal axes of standardised ones.
%   directions = principal_axes(Z)
%
%   Z           F x N standardised features, one sample per column (centred).
%   directions  F x R, orthonormal columns: the eigenvectors of Z Z' / N, by decreasing variance,
%               without those of a variance at most F eps times the largest, along which every
%               sample lies at the centre but for rounding (R < F where features are collinear
%               or F >= N). ROTATED_FEATURES gives the samples' coordinates on them.
%
%   A rotation keeps every distance, so it keeps the neighbours, but the local Gaussians are
%   diagonal: along the principal axes they leave out less of the features' correlation.
%
%   See also ROTATED_FEATURES, LOCAL_GAUSSIAN_FIT.

function directions = principal_axes(Z)
  covariance = Z * Z.' / size(Z, 2);
  [vectors, variances] = eig((covariance + covariance.') / 2);
  [variances, order] = sort(diag(variances), 'descend');
  kept = variances > size(Z, 1) * eps * variances(1);
  directions = vectors(:, order(kept));
end

%!test
%! % Two features along one line and a third apart: two axes, none across the line, along which
%! % every sample is at the centre. (The axes' values are the host's eigenvectors, not this
%! % function's arithmetic; what it decides is their order and which are kept.)
%! t = [-3 -1 0 1 3];
%! Z = [t; t; 1 -2 2 -2 1];
%! assert (size (principal_axes (Z)), [3 2]);
%! % Uncorrelated features are their own axes, the larger variance first.
%! assert (isequal (abs (principal_axes (Z(2:3, :))), [1 0; 0 1]));
%! assert (isequal (abs (principal_axes (Z([3 2], :))), [0 1; 1 0]));
