%CSV_UNQUOTED Names of a CSV file as written: trimmed, and taken out of their double quotes.
%   names = csv_unquoted(fields, file, lines)
%
%   fields  cell array of field texts.
%   file    the file's name, for messages.
%   lines   the line number of each field, or one number for all of them.
%   names   the fields trimmed of surrounding white space; a field that then begins with a double
%           quote must end with one, and inside them "" stands for one quote. A quote anywhere
%           else ends with read_labelled_csv:badFormat naming the file and the line.
%
%   See also READ_LABELLED_CSV, CSV_LINE_FIELDS.

function names = csv_unquoted(fields, file, lines)
  names = strtrim(fields);
  quoted = find(strncmp(names, '"', 1));
  inner = regexp(names(quoted), '^"((?:[^"]|"")*)"$', 'tokens', 'once');
  stray = [quoted(cellfun('isempty', inner)), ...
           find(~strncmp(names, '"', 1) & ~cellfun('isempty', strfind(names, '"')))];
  if ~isempty(stray)
    if isscalar(lines)
      lines = repmat(lines, size(names));
    end
    [line, earliest] = min(lines(stray));
    error('read_labelled_csv:badFormat', '%s, line %d: a quote in %s that does not enclose the whole name or is not doubled.', ...
          file, line, names{stray(earliest)});
  end
  if ~isempty(quoted)
    names(quoted) = strrep([inner{:}], '""', '"');
  end
end
