%IS_POSITIVE_INTEGER True for one real number from 1 to 2^31 - 1 without a fractional part.
%   ok = is_positive_integer(value)
%
%   The counts that the plug-ins take as 32-bit signed integers: neighbour counts, list lengths,
%   batch sizes, worker counts. Numbers of any numeric type qualify, but not sparse ones, nor
%   logical values.
%
%   See also CHECKED_OPTIONS.

function ok = is_positive_integer(value)
  ok = isnumeric(value) && isreal(value) && ~issparse(value) && isscalar(value) && value >= 1 && ...
       value <= 2147483647 && value == fix(value);
end
