%LAYOUT_HINT A hint to add to a message on a count of samples or features that does not fit, when
%   the other orientation of the data would fit.
%   hint = layout_hint(name, given_size, layout, counted, wanted)
%
%   name is the argument (e.g. 'X_ref'), given_size its size as given, layout the layout asked for
%   ('columns': one sample per column, or 'rows'), counted what did not fit ('samples' or
%   'features') and wanted the count that would have. When that count runs along the other
%   dimension of the argument, hint is a sentence, starting with a space, that suggests the other
%   'ObservationsIn'; otherwise it is ''.
%
%   See also LOCAL_GAUSSIAN_CLASSIFY, LOCAL_GAUSSIAN_FIT, NEAREST_NEIGHBOUR_LISTS.

function hint = layout_hint(name, given_size, layout, counted, wanted)
  % The dimension of the given array that would hold the count in the other layout.
  other_is_rows = strcmp(layout, 'columns');
  if strcmp(counted, 'samples')
    other_dimension = 2 - other_is_rows;
  else
    other_dimension = 1 + other_is_rows;
  end
  dimension_names = {'rows', 'columns'};
  other_layout = dimension_names{2 - other_is_rows};
  hint = '';
  if given_size(other_dimension) == wanted && given_size(3 - other_dimension) ~= wanted
    hint = sprintf([' %s has %d %s: if its samples are its %s, give ''ObservationsIn'', ''%s'' ' ...
                    '(every sample argument then holds one sample per %s).'], name, wanted, ...
                   dimension_names{other_dimension}, other_layout, other_layout, other_layout(1:end - 1));
  end
end

%!test
%! % name, size, layout, counted, wanted: what the hint says ('' for none)
%! cases = {
%!   "X_ref",   [150 4], "columns", "samples",  150, " X_ref has 150 rows: if its samples are its rows, give 'ObservationsIn', 'rows' (every sample argument then holds one sample per row)."
%!   "X_ref",   [4 150], "rows",    "samples",  150, " X_ref has 150 columns: if its samples are its columns, give 'ObservationsIn', 'columns'"
%!   "X_query", [7 4],   "columns", "features", 4,   " X_query has 4 columns: if its samples are its rows"
%!   "X_query", [4 7],   "rows",    "features", 4,   " X_query has 4 rows: if its samples are its columns"
%!   "X_ref",   [150 4], "columns", "samples",  149, ""
%!   "X_query", [4 4],   "columns", "features", 4,   ""
%!   "X_query", [7 4],   "rows",    "features", 4,   ""
%! };
%! for c = 1:size (cases, 1)
%!   hint = layout_hint (cases{c, 1:5});
%!   expected = cases{c, 6};
%!   assert ((isempty (expected) && isempty (hint)) || strncmp (hint, expected, numel (expected)), ...
%!           "case %d: '%s'", c, hint);
%! endfor
