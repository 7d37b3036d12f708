%CHECKED_OPTIONS Name, value pairs checked against a table of options and the kind of each value.
%   options = checked_options(arguments, num_positional, defaults, kinds, caller)
%   options = checked_options(arguments, num_positional, defaults, kinds, caller, aliases)
%
%   arguments  the caller's name, value pairs (a cell array). A name matches an option in any
%              letter case, spelled out or cut short to a prefix that fits that option alone (a
%              prefix that fits several ends the call with caller:badOption, naming them); a
%              value given as [] takes the default. num_positional, the caller's arguments before
%              them, numbers the arguments in messages.
%   defaults   a struct: one field per option, holding its default.
%   kinds      a struct with the same fields: the kind of each value,
%                'count'   a positive integer (returned as double),
%                'length'  a positive integer or Inf (returned as double),
%                'counts'  a vector of positive integers (returned sorted, unique, double),
%                'flag'    true or false, 1 or 0, 'on' or 'off' (returned as logical),
%                'flags'   a vector of true or false, or 1 or 0 (returned as a logical row),
%                'priors'  a vector of finite nonnegative numbers, or 'empirical' or 'uniform'
%                          (returned in lower case; CLASS_PRIORS resolves them),
%                'floor'   a finite nonnegative number (returned as double),
%                'floors'  a vector of those (returned sorted, unique, double),
%                'floor values'  a vector of those (returned as a double row, in the order given),
%                'layout'  'columns' or 'rows' (returned in lower case),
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
  % A whole name first, so that a name which is also the start of another stays itself.
  match = unique(targets(strcmpi(given, spellings)));
  if isempty(match)
    match = unique(targets(strncmpi(given, spellings, numel(given))));
  end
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

function value = checked_value(value, kind, name, caller)
  id = [caller ':bad' name];
  is_real_numbers = isnumeric(value) && isreal(value) && ~issparse(value);
  is_text = ischar(value) && size(value, 1) == 1;
  switch kind
    case 'count'
      if ~is_positive_integer(value)
        error(id, '%s must be a positive integer, a full (not sparse) scalar.', name);
      end
      value = double(value);
    case 'length'
      if ~(is_positive_integer(value) || (is_real_numbers && isscalar(value) && value == Inf))
        error(id, '%s must be a positive integer or Inf, a full (not sparse) scalar.', name);
      end
      value = double(value);
    case 'counts'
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
      if is_text && any(strcmpi(value, {'empirical', 'uniform'}))
        value = lower(value);
      elseif ~(is_real_numbers && isvector(value) && all(isfinite(value)) && all(value >= 0))
        error(id, ['%s must be ''empirical'', ''uniform'' or finite nonnegative numbers in a ' ...
                   'full (not sparse) vector.'], name);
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
      if ~(is_text && any(strcmpi(value, {'columns', 'rows'})))
        error(id, '%s must be ''columns'' (one sample per column) or ''rows'' (one per row).', name);
      end
      value = lower(value);
    case 'classes'
      if is_text
        value = {value};
      end
      if ~(((isnumeric(value) && isreal(value) && ~issparse(value)) || islogical(value) || ...
            iscellstr(value)) && isvector(value))
        error(id, '%s must be a vector of class labels: numbers, or a cell array of strings.', name);
      end
      value = value(:);
    case 'cluster'
      cluster_servers(value, caller);
  end
end

%!shared defaults, kinds, aliases, options
%! defaults = struct ("Priors", [], "Progress", true, "ListLength", [], "LeaveOneOut", false, ...
%!                   "ObservationsIn", "columns");
%! kinds = struct ("Priors", "priors", "Progress", "flag", "ListLength", "length", ...
%!                 "LeaveOneOut", "flag", "ObservationsIn", "layout");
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
