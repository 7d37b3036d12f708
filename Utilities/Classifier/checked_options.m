%CHECKED_OPTIONS Name, value pairs checked against a table of options and the kind of each value.
%   options = checked_options(arguments, num_positional, defaults, kinds, caller)
%
%   arguments  the caller's name, value pairs (a cell array); names match in any letter case, and
%              a value given as [] takes the default. num_positional, the caller's arguments
%              before them, numbers the arguments in messages.
%   defaults   a struct: one field per option, holding its default.
%   kinds      a struct with the same fields: the kind of each value,
%                'count'   a positive integer (returned as double),
%                'counts'  a vector of positive integers (returned sorted, unique, double),
%                'flag'    true or false, or 1 or 0 (returned as logical),
%                'priors'  a vector of finite nonnegative numbers,
%                'floor'   a finite nonnegative number (returned as double),
%                'floors'  a vector of those (returned sorted, unique, double),
%                'cluster' the connections that pconnect returned (CLUSTER_SERVERS);
%              numbers in full (not sparse) arrays.
%   caller     the prefix of the error identifiers: a bad value of option Name ends the call with
%              caller:badName, an unknown name or a missing value with caller:badOption.
%
%   See also LOCAL_GAUSSIAN_CLASSIFY, LOCAL_GAUSSIAN_FIT, LOCAL_GAUSSIAN_PREDICT.

function options = checked_options(arguments, num_positional, defaults, kinds, caller)
  options = defaults;
  names = fieldnames(defaults);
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
    match = find(strcmpi(name, names));
    if isempty(match)
      error([caller ':badOption'], 'Unknown option ''%s''; the options are %s.', name, ...
            strjoin(names.', ', '));
    end
    name = names{match};
    value = arguments{a + 1};
    if isnumeric(value) && isempty(value)
      options.(name) = defaults.(name);
    else
      options.(name) = checked_value(value, kinds.(name), name, caller);
    end
  end
end

function value = checked_value(value, kind, name, caller)
  id = [caller ':bad' name];
  is_real_numbers = isnumeric(value) && isreal(value) && ~issparse(value);
  switch kind
    case 'count'
      if ~is_positive_integer(value)
        error(id, '%s must be a positive integer, a full (not sparse) scalar.', name);
      end
      value = double(value);
    case 'counts'
      if ~(is_real_numbers && isvector(value) && all(arrayfun(@is_positive_integer, value)))
        error(id, '%s must be positive integers in a full (not sparse) vector.', name);
      end
      value = unique(double(value(:))).';
    case 'flag'
      if ~(isscalar(value) && (islogical(value) || (isnumeric(value) && (value == 0 || value == 1))))
        error(id, '%s must be true or false.', name);
      end
      value = logical(value);
    case {'priors', 'floor', 'floors'}
      if ~(is_real_numbers && isvector(value) && all(isfinite(value)) && all(value >= 0))
        error(id, '%s must be finite nonnegative numbers in a full (not sparse) vector.', name);
      end
      if strcmp(kind, 'floor') && ~isscalar(value)
        error(id, '%s must be one finite nonnegative number.', name);
      end
      % Priors keep their class order; a grid of floors is sorted.
      if ~strcmp(kind, 'priors')
        value = unique(double(value(:))).';
      end
    case 'cluster'
      cluster_servers(value, caller);
  end
end
