function run_cases (plugin_dir, cases_file, results_file)
  % Runs every case of a case file through the Octave plug-ins in plugin_dir and writes the results
  % in the format that the test host writes, so that the two compare byte for byte.
  addpath (plugin_dir);
  out = fopen (results_file, "w");
  count = 0;
  for c = read_case_file (cases_file)
    name = c.name;
    plugin = c.plugin;
    nlhs = c.nlhs;
    args = cellfun (@make_input, c.inputs, "UniformOutput", false);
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
  endfor
  fclose (out);
  printf ("ran %d cases\n", count);
endfunction

function a = make_input (input)
  rows = input.rows;
  columns = input.columns;
  switch (input.kind)
    case "double"
      a = reshape (input.values, rows, columns);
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
      error ("run_cases: unknown input kind %s", input.kind);
  endswitch
endfunction

function write_output (out, value)
  fprintf (out, "out %d %d%s\n", rows (value), columns (value), hex_words (value));
endfunction
