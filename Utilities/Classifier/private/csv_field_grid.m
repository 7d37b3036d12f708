%CSV_FIELD_GRID Where the fields of a CSV body end, checked to be the same number on every line.
%   separators = csv_field_grid(body, num_fields, quoted, file, expected)
%
%   body        char row: the lines after the file's first line, each ended by a line feed.
%   num_fields  the number of fields every line must hold.
%   quoted      true when a comma inside double quotes belongs to its field (the column-names
%               form); false when every comma separates (the header form, whose body holds
%               numbers only).
%   file        the file's name, for messages.
%   expected    what the fields are, for messages: '3 fields (2 features and a class)'.
%   separators  1 x (lines * num_fields) ascending positions of the commas and line feeds that
%               close the fields: every num_fields-th one is a line feed.
%
%   A line with another number of fields, or a quote still open at its end, ends with
%   read_labelled_csv:badFormat naming the file and the line (the body's first line is line 2).
%
%   See also READ_LABELLED_CSV, CSV_FIELD_TEXT.

function separators = csv_field_grid(body, num_fields, quoted, file, expected)
  line_feed = char(10);      % a char, not a number: comparing text with a number converts it all
  closes = body == ',';
  closes(body == line_feed) = true;
  if quoted
    % Quotes pair off in turn ("" inside a quoted field makes two pairs that meet); what stands
    % between the quotes of a pair is inside a field, line feeds included.
    quotes = find(body == '"');
    inside = run_positions(quotes(1:2:end - 1) + 1, quotes(2:2:end) - quotes(1:2:end - 1) - 1);
    open_end = [inside(body(inside) == line_feed), quotes(2 * floor(numel(quotes) / 2) + 1:end)];
    if ~isempty(open_end)
      error('read_labelled_csv:badFormat', '%s, line %d: a quote is not closed.', file, ...
            sum(body(1:min(open_end) - 1) == line_feed) + 2);
    end
    closes(inside) = false;
  end
  separators = find(closes);
  clear closes;
  ends = find(body(separators) == line_feed);
  counts = diff([0, ends]);
  wrong = find(counts ~= num_fields, 1);
  if ~isempty(wrong)
    error('read_labelled_csv:badFormat', '%s, line %d: expected %s, found %d.', file, wrong + 1, expected, counts(wrong));
  end
end
