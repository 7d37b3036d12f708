%CSV_NUMBERS The numbers of a CSV body, each field read by one strict rule.
%   values = csv_numbers(text, line_ends, num_fields, file, record_lines)
%
%   text        char row: the file's lines from line 2 on, every field closed by a comma (the
%               comma that ends a line standing where its line feed stood).
%   line_ends   row of the positions in text of the commas that end the lines.
%   num_fields  the fields of every line.
%   file        the file's name, for messages.
%   record_lines  the line each sample starts on, as CSV_FIELD_GRID gives it, for messages.
%   values      num_fields x lines, the fields' numbers.
%
%   A field is a number with optional white space (spaces, tabs) around it: an optional sign, then
%   digits with an optional decimal point (or a point and digits), then an optional exponent
%   (e or E, an optional sign, digits); or Inf or NaN in any letter case, with an optional sign
%   (NaN reads as the one NaN whatever its sign). It reads as the nearest double, and a number too
%   large for any finite double (1e400) or so small that it would read as zero though it is not
%   zero (1e-400) is refused, so that no value changes its kind unseen; numbers between 4.9e-324
%   and 2.2e-308 read as the nearest subnormal double. Any other field ('', '+-1', '1+0i', '0x1F',
%   'NA') ends with read_labelled_csv:badFormat naming the file, the line and the field.
%
%   The host's sscanf reads the numbers, a few megabytes of lines a call (one call over the whole
%   text would hold copies of it), and its fourth output, where it stopped, names a field it could
%   not read. Octave's sscanf takes some forms beyond this rule (a sign before a sign or a space,
%   NA), so whole-text tests of the characters refuse those first, whatever the host. MATLAB's
%   sscanf has the same outputs; this code has been run in Octave only.
%
%   See also READ_LABELLED_CSV, CSV_FIELD_GRID.

function values = csv_numbers(text, line_ends, num_fields, file, record_lines)
  % The file and the lines of its samples, for messages.
  where = struct('file', file, 'record_lines', record_lines);
  num_lines = numel(line_ends);
  values = zeros(num_fields, num_lines);
  if num_lines == 0
    return;
  end
  tab = char(9);
  fault = [];
  % Below '+' only spaces and tabs, and no '/' between '.' and '0'.
  low = text(text < '+');
  if any(text == '/') || any(low ~= ' ' & low ~= tab)
    fault = find(text == '/' | (text < '+' & text ~= ' ' & text ~= tab), 1);
  end
  % Above '9' only the letters of exponents, Inf and NaN.
  high = text(text > '9');
  if any(~ismember(high, 'eEinfaINFA'))
    at = find(text > '9');
    fault = [fault, at(find(~ismember(text(at), 'eEinfaINFA'), 1))];
  end
  for mark = '+-'
    at = find(text == mark);
    after = text(at + 1);
    fault = [fault, at(find(after == '+' | after == '-' | after == ' ' | after == tab, 1))];
  end
  if ~isempty(fault)
    refuse_at(text, num_fields, min(fault), where, 'is not a number');
  end

  lines_per_call = max(1, floor(4e6 / (line_ends(end) / num_lines)));
  for first = 1:lines_per_call:num_lines
    last = min(first + lines_per_call - 1, num_lines);
    from = 1;
    if first > 1
      from = line_ends(first - 1) + 1;
    end
    [block, ~, ~, next] = sscanf(text(from:line_ends(last)), '%f ,');
    if next <= line_ends(last) - from + 1
      refuse_at(text, num_fields, from + next - 1, where, 'is not a number');
    end
    values(:, first:last) = reshape(block, num_fields, []);
  end

  if any(high ~= 'e' & high ~= 'E')
    check_words(text, num_fields, where);
    values(isnan(values)) = NaN;
  end
  check_range(text, num_fields, values, any(high == 'e' | high == 'E'), where);
end

function check_words(text, num_fields, where)
  % Each run of the letters of Inf and NaN spells one of them; sscanf has refused anything but
  % white space and a sign around it in its field.
  at = find(text > '9');
  at = at(text(at) ~= 'e' & text(at) ~= 'E');
  starts = at([true, diff(at) > 1]);
  ends = at([diff(at) > 1, true]);
  three = lower(reshape(text(min([starts; starts + 1; starts + 2], numel(text))), 3, []));
  spelled = ends - starts == 2 & (all(three == repmat('inf', numel(starts), 1).', 1) | ...
                                  all(three == repmat('nan', numel(starts), 1).', 1));
  wrong = find(~spelled, 1);
  if ~isempty(wrong)
    refuse_at(text, num_fields, starts(wrong), where, 'is not a number');
  end
end

function check_range(text, num_fields, values, exponents, where)
  % Only a spelled-out Inf may read as infinite: a field of digits that does is too large.
  over = find(isinf(values(:)));
  if ~isempty(over)
    separators = find(text == ',');
    texts = strtrim(csv_field_text(text, separators, over));
    too_large = find(cellfun('isempty', regexpi(texts, '^[+-]?inf$', 'once')), 1);
    if ~isempty(too_large)
      refuse(text, separators, num_fields, over(too_large), where, 'is beyond the largest double (write Inf for an infinite value)');
    end
  end
  % Reading as zero needs 224 zeros after the point or an exponent of three digits; of the fields
  % that have either, those that read as zero must have no digit but zeros before the exponent.
  if all(values(:))
    return;
  end
  near_zero = strfind(text, ['.', repmat('0', 1, 224)]);
  if exponents
    at = [find(text == 'e'), find(text == 'E')];      % one whole-text mask at a time
    digit = at + 1 + (text(at + 1) == '+' | text(at + 1) == '-');
    three = true(size(at));
    for k = 0:2
      c = text(min(digit + k, numel(text)));
      three = three & c >= '0' & c <= '9';
    end
    near_zero = [near_zero, at(three)];
  end
  if ~isempty(near_zero)
    separators = find(text == ',');
    fields = unique(field_of(near_zero, separators));
    fields = fields(values(fields) == 0);
    texts = csv_field_text(text, separators, fields);
    under = find(~cellfun('isempty', regexp(texts, '^[^eE]*[1-9]', 'once')), 1);
    if ~isempty(under)
      refuse(text, separators, num_fields, fields(under), where, 'is too small for a double: it would read as 0');
    end
  end
end

function fields = field_of(positions, separators)
  % The field that holds each position: one more than the separators before it (a separator
  % belongs to the field it closes).
  [~, fields] = histc(positions - 0.5, [0, separators]);
end

function refuse_at(text, num_fields, position, where, fault)
  separators = find(text == ',');
  refuse(text, separators, num_fields, field_of(position, separators), where, fault);
end

function refuse(text, separators, num_fields, field, where, fault)
  field_text = csv_field_text(text, separators, field);
  error('read_labelled_csv:badFormat', '%s, line %d, field %d: ''%s'' %s.', where.file, ...
        csv_record_line(where.record_lines, floor((field - 1) / num_fields) + 1), mod(field - 1, num_fields) + 1, ...
        strtrim(field_text{1}), fault);
end
