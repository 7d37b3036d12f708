%CLASS_PRIORS The priors of the classes: as given, uniform, or the class frequencies.
%   priors = class_priors(given, class_codes, num_classes, caller)
%
%   given [] or 'empirical' gives the frequencies of class_codes (positions 1 .. num_classes),
%   'uniform' 1 / num_classes for every class; otherwise given must hold one prior per class,
%   not all zero (checked as an option of kind 'priors' already), or the call ends with
%   caller:badPriors: with every prior zero every class would score +Inf. priors is a
%   num_classes x 1 double column.
%
%   See also LOCAL_GAUSSIAN_CLASSIFY, LOCAL_GAUSSIAN_FIT.

function priors = class_priors(given, class_codes, num_classes, caller)
  if isempty(given) || strcmp(given, 'empirical')
    priors = accumarray(class_codes(:), 1, [num_classes 1]) / numel(class_codes);
  elseif strcmp(given, 'uniform')
    priors = ones(num_classes, 1) / num_classes;
  else
    priors = double(given(:));
    if numel(priors) ~= num_classes
      error([caller ':badPriors'], 'Give one prior for each of the %d classes.', num_classes);
    end
    if ~any(priors)
      error([caller ':badPriors'], ...
            'The priors are all zero: every class would score +Inf. Give at least one positive prior.');
    end
  end
end

%!test
%! codes = [1 2 2 3 2 1];
%! assert (class_priors ([], codes, 3, "c"), [2; 3; 1] / 6);
%! assert (class_priors ("empirical", codes, 3, "c"), [2; 3; 1] / 6);
%! assert (class_priors ("uniform", codes, 3, "c"), [1; 1; 1] / 3);
%! assert (class_priors (single ([0 1 2]), codes, 3, "c"), [0; 1; 2]);

%!error id=c:badPriors class_priors ([0 0 0], [1 2 3], 3, "c")
%!error <all zero> class_priors ([0 0 0], [1 2 3], 3, "c")
%!error <each of the 3 classes> class_priors ([1 1], [1 2 3], 3, "c")
