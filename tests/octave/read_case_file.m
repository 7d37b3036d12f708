function cases = read_case_file (cases_file)
  % Reads a case file as the test host does: each case's name, plug-in, requested outputs and
  % inputs, the short forms expanded (COPIES*VALUE, "in COPIES*KIND ...", "like NAME POSITION ...").
  % An input is a struct of kind, rows, columns and values; the expectation lines are kept as text,
  % since only the test host checks them.
  lines = strtrim (strsplit (fileread (cases_file), "\n"));
  cases = struct ("name", {}, "plugin", {}, "nlhs", {}, "inputs", {}, "expect_lines", {});
  current = [];
  for k = 1:numel (lines)
    line = lines{k};
    if (isempty (line) || line(1) == "#")
      continue;
    endif
    words = strsplit (line);
    switch (words{1})
      case "case"
        current = struct ("name", words{2}, "plugin", words{3}, "nlhs", str2double (words{4}),
                          "inputs", {{}}, "expect_lines", {{}});
      case "in"
        [copies, kind] = copies_of (words{2}, cases_file, k);
        current.inputs(end+1:end+copies) = {parse_array(kind, words(3:end), cases_file, k)};
      case "like"
        if (! isempty (current.inputs))
          error ("read_case_file: %s:%d: like in a case that already has inputs", cases_file, k);
        endif
        position = str2double (words{3});
        current.inputs = like_inputs (cases, words{2}, position, cases_file, k);
        current.inputs{position} = parse_array (words{4}, words(5:end), cases_file, k);
      case "expect"
        current.expect_lines{end+1} = line;
      case "end"
        cases(end+1) = current;
      otherwise
        error ("read_case_file: %s:%d: unexpected '%s'", cases_file, k, words{1});
    endswitch
  endfor
endfunction

% "COPIES*THING" or "THING": the count (1 without a star) and the thing.
function [copies, thing] = copies_of (token, cases_file, k)
  star = index (token, "*");
  copies = 1;
  thing = token;
  if (star > 0)
    copies = str2double (token(1:star-1));
    thing = token(star+1:end);
    if (! (copies >= 1 && copies == fix (copies)) || any (! isdigit (token(1:star-1))))
      error ("read_case_file: %s:%d: bad count of copies '%s'", cases_file, k, token);
    endif
  endif
endfunction

% Whole lines at once: a case line may hold tens of thousands of values.
function a = parse_array (kind, words, cases_file, k)
  a.kind = kind;
  a.rows = str2double (words{1});
  a.columns = str2double (words{2});
  tokens = words(3:end)(:);
  copies = ones (numel (tokens), 1);
  starred = find (! cellfun ("isempty", strfind (tokens, "*")));
  for t = starred'
    [copies(t), tokens{t}] = copies_of (tokens{t}, cases_file, k);
  endfor
  values = zeros (numel (tokens), 1);
  bits = strncmp (tokens, "0x", 2);
  if (any (bits))
    values(bits) = hex2num (cellfun (@(t) t(3:end), tokens(bits), "UniformOutput", false));
  endif
  values(! bits) = str2double (tokens(! bits));
  a.values = zeros (0, 1);
  if (! isempty (values))
    a.values = repelem (values, copies);
  endif
  if (strcmp (kind, "double") && numel (a.values) != a.rows * a.columns)
    error ("read_case_file: %s:%d: double array whose values do not fill its size", cases_file, k);
  endif
endfunction

function inputs = like_inputs (cases, name, position, cases_file, k)
  earlier = find (strcmp ({cases.name}, name), 1, "last");
  if (isempty (earlier))
    error ("read_case_file: %s:%d: like names no earlier case '%s'", cases_file, k, name);
  endif
  inputs = cases(earlier).inputs;
  if (! (position >= 1 && position <= numel (inputs) && position == fix (position)))
    error ("read_case_file: %s:%d: like names input %d of a case with %d inputs", cases_file, k,
           position, numel (inputs));
  endif
endfunction
