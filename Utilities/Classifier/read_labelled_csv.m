%READ_LABELLED_CSV Features, class labels and class names from a labelled CSV file.
%   [X, y, class_names] = read_labelled_csv(file)
%   [X, y, class_names] = read_labelled_csv(file, 'LabelColumn', column)
%
%   Two forms of file, told apart by their first line:
%
%   - A header of counts:  samples,features,name of class 0,name of class 1,...  then one
%     sample per line: its feature values, then its class as an integer 0 .. K-1. The first line
%     is this header when its first or its second field is a decimal number.
%   - Column names: the first line names the columns, and every further line is one sample with
%     a field for each column. The class is the last column, or the column that 'LabelColumn'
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
%     a quote in a feature column makes the field no number.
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
%   The numbers are read by the host's sscanf over the whole text at once, after whole-text
%   tests of its characters, so that a file costs about what dlmread takes to read it (make
%   bench measures both): this runs unchanged in MATLAB, whose sscanf and fread take the same
%   calls, and there a name's UTF-8 bytes are decoded by native2unicode.
%
%   Example:
%     [X, y, names] = read_labelled_csv(fullfile('data', 'iris.csv'));
%     [X2, y2, names2] = read_labelled_csv(fullfile('data', 'wine_data_columns.csv'), 'LabelColumn', 'class');
%
%   See also LOCAL_GAUSSIAN_CLASSIFY, CSV_NUMBERS.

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
  counted = any(is_csv_number(header(1:min(2, end))));
  if counted
    if ~isempty(label_column)
      error('read_labelled_csv:badArgument', '%s: ''LabelColumn'' is for files whose first line names the columns, not for a header of counts.', file);
    end
    [num_samples, num_fields, class_names] = counts_header(header, file);
    label_column = num_fields;
    separators = csv_field_grid(body, num_fields, false, file, ...
                                sprintf('%d fields (%d features and a class)', num_fields, num_fields - 1));
    check_sample_count(numel(separators) / num_fields, num_samples, file);
  else
    num_fields = numel(header);
    label_column = named_label_column(label_column, header, file);
    separators = csv_field_grid(body, num_fields, true, file, ...
                                sprintf('%d fields, one for each column that line 1 names', num_fields));
    [labels, positions] = csv_field_text(body, separators, label_column:num_fields:numel(separators));
    labels = csv_unquoted(labels, file, 2:numel(labels) + 1);
    unlabelled = find(cellfun('isempty', labels), 1);
    if ~isempty(unlabelled)
      error('read_labelled_csv:badFormat', '%s, line %d, field %d: the class is empty.', file, unlabelled + 1, label_column);
    end
    % The labels are read; zeros in their place leave a body of numbers.
    body(positions) = '0';
    clear positions;
  end
  line_ends = separators(num_fields:num_fields:end);
  clear separators;
  body(line_ends) = ',';
  values = csv_numbers(body, line_ends, num_fields, file);
  clear body;
  X = values([1:label_column - 1, label_column + 1:num_fields], :);
  if counted
    y = class_indices(values(end, :), numel(class_names), file);
  else
    clear values;
    [y, class_names] = csv_classes(labels);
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
    if ~(ischar(label_column) && size(label_column, 1) == 1) && ~is_positive_integer(label_column)
      error('read_labelled_csv:badArgument', '''LabelColumn'' is a column name or a column number from 1.');
    end
  end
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
