%WITH_OPTIONS Option tables joined: the first one's options, then the second one's.
%   [defaults, kinds] = with_options(defaults, kinds, more_defaults, more_kinds)
%
%   The tables that CHECKED_OPTIONS takes; the names of the two must differ.
%
%   See also CHECKED_OPTIONS, RUN_OPTION_TABLE.

function [defaults, kinds] = with_options(defaults, kinds, more_defaults, more_kinds)
  for name = fieldnames(more_defaults).'
    defaults.(name{1}) = more_defaults.(name{1});
    kinds.(name{1}) = more_kinds.(name{1});
  end
end
