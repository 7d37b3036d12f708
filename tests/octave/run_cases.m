function run_cases (plugin_dir, cases_file, results_file)
  % Runs every case of a case file through the Octave plug-ins in plugin_dir and writes the results
  % in the format that the test host writes, so that the two compare byte for byte.
  addpath (plugin_dir);
  lines = strsplit (fileread (cases_file), "\n");
  out = fopen (results_file, "w");
  k = 1;
  count = 0;
  while (k <= numel (lines))
    words = strsplit (strtrim (lines{k}));
    k++;
    if (! strcmp (words{1}, "case"))
      continue;
    endif
    name = words{2};
    plugin = words{3};
    nlhs = str2double (words{4});
    args = {};
    while (! strcmp (strtrim (lines{k}), "end"))
      w = strsplit (strtrim (lines{k}));
      if (strcmp (w{1}, "in"))
        args{end+1} = make_input (w{2}, str2double (w{3}), str2double (w{4}), w(5:end));
      endif
      k++;
    endwhile
    fprintf (out, "case %s\n", name);
    outputs = cell (1, nlhs);
    try
      if (nlhs == 0)
        feval (plugin, args{:});
      else
        [outputs{:}] = feval (plugin, args{:});
      endif
      for o = 1:nlhs
        write_output (out, outputs{o});
      endfor
    catch err
      id = err.identifier;
      if (isempty (id))
        id = "-";
      endif
      % Octave puts the plug-in's name before its messages; the other hosts do not.
      message = regexprep (err.message, ["^" plugin ": "], "");
      fprintf (out, "error %s %s\n", id, message);
    end_try_catch
    fprintf (out, "end\n");
    count++;
  endwhile
  fclose (out);
  printf ("ran %d cases\n", count);
endfunction

function a = make_input (kind, rows, columns, tokens)
  switch (kind)
    case "double"
      values = zeros (rows * columns, 1);
      for t = 1:numel (tokens)
        if (strncmp (tokens{t}, "0x", 2))
          values(t) = hex2num (tokens{t}(3:end));
        else
          values(t) = str2double (tokens{t});
        endif
      endfor
      a = reshape (values, rows, columns);
    case "complex"
      a = complex (zeros (rows, columns), ones (rows, columns));
    case "sparse"
      a = sparse (rows, columns);
    case "single"
      a = zeros (rows, columns, "single");
    case "int32"
      a = zeros (rows, columns, "int32");
    case "logical"
      a = false (rows, columns);
    case "char"
      a = repmat ("a", rows, columns);
    case "cell"
      a = cell (rows, columns);
    case "struct"
      a = repmat (struct ("field", 1), rows, columns);
    otherwise
      error ("run_cases: unknown input kind %s", kind);
  endswitch
endfunction

function write_output (out, value)
  fprintf (out, "out %d %d", rows (value), columns (value));
  if (! isempty (value))
    hex = num2hex (value(:));
    fprintf (out, "%s", [repmat(" 0x", rows (hex), 1), hex]'(:)');
  endif
  fprintf (out, "\n");
endfunction
