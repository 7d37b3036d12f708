%CLASS_PRIORS The priors of the classes: as given, or the class frequencies of the reference samples.
%   priors = class_priors(given, class_codes, num_classes, caller)
%
%   given [] gives the frequencies of class_codes (positions 1 .. num_classes); otherwise given
%   must hold one prior per class (checked as an option of kind 'priors' already), or the call ends
%   with caller:badPriors. priors is a num_classes x 1 double column.
%
%   See also LOCAL_GAUSSIAN_CLASSIFY, LOCAL_GAUSSIAN_FIT.

function priors = class_priors(given, class_codes, num_classes, caller)
  if isempty(given)
    priors = accumarray(class_codes(:), 1, [num_classes 1]) / numel(class_codes);
  else
    priors = double(given(:));
    if numel(priors) ~= num_classes
      error([caller ':badPriors'], 'Give one prior for each of the %d classes.', num_classes);
    end
  end
end
