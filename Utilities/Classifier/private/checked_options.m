%CHECKED_OPTIONS Name, value pairs checked against a table of options and the kind of each value.
%   options = checked_options(arguments, num_positional, defaults, kinds, caller)
%   options = checked_options(arguments, num_positional, defaults, kinds, caller, aliases)
%
%   arguments  the caller's name, value pairs (a cell array). A name matches an option in any
%              letter case, spelled out or cut short to a prefix that fits that option alone (a
%              prefix that fits several ends the call with caller:badOption, naming them); a
%              value given as [] takes the default. A value that is one of a few words
%              ('uniform', 'rows') is read the same way, in any case and cut short while it fits
%              one word alone; text that fits none, or several, ends the call with caller:badName,
%              listing the words. The switches' 'on' and 'off' are taken whole. num_positional,
%              the caller's arguments before them, numbers the arguments in messages.
%   defaults   a struct: one field per option, holding its default.
%   kinds      a struct with the same fields: the kind of each value,
%                'count'   a positive integer up to 2^31 - 1, what the plug-ins count in
%                          (returned as double),
%                'size'    a positive integer of any size (returned as double),
%                'length'  a count or Inf (returned as double),
%                'counts'  a vector of counts (returned sorted, unique, double),
%                'flag'    true or false, 1 or 0, 'on' or 'off' (returned as logical),
%                'flags'   a vector of true or false, or 1 or 0 (returned as a logical row),
%                'priors'  a vector of finite nonnegative numbers, 'empirical' or 'uniform'
%                          (returned whole, in lower case), or a struct of ClassNames (class
%                          labels, as for 'classes') and ClassProbs (one finite nonnegative
%                          number each), as the statistics classifiers take it (returned with
%                          ClassNames a column and ClassProbs a double column); CLASS_PRIORS
%                          resolves them,
%                'floor'   a finite nonnegative number (returned as double),
%                'floors'  a vector of those (returned sorted, unique, double),
%                'floor values'  a vector of those (returned as a double row, in the order given),
%                'layout'  'columns' or 'rows' (returned whole, in lower case),
%                'classes' class names: a vector of numbers or logical values, a cell array of
%                          strings, or one string (returned as a column; CLASS_ORDER checks
%                          them against the labels),
%                'cluster' the connections that pconnect returned (CLUSTER_SERVERS),
%                'value'   any value, which the caller checks;
%              numbers in full (not sparse) arrays.
%   caller     the prefix of the error identifiers: a bad value of option Name ends the call with
%              caller:badName, an unknown or ambiguous name or a missing value with
%              caller:badOption.
%   aliases    a struct: each field another name of the option its value names (a name users
%              of other classifiers know, such as Prior for Priors); options are returned under
%              their own names.
%
%   See also LOCAL_GAUSSIAN_CLASSIFY, LOCAL_GAUSSIAN_FIT, LOCAL_GAUSSIAN_PREDICT.

function options = checked_options(arguments, num_positional, defaults, kinds, caller, aliases)
  if nargin < 6
    aliases = struct();
  end
  options = defaults;
  names = fieldnames(defaults);
  % Every name a user may type, beside the option it stands for.
  spellings = [names; fieldnames(aliases)];
  targets = [names; struct2cell(aliases)];
  if mod(numel(arguments), 2) ~= 0
    error([caller ':badOption'], 'Options come as name, value pairs.');
  end
  for a = 1:2:numel(arguments)
    name = arguments{a};
    if ~(ischar(name) && size(name, 1) == 1)
      error([caller ':badOption'], ...
            'Option names are text, but argument %d (an option name) is a %s; the options are %s.', ...
            a + num_positional, class(name), strjoin(names.', ', '));
    end
    name = option_named(name, spellings, targets, names, caller);
    value = arguments{a + 1};
    if isnumeric(value) && isempty(value)
      options.(name) = defaults.(name);
    else
      options.(name) = checked_value(value, kinds.(name), name, caller);
    end
  end
end

function name = option_named(given, spellings, targets, names, caller)
  match = spelled(given, spellings, targets);
  if isempty(match)
    error([caller ':badOption'], 'Unknown option ''%s''; the options are %s.', given, ...
          strjoin(names.', ', '));
  end
  if numel(match) > 1
    error([caller ':badOption'], 'Option ''%s'' is ambiguous: it could be %s; give more of the name.', ...
          given, strjoin(match.', ' or '));
  end
  name = match{1};
end

function match = spelled(given, spellings, targets)
  % The targets that given names, in any case: the one whose spelling it is whole first, so that a
  % spelling which is also the start of another stays itself, else those of every spelling it
  % begins.
  match = unique(targets(strcmpi(given, spellings)));
  if isempty(match)
    match = unique(targets(strncmpi(given, spellings, numel(given))));
  end
end

function value = checked_value(value, kind, name, caller)
  id = [caller ':bad' name];
  is_real_numbers = isnumeric(value) && isreal(value) && ~issparse(value);
  is_text = ischar(value) && size(value, 1) == 1;
  is_whole = @(v) is_real_numbers && isscalar(v) && v >= 1 && v < Inf && v == fix(v);
  switch kind
    case 'count'
      check_count_range(value, is_whole, id, name);
      if ~is_positive_integer(value)
        error(id, '%s must be a positive integer, a full (not sparse) scalar.', name);
      end
      value = double(value);
    case 'size'
      if ~is_whole(value)
        error(id, '%s must be a positive integer, a full (not sparse) scalar.', name);
      end
      value = double(value);
    case 'length'
      check_count_range(value, is_whole, id, name);
      if ~(is_positive_integer(value) || (is_real_numbers && isscalar(value) && value == Inf))
        error(id, '%s must be a positive integer or Inf, a full (not sparse) scalar.', name);
      end
      value = double(value);
    case 'counts'
      check_count_range(value, is_whole, id, name);
      if ~(is_real_numbers && isvector(value) && all(arrayfun(@is_positive_integer, value)))
        error(id, '%s must be positive integers in a full (not sparse) vector.', name);
      end
      value = unique(double(value(:))).';
    case 'flags'
      if ~((islogical(value) || (is_real_numbers && all(value(:) == 0 | value(:) == 1))) && isvector(value))
        error(id, '%s must be true or false, or a vector of them (1 or 0).', name);
      end
      value = logical(value(:)).';
    case 'flag'
      if is_text && any(strcmpi(value, {'on', 'off'}))
        value = strcmpi(value, 'on');
      elseif ~(isscalar(value) && (islogical(value) || (isnumeric(value) && (value == 0 || value == 1))))
        error(id, '%s must be true or false, or ''on'' or ''off''.', name);
      end
      value = logical(value);
    case 'priors'
      if is_text
        word = word_of(value, {'empirical', 'uniform'});
      end
      if is_text && ~isempty(word)
        value = word;
      elseif isstruct(value)
        value = named_priors(value, id, name);
      elseif ~(is_real_numbers && isvector(value) && all(isfinite(value)) && all(value >= 0))
        error(id, ['%s must be ''empirical'', ''uniform'' or finite nonnegative numbers in a ' ...
                   'full (not sparse) vector, or a struct of ClassNames and ClassProbs.'], name);
      end
    case {'floor', 'floors', 'floor values'}
      if ~(is_real_numbers && isvector(value) && all(isfinite(value)) && all(value >= 0))
        error(id, '%s must be finite nonnegative numbers in a full (not sparse) vector.', name);
      end
      if strcmp(kind, 'floor') && ~isscalar(value)
        error(id, '%s must be one finite nonnegative number.', name);
      end
      if strcmp(kind, 'floor values')
        value = double(value(:)).';
      else
        value = unique(double(value(:))).';
      end
    case 'layout'
      if is_text
        word = word_of(value, {'columns', 'rows'});
      end
      if ~(is_text && ~isempty(word))
        error(id, '%s must be ''columns'' (one sample per column) or ''rows'' (one per row).', name);
      end
      value = word;
    case 'classes'
      value = class_labels(value, id, name);
    case 'cluster'
      cluster_servers(value, caller);
  end
end

function check_count_range(values, is_whole, id, name)
  % Whole numbers past what the plug-ins count in are refused for what they are.
  if ~(isnumeric(values) && isreal(values))
    return;
  end
  large = values(values(:) > 2147483647 & arrayfun(is_whole, values(:)));
  if ~isempty(large)
    error(id, '%s is at most 2147483647 (2^31 - 1), the largest count the plug-ins take; %.17g is more.', ...
          name, double(large(1)));
  end
end

function word = word_of(value, words)
  % The one word that value spells or begins, in any case; '' when it fits none or several (the
  % caller's error then lists the words).
  word = '';
  if ~isempty(value)
    match = spelled(value, words, words);
    if isscalar(match)
      word = match{1};
    end
  end
end

function value = class_labels(value, id, name)
  % Class names as a column: numbers or logical values, or text (one string, a cell array of them).
  if ischar(value) && size(value, 1) == 1
    value = {value};
  end
  if ~(((isnumeric(value) && isreal(value) && ~issparse(value)) || islogical(value) || ...
        iscellstr(value)) && isvector(value))
    error(id, '%s must be a vector of class labels: numbers, or a cell array of strings.', name);
  end
  value = value(:);
end

function priors = named_priors(priors, id, name)
  % The statistics classifiers' prior: a struct of ClassNames and ClassProbs, one probability each.
  if ~(isscalar(priors) && all(isfield(priors, {'ClassNames', 'ClassProbs'})))
    error(id, '%s as a struct must be one struct with the fields ClassNames and ClassProbs.', name);
  end
  names = class_labels(priors.ClassNames, id, [name '.ClassNames']);
  probs = priors.ClassProbs;
  if ~(isnumeric(probs) && isreal(probs) && ~issparse(probs) && isvector(probs) && ...
       all(isfinite(probs)) && all(probs >= 0) && numel(probs) == numel(names))
    error(id, ['%s.ClassProbs must be finite nonnegative numbers in a full (not sparse) vector, ' ...
               'one for each of the %d ClassNames.'], name, numel(names));
  end
  priors = struct('ClassNames', {names}, 'ClassProbs', double(probs(:)));
end

%!shared defaults, kinds, aliases, options
%! defaults = struct ("Priors", [], "Progress", true, "ListLength", [], "LeaveOneOut", false, ...
%!                   "ObservationsIn", "columns", "BatchSize", [], "Workers", 1, "NumNeighbors", 5);
%! kinds = struct ("Priors", "priors", "Progress", "flag", "ListLength", "length", ...
%!                 "LeaveOneOut", "flag", "ObservationsIn", "layout", "BatchSize", "size", ...
%!                 "Workers", "count", "NumNeighbors", "counts");
%! aliases = struct ("Prior", "Priors");
%! options = @(varargin) checked_options (varargin, 0, defaults, kinds, "caller", aliases);

%!test
%! % Names in any case, cut to a prefix that fits one option; Prior stands for Priors.
%! % given arguments, field, value expected
%! cases = {
%!   {"priors", [1 2]},                 "Priors",         [1 2]
%!   {"Prior", "Uniform"},              "Priors",         "uniform"
%!   {"pri", "empirical"},              "Priors",         "empirical"
%!   {"PROG", "off"},                   "Progress",       false
%!   {"Progress", "ON"},                "Progress",       true
%!   {"Progress", 0},                   "Progress",       false
%!   {"lis", Inf},                      "ListLength",     Inf
%!   {"ListLength", int8(4)},           "ListLength",     4
%!   {"Leave", "on"},                   "LeaveOneOut",    true
%!   {"obs", "Rows"},                   "ObservationsIn", "rows"
%!   {"Progress", false, "Progress", []}, "Progress",     true
%!   {"Prior", "unif"},                 "Priors",         "uniform"
%!   {"Prior", "E"},                    "Priors",         "empirical"
%!   {"obs", "row"},                    "ObservationsIn", "rows"
%!   {"obs", "COL"},                    "ObservationsIn", "columns"
%!   {"Batch", 1e15},                   "BatchSize",      1e15
%!   {"Batch", int64(2)^62},            "BatchSize",      2^62
%!   {"Workers", int32(3)},             "Workers",        3
%!   {"Prior", struct("ClassNames", "b", "ClassProbs", single(2))}, "Priors", ...
%!       struct("ClassNames", {{"b"}}, "ClassProbs", 2)
%!   {"Prior", struct("ClassNames", [3 1], "ClassProbs", [0.25 0.75])}, "Priors", ...
%!       struct("ClassNames", [3; 1], "ClassProbs", [0.25; 0.75])
%! };
%! for c = 1:size (cases, 1)
%!   got = options (cases{c, 1}{:});
%!   assert (isequal (got.(cases{c, 2}), cases{c, 3}) && strcmp (class (got.(cases{c, 2})), class (cases{c, 3})), ...
%!           "case %d: %s", c, cases{c, 2});
%! endfor

%!test
%! % Unknown, ambiguous and badly valued options end the call with the caller's identifiers.
%! % given arguments, identifier, what the message must say
%! cases = {
%!   {"P", 1},                       "caller:badOption",      "'P' is ambiguous: it could be Priors or Progress"
%!   {"L", 1},                       "caller:badOption",      "LeaveOneOut or ListLength"
%!   {"Neighbours", 1},              "caller:badOption",      "Unknown option 'Neighbours'"
%!   {"Priorsx", 1},                 "caller:badOption",      "Unknown option"
%!   {"Progress"},                   "caller:badOption",      "name, value pairs"
%!   {"Progress", "yes"},            "caller:badProgress",    "'on' or 'off'"
%!   {"Prior", "flat"},              "caller:badPriors",      "'empirical', 'uniform'"
%!   {"Prior", [1 -1]},              "caller:badPriors",      "nonnegative"
%!   {"ListLength", -Inf},           "caller:badListLength",  "or Inf"
%!   {"ListLength", NaN},            "caller:badListLength",  "or Inf"
%!   {"ObservationsIn", "cols"},     "caller:badObservationsIn", "'columns'"
%!   {"ObservationsIn", "rowz"},     "caller:badObservationsIn", "'columns'"
%!   {"ObservationsIn", "rows "},    "caller:badObservationsIn", "'columns'"
%!   {"Prior", "uniformly"},         "caller:badPriors",      "'empirical', 'uniform'"
%!   {"Progress", "of"},             "caller:badProgress",    "'on' or 'off'"
%!   {"Prior", struct("ClassNames", 1)}, "caller:badPriors",  "fields ClassNames and ClassProbs"
%!   {"Prior", struct("ClassNames", [1 2], "ClassProbs", 1)}, "caller:badPriors", "one for each of the 2 ClassNames"
%!   {"Prior", struct("ClassNames", [1 2], "ClassProbs", [1 -1])}, "caller:badPriors", "nonnegative"
%!   {"Prior", struct("ClassNames", {{1, 2}}, "ClassProbs", [1 1])}, "caller:badPriors", "Priors.ClassNames must be a vector of class labels"
%!   {"BatchSize", 1.5},             "caller:badBatchSize",   "positive integer"
%!   {"BatchSize", Inf},             "caller:badBatchSize",   "positive integer"
%!   {"Workers", 1e15},              "caller:badWorkers",     "at most 2147483647 (2^31 - 1), the largest count the plug-ins take; 1000000000000000 is more"
%!   {"ListLength", 2^31},           "caller:badListLength",  "at most 2147483647"
%!   {"NumNeighbors", [3 2^40]},     "caller:badNumNeighbors", "1099511627776 is more"
%! };
%! for c = 1:size (cases, 1)
%!   try
%!     options (cases{c, 1}{:});
%!     id = "(no error)";
%!     message = "";
%!   catch err
%!     id = err.identifier;
%!     message = err.message;
%!   end_try_catch
%!   assert (strcmp (id, cases{c, 2}) && ! isempty (strfind (message, cases{c, 3})), ...
%!           "case %d: got %s (%s)", c, id, message);
%! endfor
