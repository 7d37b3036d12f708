%READ_LABELLED_CSV Features, class labels and class names from a labelled CSV file.
%   [X, y, class_names] = read_labelled_csv(file)
%
%   The file's first line is  samples,features,name of class 0,name of class 1,...  and every
%   further line is one sample: its feature values, then its class as an integer 0 .. K-1.
%   A class name may stand in double quotes, and then hold commas ("" is one quote); names are
%   trimmed of surrounding white space. Lines may end in LF, CRLF or CR, the file may begin with
%   a UTF-8 byte-order mark, and empty lines at its end are ignored.
%
%   X            features x samples, one column per sample.
%   y            1 x samples class labels 0 .. K-1.
%   class_names  1 x K cell array of the class names, class 0 first.
%
%   A file that does not match its own header ends with read_labelled_csv:badFormat, naming the
%   first line at fault: a wrong number of fields, an empty field or one that is not a number, a
%   class out of range, or more or fewer sample lines than the header announces.
%
%   See also LOCAL_GAUSSIAN_CLASSIFY.

function [X, y, class_names] = read_labelled_csv(file)
  lines = text_lines(fileread(file));
  header = strtrim(header_fields(lines{1}, file));
  if numel(header) < 3
    header = {'', ''};
  end
  num_samples = str2double(header{1});
  num_features = str2double(header{2});
  class_names = header(3:end);
  if ~is_count(num_samples) || ~is_count(num_features)
    error('read_labelled_csv:badFormat', '%s: the header is not samples,features,class names.', file);
  end
  unnamed = find(cellfun('isempty', class_names), 1);
  if ~isempty(unnamed)
    error('read_labelled_csv:badFormat', '%s, line 1: the name of class %d is empty.', file, unnamed - 1);
  end

  body = lines(2:end);
  num_fields = num_features + 1;
  % Commas counted line by line, so that values never run across lines.
  commas = cellfun(@(line) sum(line == ','), body);
  wrong = find(commas ~= num_fields - 1, 1);
  if ~isempty(wrong)
    error('read_labelled_csv:badFormat', '%s, line %d: expected %d fields (%d features and a class), found %d.', ...
          file, wrong + 1, num_fields, num_features, commas(wrong) + 1);
  end
  if numel(body) > num_samples
    error('read_labelled_csv:badFormat', '%s, line %d: one sample more than the %d the header announces.', ...
          file, num_samples + 2, num_samples);
  elseif numel(body) < num_samples
    error('read_labelled_csv:badFormat', '%s, line %d: the file ends after %d of the %d samples the header announces.', ...
          file, numel(body) + 1, numel(body), num_samples);
  end
  if num_samples == 0
    X = zeros(num_features, 0);
    y = zeros(1, 0);
    return;
  end
  % Each field on its own, so that an empty field is an error and never vanishes.
  fields = regexp(strjoin(body, ','), ',', 'split');
  values = str2double(fields);
  literal_nan = ~cellfun('isempty', regexpi(fields, '^\s*[+-]?nan\s*$', 'once'));
  bad = find((isnan(values) & ~literal_nan) | imag(values) ~= 0, 1);
  if ~isempty(bad)
    error('read_labelled_csv:badFormat', '%s, line %d, field %d: ''%s'' is not a number.', ...
          file, floor((bad - 1) / num_fields) + 2, mod(bad - 1, num_fields) + 1, strtrim(fields{bad}));
  end
  values = reshape(real(values), num_fields, num_samples);
  X = values(1:num_features, :);
  y = values(end, :);
  bad = find(y ~= fix(y) | y < 0 | y >= numel(class_names), 1);
  if ~isempty(bad)
    error('read_labelled_csv:badFormat', '%s, line %d: the class is not an integer 0 to %d.', ...
          file, bad + 1, numel(class_names) - 1);
  end
end

function lines = text_lines(text)
  % fileread gives the byte-order mark as its three bytes in Octave, as one character in MATLAB.
  if strncmp(text, char([239 187 191]), 3)
    text = text(4:end);
  elseif ~isempty(text) && double(text(1)) == 65279
    text = text(2:end);
  end
  lines = regexp(text, '\r\n|\r|\n', 'split');
  last = find(~cellfun('isempty', lines), 1, 'last');
  if isempty(last)
    lines = {''};
  else
    lines = lines(1:last);
  end
end

function fields = header_fields(line, file)
  % Splits at commas outside double quotes; "" inside quotes is one quote.
  fields = {};
  field = '';
  quoted = false;
  k = 1;
  while k <= numel(line)
    c = line(k);
    if c == '"' && quoted && k < numel(line) && line(k + 1) == '"'
      field(end + 1) = c;
      k = k + 1;
    elseif c == '"'
      quoted = ~quoted;
    elseif c == ',' && ~quoted
      fields{end + 1} = field;
      field = '';
    else
      field(end + 1) = c;
    end
    k = k + 1;
  end
  if quoted
    error('read_labelled_csv:badFormat', '%s, line 1: a quote is not closed.', file);
  end
  fields{end + 1} = field;
end

function ok = is_count(value)
  ok = isfinite(value) && value >= 0 && value == fix(value);
end
