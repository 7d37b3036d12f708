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
%   separators  1 x (samples * num_fields) ascending positions of the commas and line feeds that
%               close the fields: every num_fields-th one is a line feed.
%   record_lines  [] when every sample is one line (sample i then stands on line i + 1); when a
%               quoted field holds a line break, 1 x samples, the line each sample starts on (see
%               CSV_RECORD_LINE).
%
%   Quoted, a field's line breaks inside quotes belong to it, when its opening quote opens the
%   field (after nothing but blanks). A sample with another number of fields, a quote left open
%   at the end of the body, or one that holds a line break but stands after other text in its
%   field, ends with read_labelled_csv:badFormat naming the file and the line (the body's first
%   line is line 2).
%
%   See also READ_LABELLED_CSV, CSV_FIELD_TEXT.

function [separators, record_lines] = csv_field_grid(body, num_fields, quoted, file, expected)
  line_feed = char(10);      % a char, not a number: comparing text with a number converts it all
  closes = body == ',';
  closes(body == line_feed) = true;
  breaks = [];
  if quoted
    % Quotes pair off in turn ("" inside a quoted field makes two pairs that meet); what stands
    % between the quotes of a pair is inside a field, line feeds included.
    quotes = find(body == '"');
    opening = quotes(1:2:end - 1);
    closing = quotes(2:2:end);
    inside = run_positions(opening + 1, closing - opening - 1);
    breaks = inside(body(inside) == line_feed);
    unclosed = [opening(starts_late(body, opening, closing, breaks)), quotes(2 * floor(numel(quotes) / 2) + 1:end)];
    if ~isempty(unclosed)
      error('read_labelled_csv:badFormat', '%s, line %d: a quote is not closed.', file, ...
            sum(body(1:min(unclosed) - 1) == line_feed) + 2);
    end
    closes(inside) = false;
  end
  separators = find(closes);
  clear closes;
  ends = find(body(separators) == line_feed);
  record_lines = [];
  if ~isempty(breaks)
    % The line each sample starts on: line 2 for the first, one more for every sample and every
    % line break inside quotes before it (the bin histc gives is one more than the breaks before).
    starts = [1, separators(ends(1:end - 1)) + 1];
    [~, bin] = histc(starts - 0.5, [0, breaks, Inf]);
    record_lines = (1:numel(starts)) + bin;
  end
  counts = diff([0, ends]);
  wrong = find(counts ~= num_fields, 1);
  if ~isempty(wrong)
    error('read_labelled_csv:badFormat', '%s, line %d: expected %s, found %d.', file, ...
          csv_record_line(record_lines, wrong), expected, counts(wrong));
  end
end

function late = starts_late(body, opening, closing, breaks)
  % The quotes that hold a line break must open their field, after nothing but blanks (the pairs
  % that meet at a "" are one quoted text, opened by the first): one that stands after other text
  % is a stray quote, whose pairing runs on into the lines after it.
  late = false(size(opening));
  if isempty(breaks)
    return;
  end
  [~, pair] = histc(breaks, [opening, Inf]);
  multiline = unique(pair);
  pairs = 1:numel(opening);
  first_of_text = cummax(pairs .* [true, opening(2:end) ~= closing(1:end - 1) + 1]);
  % Back over the blanks before each such text, all of them a step at a time.
  previous = opening(first_of_text(multiline)) - 1;
  blank = true(size(previous));
  while any(blank)
    blank = previous > 0;
    blank(blank) = body(previous(blank)) == ' ' | body(previous(blank)) == char(9);
    previous(blank) = previous(blank) - 1;
  end
  after_text = previous > 0;
  after_text(after_text) = body(previous(after_text)) ~= ',' & body(previous(after_text)) ~= char(10);
  late(multiline) = after_text;
end
