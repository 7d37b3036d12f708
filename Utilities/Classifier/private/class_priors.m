%CLASS_PRIORS The priors of the classes: as given, uniform, or the class frequencies.
%   priors = class_priors(given, class_codes, num_classes, caller)
%   priors = class_priors(given, class_codes, num_classes, caller, classes)
%
%   given [] or 'empirical' gives the frequencies of class_codes (positions 1 .. num_classes),
%   'uniform' 1 / num_classes for every class; a struct of ClassNames and ClassProbs (the
%   statistics classifiers' form) gives each class of the class order classes the probability
%   of its name, and must name every one of them, each once (names of other classes are
%   ignored); otherwise given must hold one prior per class. The priors may not all be zero
%   (given is checked as an option of kind 'priors' already), or the call ends with
%   caller:badPriors: with every prior zero every class would score +Inf. priors is a
%   num_classes x 1 double column.
%
%   See also LOCAL_GAUSSIAN_CLASSIFY, LOCAL_GAUSSIAN_FIT, CHECKED_OPTIONS.

function priors = class_priors(given, class_codes, num_classes, caller, classes)
  if isempty(given) || strcmp(given, 'empirical')
    priors = accumarray(class_codes(:), 1, [num_classes 1]) / numel(class_codes);
  elseif strcmp(given, 'uniform')
    priors = ones(num_classes, 1) / num_classes;
  else
    if isstruct(given)
      given = named_class_priors(given, classes, caller);
    end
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

function priors = named_class_priors(given, classes, caller)
  % The probabilities of the classes in class order, found by name.
  names = given.ClassNames;
  found = false(size(classes));
  position = zeros(size(classes));
  if iscell(names) == iscell(classes)
    [found, position] = ismember(classes, names);
  end
  if ~all(found)
    error([caller ':badPriors'], 'Prior.ClassNames does not name the class %s; it must name every class.', ...
          label_text(classes(find(~found, 1))));
  end
  [~, first] = unique(names, 'first');
  if numel(first) < numel(names)
    repeated = setdiff(1:numel(names), first);
    error([caller ':badPriors'], 'Prior.ClassNames names the class %s twice.', label_text(names(repeated(1))));
  end
  priors = given.ClassProbs(position);
end

%!test
%! codes = [1 2 2 3 2 1];
%! assert (class_priors ([], codes, 3, "c"), [2; 3; 1] / 6);
%! assert (class_priors ("empirical", codes, 3, "c"), [2; 3; 1] / 6);
%! assert (class_priors ("uniform", codes, 3, "c"), [1; 1; 1] / 3);
%! assert (class_priors (single ([0 1 2]), codes, 3, "c"), [0; 1; 2]);

%!test
%! % The statistics classifiers' struct, mapped by name onto the class order; other names ignored.
%! named = @(names, probs) struct ("ClassNames", {names}, "ClassProbs", probs);
%! assert (class_priors (named ({"b"; "c"; "a"}, [0.2; 0.3; 0.5]), [1 2 3], 3, "c", {"c"; "a"; "b"}), ...
%!         [0.3; 0.5; 0.2]);
%! assert (class_priors (named ([7; 3; 5], [1; 2; 3]), [1 2], 2, "c", int8 ([5; 7])), [3; 1]);

%!error <does not name the class 'b'; it must name every class> ...
%! class_priors (struct ("ClassNames", {{"a"}}, "ClassProbs", 1), [1 2], 2, "c", {"a"; "b"})
%!error <does not name the class 1> ...
%! class_priors (struct ("ClassNames", {{"1"; "2"}}, "ClassProbs", [1; 1]), [1 2], 2, "c", [1; 2])
%!error <names the class 2 twice> ...
%! class_priors (struct ("ClassNames", [1; 2; 2], "ClassProbs", [1; 1; 1]), [1 2], 2, "c", [1; 2])
%!error <all zero> class_priors (struct ("ClassNames", [2; 1], "ClassProbs", [0; 0]), [1 2], 2, "c", [1; 2])
%!error id=c:badPriors class_priors ([0 0 0], [1 2 3], 3, "c")
%!error <all zero> class_priors ([0 0 0], [1 2 3], 3, "c")
%!error <each of the 3 classes> class_priors ([1 1], [1 2 3], 3, "c")
