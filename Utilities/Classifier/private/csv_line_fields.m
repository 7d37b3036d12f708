%CSV_LINE_FIELDS The names in one line of a CSV file: its fields, trimmed and unquoted.
%   names = csv_line_fields(line, file, line_number)
%
%   line         char row without its line end.
%   file         the file's name, for messages.
%   line_number  the line's number in the file, for messages.
%   names        1 x fields cell array: the line split at every comma outside double quotes,
%                each field as CSV_UNQUOTED gives it.
%
%   See also READ_LABELLED_CSV, CSV_UNQUOTED.

function names = csv_line_fields(line, file, line_number)
  quotes = cumsum(line == '"');
  if ~isempty(quotes) && mod(quotes(end), 2) == 1
    error('read_labelled_csv:badFormat', '%s, line %d: a quote is not closed.', file, line_number);
  end
  commas = find(line == ',');
  commas = commas(mod(quotes(commas), 2) == 0);
  names = csv_unquoted(csv_field_text(line, [commas, numel(line) + 1], 1:numel(commas) + 1), file, line_number);
end
