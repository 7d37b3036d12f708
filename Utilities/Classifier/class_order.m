%CLASS_ORDER The sorted unique labels, and every reference sample's position in that order.
%   [classes, class_codes] = class_order(y_ref, num_ref, caller)
%
%   y_ref must hold num_ref labels, as a vector of real numbers (not NaN) or logical values, or a
%   cell array of strings; otherwise the call ends with caller:badLabels. classes is the class
%   order (a column), class_codes (1 x num_ref, double) the position of each sample's label in it.
%
%   See also LOCAL_GAUSSIAN_CLASSIFY, LOCAL_GAUSSIAN_FIT.

function [classes, class_codes] = class_order(y_ref, num_ref, caller)
  if ~((isnumeric(y_ref) && isreal(y_ref)) || islogical(y_ref) || iscellstr(y_ref))
    error([caller ':badLabels'], 'Labels must be real numbers or a cell array of strings.');
  end
  if numel(y_ref) ~= num_ref || (num_ref > 0 && ~isvector(y_ref))
    error([caller ':badLabels'], ...
          'Give one label per reference sample: %d labels for %d samples.', numel(y_ref), num_ref);
  end
  if isnumeric(y_ref) && any(isnan(y_ref(:)))
    error([caller ':badLabels'], 'A label is NaN.');
  end
  [classes, ~, class_codes] = unique(y_ref(:));
  class_codes = double(class_codes(:)).';
end
