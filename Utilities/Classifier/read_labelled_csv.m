%READ_LABELLED_CSV Features, class labels and class names from a labelled CSV file.
%   [X, y, class_names] = read_labelled_csv(file)
%   [X, y, class_names] = read_labelled_csv(file, 'LabelColumn', column)
%
%   Two forms of file, told apart by their first line:
%
%   - A header of counts:  samples,features,name of class 0,name of class 1,...  then one
%     sample per line: its feature values, then its class as an integer 0 .. K-1. The first line
%     is this header when its first or its second field is a decimal number and 'LabelColumn' is
%     not given, unless the counts fit the file in neither way: the line after it holds a field
%     for each field of the first line rather than the features and class announced, and the
%     lines after it are not the samples announced.
%   - Column names: the first line names the columns, and every further line is one sample with
%     a field for each column. Column names that are numbers, as pandas writes by default
%     (0,1,2,label), are names so: whenever 'LabelColumn' is given, and whenever the counts they
%     would be do not fit the file. The class is the last column, or the column that 'LabelColumn'
%     gives by its name or its number (1 for the first). Every other column is a feature. The
%     classes are numbers when every class label is a decimal number (sorted by value, '1' and
%     '1.0' one class named as first written), otherwise text (sorted by character codes).
%
%   X            features x samples, one column per sample.
%   y            1 x samples class indices 0 .. K-1, in both forms: class_names{y + 1} is the
%                class of a sample.
%   class_names  1 x K cell array of the class names, class 0 first.
%
%   The text:
%   - UTF-8, with or without a byte-order mark. Any other encoding ends with
%     read_labelled_csv:badEncoding naming the file and the line of its first bad byte: a Latin-1
%     file at its first accented letter, a UTF-16 file (whose Latin letters come with NUL bytes)
%     at line 1. No NUL byte is taken, in a name or anywhere else.
%   - Lines end in LF, CRLF or CR. White space and empty lines at the end of the file are
%     ignored; an empty or blank line anywhere else is a line with one field, and so an error.
%   - A name (of a class or a column) or a class label may stand in double quotes, and then hold
%     commas and keep its inner spaces ("" is one quote inside them); names and labels are
%     trimmed of surrounding white space. Only the column-names form quotes fields after line 1;
%     a quote in a feature column makes the field no number. A quoted class label may also hold
%     line breaks (each read as a line feed), when its opening quote opens the field; messages
%     then name the line a sample starts on. The names of line 1 may not hold one.
%
%   The numbers (see CSV_NUMBERS for the whole rule):
%   - A field is a decimal number with an optional sign and exponent, or Inf or NaN in any case,
%     with white space allowed around it; it reads as the nearest double.
%   - A number beyond the largest double (1e400) or one that is not zero but would read as zero
%     (1e-400) is refused: only a written Inf is infinite, only a written zero is zero. Numbers
%     below 2.2e-308 down to 4.9e-324 read as the nearest subnormal double.
%   - '', '+-1', '- 1', '1+0i', 'NA', '0x1F' and anything else are no numbers.
%
%   Any fault ends with read_labelled_csv:badFormat naming the file and the first line at fault,
%   and the field where one is at fault: a wrong number of fields, a field that is no number, a
%   class out of range or an empty class, a quote left open or not doubled inside quotes, more or
%   fewer sample lines than the header announces. An option that does not fit the file ends
%   with read_labelled_csv:badArgument, a file that cannot be opened with
%   read_labelled_csv:badFile.
%
%   The numbers are read by the host's sscanf, a block of lines a call, after whole-text tests of
%   the characters, so that a file costs about twice what dlmread takes and about twice its size
%   plus the output in memory (make bench measures both). The code is written for MATLAB too
%   (fread, sscanf, regexp and histc take the same calls there; a name's UTF-8 bytes are decoded
%   by native2unicode), but has been run in Octave only.
%
%   Example:
%     [X, y, names] = read_labelled_csv(fullfile('data', 'iris.csv'));
%     [X2, y2, names2] = read_labelled_csv(fullfile('data', 'wine_data_columns.csv'), 'LabelColumn', 'class');
%
%   See also LOCAL_GAUSSIAN_CLASSIFY.

function [X, y, class_names] = read_labelled_csv(file, varargin)
  label_column = label_column_option(varargin);
  text = csv_file_text(file);
  if isempty(text)
    error('read_labelled_csv:badFormat', '%s, line 1: no header; the file is empty.', file);
  end
  first_end = first_line_end(text);
  header = csv_line_fields(text(1:first_end - 1), file, 1);
  % The body is changed in place below, so this function alone holds it: a copy of a file's
  % text costs as much memory as the numbers read from it.
  body = text(first_end + 1:end);
  clear text;
  counted = isempty(label_column) && is_counts_header(header, body);
  record_lines = [];
  if counted
    [num_samples, num_fields, class_names] = counts_header(header, file);
    label_column = num_fields;
    separators = csv_field_grid(body, num_fields, false, file, ...
                                sprintf('%d fields (%d features and a class)', num_fields, num_fields - 1));
    check_sample_count(numel(separators) / num_fields, num_samples, file);
  else
    num_fields = numel(header);
    label_column = named_label_column(label_column, header, file);
    [separators, record_lines] = csv_field_grid(body, num_fields, true, file, ...
                                sprintf('%d fields, one for each column that line 1 names', num_fields));
    [labels, positions] = csv_field_text(body, separators, label_column:num_fields:numel(separators));
    % Each distinct label trimmed and unquoted once, however many lines hold it.
    [labels, first, label_of_line] = unique(labels, 'first');
    first = first(:).';
    labels = csv_unquoted(labels, file, csv_record_line(record_lines, first));
    unlabelled = min(first(cellfun('isempty', labels)));
    if ~isempty(unlabelled)
      error('read_labelled_csv:badFormat', '%s, line %d, field %d: the class is empty.', file, ...
            csv_record_line(record_lines, unlabelled), label_column);
    end
    % The labels are read; zeros in their place leave a body of numbers.
    body(positions) = '0';
    clear positions;
  end
  line_ends = separators(num_fields:num_fields:end);
  clear separators;
  body(line_ends) = ',';
  values = csv_numbers(body, line_ends, num_fields, file, record_lines);
  clear body;
  X = values([1:label_column - 1, label_column + 1:num_fields], :);
  if counted
    y = class_indices(values(end, :), numel(class_names), file);
  else
    clear values;
    [y, class_names] = csv_classes(labels, first, label_of_line);
  end
  class_names = decoded_names(class_names);
end

function label_column = label_column_option(options)
  label_column = [];
  if mod(numel(options), 2) ~= 0
    error('read_labelled_csv:badArgument', 'Options come as name, value pairs.');
  end
  for k = 1:2:numel(options)
    if ~ischar(options{k}) || ~strcmpi(options{k}, 'LabelColumn')
      error('read_labelled_csv:badArgument', 'The only option is ''LabelColumn''.');
    end
    label_column = options{k + 1};
    if isa(label_column, 'string')
      label_column = char(label_column);
    end
    if ~(ischar(label_column) && size(label_column, 1) == 1) && ~is_positive_integer(label_column)
      error('read_labelled_csv:badArgument', '''LabelColumn'' is a column name or a column number from 1.');
    end
  end
end

function counted = is_counts_header(header, body)
  % Line 1 is a header of counts when its first or second field is a number, unless its counts
  % are counts that fit the file in neither way, the line after it holding a field for each of
  % line 1's rather than the features and class announced, and the lines after it not the
  % samples announced: pandas' default column names 0,1,2,... do neither.
  counted = any(is_csv_number(header(1:min(2, end))));
  counts = str2double(header(1:min(2, end)));
  if ~counted || numel(header) < 3 || ~is_count(counts(1)) || ~is_count(counts(2)) || isempty(body)
    return;
  end
  line = body(1:first_line_end(body) - 1);
  commas = line == ',';
  quoted = mod(cumsum(line == '"'), 2) == 1;
  counted = sum(commas) == counts(2) || sum(commas & ~quoted) + 1 ~= numel(header) || ...
            sum(body == char(10)) == counts(1);
end

function [num_samples, num_fields, class_names] = counts_header(header, file)
  % samples,features,class names
  counts = str2double(header(1:min(2, end)));
  if numel(header) < 3 || ~is_count(counts(1)) || ~is_count(counts(2))
    error('read_labelled_csv:badFormat', '%s, line 1: the header is not samples,features,class names (nor does it name the columns: its first or second field is a number).', file);
  end
  num_samples = counts(1);
  num_fields = counts(2) + 1;
  class_names = header(3:end);
  unnamed = find(cellfun('isempty', class_names), 1);
  if ~isempty(unnamed)
    error('read_labelled_csv:badFormat', '%s, line 1: the name of class %d is empty.', file, unnamed - 1);
  end
end

function check_sample_count(num_lines, num_samples, file)
  if num_lines > num_samples
    error('read_labelled_csv:badFormat', '%s, line %d: one sample more than the %d the header announces.', ...
          file, num_samples + 2, num_samples);
  elseif num_lines < num_samples
    error('read_labelled_csv:badFormat', '%s, line %d: the file ends after %d of the %d samples the header announces.', ...
          file, num_lines + 1, num_lines, num_samples);
  end
end

function y = class_indices(y, num_classes, file)
  bad = find(y ~= fix(y) | y < 0 | y >= num_classes | isnan(y), 1);
  if ~isempty(bad)
    error('read_labelled_csv:badFormat', '%s, line %d: the class is not an integer 0 to %d.', ...
          file, bad + 1, num_classes - 1);
  end
end

function label_column = named_label_column(label_column, header, file)
  % The last column, or the one 'LabelColumn' names or numbers.
  num_columns = numel(header);
  if isempty(label_column)
    label_column = num_columns;
  elseif ischar(label_column)
    named = find(strcmp(header, label_column));
    if numel(named) ~= 1
      error('read_labelled_csv:badArgument', '%s: ''LabelColumn'' is ''%s'', which %d columns of line 1 are named.', ...
            file, label_column, numel(named));
    end
    label_column = named;
  elseif label_column > num_columns
    error('read_labelled_csv:badArgument', '%s: ''LabelColumn'' is %d, but line 1 names %d columns.', ...
          file, label_column, num_columns);
  end
end

function at = first_line_end(text)
  % The first line feed, found in growing windows rather than by a pass over the whole text.
  window = 65536;
  at = [];
  while isempty(at)
    at = find(text(1:min(window, end)) == char(10), 1);
    window = 4 * window;
  end
end

function ok = is_count(value)
  ok = isfinite(value) && value >= 0 && value == fix(value);
end

function names = decoded_names(names)
  % Octave keeps text as UTF-8 bytes, as read; MATLAB's characters are UTF-16.
  if ~exist('OCTAVE_VERSION', 'builtin')
    names = cellfun(@(name) native2unicode(uint8(name), 'UTF-8'), names, 'UniformOutput', false);
  end
end

%!test
%! file = [tempname() ".csv"];
%! fid = fopen (file, "w");
%! fprintf (fid, "2,2,setosa,virginica\n5.1,3.5,0\n6.3,2.9,1\n");
%! fclose (fid);
%! [X, y, names] = read_labelled_csv (file);
%! delete (file);
%! assert (X, [5.1 6.3; 3.5 2.9]);
%! assert (y, [0 1]);
%! assert (names, {"setosa", "virginica"});

%!function write_file (file, text)
%!  out = fopen (file, "w");
%!  fwrite (out, text);
%!  fclose (out);
%!endfunction

%!test
%! % Each shape the reader must take reads back exactly: text, X, y, class names.
%! file = [tempname() ".csv"];
%! cleanup = onCleanup (@() delete (file));
%! good_files = {
%!   sprintf("2,3,a,b,c\r\n1.5,-2,3e2,2\r\n4,5,6,0\r\n"),                     [1.5 4; -2 5; 300 6], [2 0],       {"a", "b", "c"}
%!   [char([239 187 191]) sprintf("1,1,a\r2,0\r")],                            2,                    0,           {"a"}
%!   sprintf("2,2, \"x, y\" ,  z ,\"say \"\"hi\"\"\"\n NaN ,-0,0\n1,Inf,2\n\n\n"),     [NaN 1; -0 Inf],      [0 2],       {"x, y", "z", "say \"hi\""}
%!   sprintf("0,2,a\n"),                                                      zeros(2, 0),          zeros(1, 0), {"a"}
%! };
%! for c = 1:size (good_files, 1)
%!   write_file (file, good_files{c, 1});
%!   [X, y, names] = read_labelled_csv (file);
%!   assert (isequal (size (X), size (good_files{c, 2})) && isequal (num2hex (X), num2hex (good_files{c, 2})) ...
%!           && isequal (size (y), size (good_files{c, 3})) && isequal (num2hex (y), num2hex (good_files{c, 3})) ...
%!           && isequal (names, good_files{c, 4}), "good file %d should read back exactly", c);
%! endfor

%!test
%! % Each shape the reader must refuse: what is wrong, the text, what the message must say.
%! file = [tempname() ".csv"];
%! cleanup = onCleanup (@() delete (file));
%! bad_files = {
%!   "no header"                   ""                                    "header"
%!   "header without classes"      sprintf("1,2\n1,2,0\n")               "header"
%!   "header count not a number"   sprintf("x,2,a\n1,2,0\n")             "header"
%!   "a value missing"             sprintf("2,2,a,b\n1,2,0\n3,1\n")      "line 3: expected 3 fields"
%!   "a sample too many"           sprintf("1,2,a,b\n1,2,0\n3,4,1\n")    "line 3: one sample more"
%!   "one more, as many as names"  sprintf("1,2,a\n1,2,0\n3,4,1\n")      "line 3: one sample more"
%!   "a word among values"         sprintf("1,2,a,b\n1,x,0\n")           "line 2, field 2: 'x'"
%!   "class out of range"          sprintf("1,2,a,b\n1,2,2\n")           "line 2: the class"
%!   "class not an integer"        sprintf("1,2,a,b\n1,2,0.5\n")         "line 2: the class"
%!   "values run across lines"     sprintf("2,2,a,b\n1,2\n0,3,4,1\n")    "line 2: expected 3 fields (2 features and a class), found 2"
%!   "an empty field"              sprintf("2,2,a,b\n1,2,0\n1,,0\n")     "line 3, field 2: ''"
%!   "an empty field too many"     sprintf("1,2,a,b\n1,,2,0\n")          "line 2: expected 3 fields"
%!   "an empty line among samples" sprintf("2,1,a\n1,0\n\n2,0\n")        "line 3: expected 2 fields"
%!   "a sample missing"            sprintf("3,1,a\n1,0\n2,0\n")          "line 3: the file ends after 2 of the 3 samples"
%!   "a quoted comma in a value"   sprintf("1,2,a,b\n\"1,5\",2,0\n")       "line 2: expected 3 fields"
%!   "a quote left open"           sprintf("1,1,\"a,b\n1,0\n")            "line 1: a quote"
%!   "an empty class name"         sprintf("1,1,a, ,b\n1,0\n")           "line 1: the name of class 1"
%!   "a NaN class"                 sprintf("1,1,a\n1,NaN\n")             "line 2: the class"
%! };
%! for c = 1:size (bad_files, 1)
%!   write_file (file, bad_files{c, 2});
%!   id = "(no error)";
%!   message = "";
%!   try
%!     read_labelled_csv (file);
%!   catch err
%!     id = err.identifier;
%!     message = err.message;
%!   end_try_catch
%!   assert (strcmp (id, "read_labelled_csv:badFormat"), "%s: expected read_labelled_csv:badFormat, got %s", ...
%!           bad_files{c, 1}, id);
%!   assert (! isempty (strfind (message, bad_files{c, 3})), "%s: the message should say \"%s\", not \"%s\"", ...
%!           bad_files{c, 1}, bad_files{c, 3}, message);
%! endfor

%!function [id, message] = read_error (file, varargin)
%!  id = "(no error)";
%!  message = "";
%!  try
%!    read_labelled_csv (file, varargin{:});
%!  catch err
%!    id = err.identifier;
%!    message = err.message;
%!  end_try_catch
%!endfunction

%!test
%! % Names and blank lines: an escaped quote then a comma inside quotes, a UTF-8 name, white
%! % space on the lines after the last sample, and a NaN written with a sign.
%! file = [tempname() ".csv"];
%! cleanup = onCleanup (@() delete (file));
%! good_files = {
%!   sprintf("2,1,\"a \"\"b\"\", c\",d\n1,0\n2,1\n")             [1 2],  [0 1],  {"a \"b\", c", "d"}
%!   sprintf("1,1,caf\xc3\xa9 \xe2\x82\xac\n1,0\n")              1,      0,      {"caf\xc3\xa9 \xe2\x82\xac"}
%!   sprintf("1,1,a\n1,0\n   \n")                                1,      0,      {"a"}
%!   sprintf("1,1,a\r\n1,0\r\n \t \r\n\r\n  ")                   1,      0,      {"a"}
%!   sprintf("1,1,\"  a  \"\n1,0\n")                             1,      0,      {"  a  "}
%! };
%! for c = 1:size (good_files, 1)
%!   write_file (file, good_files{c, 1});
%!   [X, y, names] = read_labelled_csv (file);
%!   assert (isequal (num2hex (X), num2hex (good_files{c, 2})) && isequal (y, good_files{c, 3}) ...
%!           && isequal (names, good_files{c, 4}), "good file %d should read back exactly", c);
%! endfor

%!test
%! % The rule for numbers, field by field: what each text reads as, to the bit.
%! file = [tempname() ".csv"];
%! cleanup = onCleanup (@() delete (file));
%! numbers = {
%!   "-0",                      -0
%!   "+1.5",                    1.5
%!   " \t2 \t",                 2
%!   ".5",                      0.5
%!   "5.",                      5
%!   "00012",                   12
%!   "1E+05",                   1e5
%!   "2.5e-3",                  2.5e-3
%!   "0.30000000000000004",     0.30000000000000004
%!   "1.7976931348623157e308",  realmax
%!   "1e-310",                  1e-310
%!   "4.9e-324",                4.9e-324
%!   "0e-500",                  0
%!   "-0.000e-9999",            -0
%!   "Inf",                     Inf
%!   "-inf",                    -Inf
%!   "+INF",                    Inf
%!   "NaN",                     NaN
%!   "-nan",                    NaN
%! };
%! for c = 1:size (numbers, 1)
%!   write_file (file, sprintf ("1,1,a\n%s,0\n", numbers{c, 1}));
%!   X = read_labelled_csv (file);
%!   assert (strcmp (num2hex (X), num2hex (numbers{c, 2})), "'%s' should read as %s, not %s", numbers{c, 1}, ...
%!           num2hex (numbers{c, 2}), num2hex (X));
%! endfor

%!test
%! % And what the rule refuses, in a feature, in the class, or further into the file: the
%! % message names the line, the field and the text.
%! file = [tempname() ".csv"];
%! cleanup = onCleanup (@() delete (file));
%! no_number = "is not a number";
%! refused = {
%!   sprintf("1,1,a\n+-1,0\n"),            "line 2, field 1: '+-1' is not a number"
%!   sprintf("1,1,a\n- 1,0\n"),            "line 2, field 1: '- 1' is not a number"
%!   sprintf("1,1,a\n+\t1,0\n"),           "line 2, field 1: '+\t1' is not a number"
%!   sprintf("1,1,a\n--1,0\n"),            "line 2, field 1: '--1' is not a number"
%!   sprintf("1,1,a\n1e+-5,0\n"),          "line 2, field 1: '1e+-5' is not a number"
%!   sprintf("1,1,a\n1+0i,0\n"),           "line 2, field 1: '1+0i' is not a number"
%!   sprintf("1,1,a\n1+2i,0\n"),           "line 2, field 1: '1+2i' is not a number"
%!   sprintf("1,1,a\n1,0+0i\n"),           "line 2, field 2: '0+0i' is not a number"
%!   sprintf("1,1,a\nNA,0\n"),             "line 2, field 1: 'NA' is not a number"
%!   sprintf("1,1,a\n-Na,0\n"),            "line 2, field 1: '-Na' is not a number"
%!   sprintf("1,1,a\ninfinity,0\n"),       "line 2, field 1: 'infinity' is not a number"
%!   sprintf("1,1,a\nnan(1),0\n"),         "line 2, field 1: 'nan(1)' is not a number"
%!   sprintf("1,1,a\n0x1F,0\n"),           "line 2, field 1: '0x1F' is not a number"
%!   sprintf("1,1,a\n1d5,0\n"),            "line 2, field 1: '1d5' is not a number"
%!   sprintf("1,1,a\n1.5.5,0\n"),          "line 2, field 1: '1.5.5' is not a number"
%!   sprintf("1,1,a\n1/2,0\n"),            "line 2, field 1: '1/2' is not a number"
%!   sprintf("1,1,a\n1 2,0\n"),            "line 2, field 1: '1 2' is not a number"
%!   sprintf("1,1,a\n.,0\n"),              "line 2, field 1: '.' is not a number"
%!   sprintf("1,1,a\n1e,0\n"),             "line 2, field 1: '1e' is not a number"
%!   sprintf("1,1,a\n \t,0\n"),            "line 2, field 1: '' is not a number"
%!   sprintf("2,1,a\n1,0\n1,\n"),          "line 3, field 2: '' is not a number"
%!   sprintf("1,1,a\n\"1\",0\n"),          "line 2, field 1: '\"1\"' is not a number"
%!   sprintf("2,3,a\n1,2,3,0\n4,5,+-6,0\n"),  "line 3, field 3: '+-6' is not a number"
%!   sprintf("2,3,a\n1,2,3,0\n4,5,6,1e\n"),   "line 3, field 4: '1e' is not a number"
%!   sprintf("1,1,a\n1e400,0\n"),          "line 2, field 1: '1e400' is beyond the largest double"
%!   sprintf("1,1,a\n-1e400,0\n"),         "line 2, field 1: '-1e400' is beyond the largest double"
%!   sprintf("1,1,a\n1%s,0\n", repmat ("0", 1, 400)),  "line 2, field 1: '100000"
%!   sprintf("2,2,a\n1,1,0\nInf,1e309,0\n"),  "line 3, field 2: '1e309' is beyond the largest double"
%!   sprintf("1,1,a\n1e-400,0\n"),         "line 2, field 1: '1e-400' is too small for a double"
%!   sprintf("1,1,a\n-2e-0324,0\n"),       "line 2, field 1: '-2e-0324' is too small for a double"
%!   sprintf("1,1,a\n0.%s1,0\n", repmat ("0", 1, 330)),  "01' is too small for a double"
%!   sprintf("1,1,a\n0.%s1e-99,0\n", repmat ("0", 1, 230)),  "01e-99' is too small for a double"
%!   sprintf("1,1,a\n1,0\n  \n2,0\n"),      "line 3: expected 2 fields (1 features and a class), found 1"
%!   sprintf("2.5,2,a\n1,2,0\n1,2,0\n"),   "line 1: the header is not samples"
%!   sprintf("2,1.5,a\n1,2,0\n1,2,0\n"),   "line 1: the header is not samples"
%!   sprintf("-1,2,a\n"),                  "line 1: the header is not samples"
%!   sprintf("1,1,a\"b\"\n1,0\n"),         "line 1: a quote in a\"b\""
%!   sprintf("1,1,\"a\"b\"\"\n1,0\n"),     "line 1: a quote in \"a\"b\"\""
%! };
%! for c = 1:size (refused, 1)
%!   write_file (file, refused{c, 1});
%!   [id, message] = read_error (file);
%!   assert (strcmp (id, "read_labelled_csv:badFormat") && strncmp (message, [file ", line "], numel (file) + 7) ...
%!           && ! isempty (strfind (message, refused{c, 2})), ...
%!           "case %d: expected read_labelled_csv:badFormat saying \"%s\", got %s: %s", c, refused{c, 2}, id, message);
%! endfor

%!test
%! % A file that is not UTF-8 text: badEncoding, naming the file and the line of the first bad byte.
%! file = [tempname() ".csv"];
%! cleanup = onCleanup (@() delete (file));
%! utf16 = @(text) reshape ([double(text); zeros(1, numel (text))], 1, []);
%! encodings = {
%!   "Latin-1 name",               [double("2,1,caf") 233 double(",b\n1,0\n2,1\n")],    1
%!   "Latin-1 in a later line",    [double("2,1,a\r\n1,0\r\n") 233 double(",0\r\n")],   3
%!   "lines ended by CR",          [double("2,1,a\r1,0\r\r") 252],                      4
%!   "UTF-16LE with its mark",     [255 254 utf16("1,1,a\n1,0\n")],                    1
%!   "UTF-16LE without it",        utf16("1,1,a\n1,0\n"),                              1
%!   "a NUL byte in a class name", [double("1,1,a") 0 double("b\n1,0\n")],             1
%!   "a NUL byte among samples",   [double("2,1,a\n1,0\n1") 0 double(",0\n")],          3
%!   "a cut-off character at the end",  [double("1,1,a\n1,0\n") 226 130],               3
%!   "an overlong slash",          [double("1,1,a") 192 175 double("\n1,0\n")],        1
%!   "a UTF-16 surrogate",         [double("1,1,a\n1,0\n") 237 160 128],                3
%!   "a lone continuation byte",   [double("1,1,a\n") 128 double("1,0\n")],            2
%! };
%! for c = 1:size (encodings, 1)
%!   write_file (file, uint8 (encodings{c, 2}));
%!   [id, message] = read_error (file);
%!   expected = sprintf ("%s, line %d: not UTF-8 text", file, encodings{c, 3});
%!   assert (strcmp (id, "read_labelled_csv:badEncoding") && strncmp (message, expected, numel (expected)), ...
%!           "%s: expected badEncoding at line %d, got %s: %s", encodings{c, 1}, encodings{c, 3}, id, message);
%! endfor

%!test
%! % The column-names form: where the class is, text or numeric classes, quoted fields.
%! file = [tempname() ".csv"];
%! cleanup = onCleanup (@() delete (file));
%! good_files = {
%!   sprintf("a,b,class\n1,2,x\n3,4,y\n5,6,x\n"),       {},                          [1 3 5; 2 4 6], [0 1 0],   {"x", "y"}
%!   sprintf("class,f\n10,1\n9,2\n10.0,3\n"),            {"LabelColumn", "class"},    [1 2 3],        [1 0 1],   {"9", "10"}
%!   sprintf("class,f\n10,1\n9,2\n10.0,3\n"),            {"LabelColumn", 1},          [1 2 3],        [1 0 1],   {"9", "10"}
%!   sprintf("f,c\n1,2\n2,x\n3,10\n"),                   {},                          [1 2 3],        [1 2 0],   {"10", "2", "x"}
%!   sprintf("f,c,g\n1,-1.5,7\n2,1e0,8\n"),              {"labelcolumn", 2},          [1 2; 7 8],     [0 1],     {"-1.5", "1e0"}
%!   sprintf("\"f 1\",\"the, class\"\r\n1.5,\"a, \"\"b\"\"\"\r\n2,  c  \r\n"),  {"LabelColumn", "the, class"},  [1.5 2], [0 1], {"a, \"b\"", "c"}
%!   [char([239 187 191]) sprintf("x,y\r-0,caf\xc3\xa9\r")],  {},                   -0,             0,         {"caf\xc3\xa9"}
%!   sprintf("f,c\n"),                                   {},                          zeros(1, 0),    zeros(1, 0), cell(1, 0)
%!   sprintf("0,1,2,label\n5.1,3.5,1.4,setosa\n4.9,3,1.4,versicolor\n"),  {},      [5.1 4.9; 3.5 3; 1.4 1.4], [0 1], {"setosa", "versicolor"}
%!   sprintf("0,1,2\n1,2,8\n3,4,7\n"),                 {},                          [1 3; 2 4],     [1 0],     {"7", "8"}
%!   sprintf("0,1,\"a, b\"\n1,2,\"x, y\"\n"),             {},                          [1; 2],         0,         {"x, y"}
%!   sprintf("2,2,a\n1,2,0\n3,4,0\n"),                 {"LabelColumn", 1},          [2 4; 0 0],     [0 1],     {"1", "3"}
%!   sprintf("2,2,a\n1,2,0\n3,4,0\n"),                 {"LabelColumn", "a"},        [1 3; 2 4],     [0 0],     {"0"}
%!   sprintf("f,c\n1,\"a\nb\"\n2,x\n"),                 {},                          [1 2],          [0 1],     {"a\nb", "x"}
%!   sprintf("c,f\r\n \"a\r\nb\" ,1\r\n\" say \"\"hi\"\"\n\nbye\",2\r\n"),  {"LabelColumn", 1},  [1 2],  [1 0],  {" say \"hi\"\n\nbye", "a\nb"}
%! };
%! for c = 1:size (good_files, 1)
%!   write_file (file, good_files{c, 1});
%!   [X, y, names] = read_labelled_csv (file, good_files{c, 2}{:});
%!   assert (isequal (size (X), size (good_files{c, 3})) && isequal (num2hex (X), num2hex (good_files{c, 3})) ...
%!           && isequal (y, good_files{c, 4}) && isequal (names, good_files{c, 5}), "column-names file %d should read back exactly", c);
%! endfor

%!test
%! % What the column-names form refuses: an identifier and the words the message must hold.
%! file = [tempname() ".csv"];
%! cleanup = onCleanup (@() delete (file));
%! format = "read_labelled_csv:badFormat";
%! argument = "read_labelled_csv:badArgument";
%! bad_files = {
%!   sprintf("a,b,c\n1,2,x\n3,4\n"),          {},                        format,   "line 3: expected 3 fields, one for each column that line 1 names, found 2"
%!   sprintf("a,b,c\n1,2,x\n3,4, \n"),        {},                        format,   "line 3, field 3: the class is empty"
%!   sprintf("a,b\n1,\"x\n2,y\n"),            {},                        format,   "line 2: a quote is not closed"
%!   sprintf("a,b\n1,x\"y\n2,z\n3,\"w\"\n"),   {},                        format,   "line 2: a quote is not closed"
%!   sprintf("a,b\n\"1\n2\",x\n"),            {},                        format,   "line 2, field 1: '\"1\n2\"' is not a number"
%!   sprintf("a,b\n1,\"x\ny\"\n+-2,y\n"),     {},                        format,   "line 4, field 1: '+-2' is not a number"
%!   sprintf("a,b\n1,\"x\n\ny\"\n2\n"),      {},                        format,   "line 5: expected 2 fields"
%!   sprintf("a,b\n1,\"x\ny\"\n2, \n"),       {},                        format,   "line 4, field 2: the class is empty"
%!   sprintf("a,b\n1,\"x\ny\"\n2,z\"q\"\n"),  {},                        format,   "line 4: a quote in z\"q\""
%!   sprintf("a,b\n1,x\"y\"\n"),              {},                        format,   "line 2: a quote in x\"y\""
%!   sprintf("a,b\n1,x\n2,z\"q\"\n3,b\"c\"\n"),   {},                        format,   "line 3: a quote in z\"q\""
%!   sprintf("a,b\n1,x\n+-2,y\n"),            {},                        format,   "line 3, field 1: '+-2' is not a number"
%!   sprintf("a,b,c\n1,x,1+0i\n"),            {"LabelColumn", "b"},      format,   "line 2, field 3: '1+0i' is not a number"
%!   sprintf("a,b\n1,x\n"),                   {"LabelColumn", "c"},      argument, "'c', which 0 columns"
%!   sprintf("a,a\n1,x\n"),                   {"LabelColumn", "a"},      argument, "'a', which 2 columns"
%!   sprintf("a,b\n1,x\n"),                   {"LabelColumn", 3},        argument, "is 3, but line 1 names 2 columns"
%!   sprintf("a,b\n1,x\n"),                   {"LabelColumn", 0},        argument, "a column name or a column number"
%!   sprintf("a,b\n1,x\n"),                   {"LabelColumn", 1.5},      argument, "a column name or a column number"
%!   sprintf("a,b\n1,x\n"),                   {"LabelColumn"},           argument, "name, value pairs"
%!   sprintf("a,b\n1,x\n"),                   {"Label", 1},              argument, "The only option"
%!   sprintf("1,1,a\n1,0\n"),                 {"LabelColumn", 2},        format,   "line 2: expected 3 fields, one for each column"
%! };
%! for c = 1:size (bad_files, 1)
%!   write_file (file, bad_files{c, 1});
%!   [id, message] = read_error (file, bad_files{c, 2}{:});
%!   assert (strcmp (id, bad_files{c, 3}) && ! isempty (strfind (message, bad_files{c, 4})), ...
%!           "case %d: expected %s saying \"%s\", got %s: %s", c, bad_files{c, 3}, bad_files{c, 4}, id, message);
%! endfor
