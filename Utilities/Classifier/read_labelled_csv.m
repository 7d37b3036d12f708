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
