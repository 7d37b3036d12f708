%RELEVANCE_WEIGHTS Each feature's weight in the fit's relevance-weighted distance.
%   weights = relevance_weights(Z, class_codes, num_classes)
%
%   Z            F x N features, one sample per column (standardised in the fit).
%   class_codes  1 x N class numbers, 1 to num_classes.
%   weights      1 x F: each feature's share of its variance that the class means explain
%                (between-class over total sum of squares, 0 to 1), divided by the mean share so
%                that the weights average 1 and the variance floors keep their scale. A feature
%                whose class means are all equal gets 0, a constant feature NaN; the fit then
%                does not try the weighted distance.
%
%   The share is bounded and needs no within-class spread, so a feature that separates the
%   classes perfectly gets a finite weight.
%
%   See also LOCAL_GAUSSIAN_FIT.

function weights = relevance_weights(Z, class_codes, num_classes)
  center = sum(Z, 2) / size(Z, 2);
  total = sum((Z - center) .^ 2, 2);
  between = zeros(size(Z, 1), 1);
  for c = 1:num_classes
    members = class_codes == c;
    if any(members)
      between = between + nnz(members) * (sum(Z(:, members), 2) / nnz(members) - center) .^ 2;
    end
  end
  share = between ./ total;
  weights = (share / (sum(share) / numel(share))).';
end

%!test
%! % Feature 1 carries the classes, feature 2 carries none (equal class means), feature 3 some.
%! % Shares 1, 0 and 4/8, their mean 1/2.
%! Z = [0 0 4 4; 1 -1 1 -1; 0 2 2 4];
%! codes = [1 1 2 2];
%! assert (isequal (relevance_weights (Z, codes, 2), [2 0 1]));
%! % A class with no samples adds nothing; the weights average 1.
%! w = relevance_weights (Z, codes, 3);
%! assert (isequal (w, relevance_weights (Z, codes, 2)));
%!test
%! % A constant feature: no share, and the weights are not usable.
%! w = relevance_weights ([0 0 4 4; 5 5 5 5], [1 1 2 2], 2);
%! assert (isnan (w(2)));
