function expand_case_file (cases_file, out_file)
  % Writes the cases of a case file as this runner reads them, in the long form with every input
  % value as its bits, so that the test host can check that it reads the same cases.
  out = fopen (out_file, "w");
  for c = read_case_file (cases_file)
    fprintf (out, "case %s %s %d\n", c.name, c.plugin, c.nlhs);
    for k = 1:numel (c.inputs)
      a = c.inputs{k};
      fprintf (out, "in %s %d %d%s\n", a.kind, a.rows, a.columns, hex_words (a.values));
    endfor
    for k = 1:numel (c.expect_lines)
      fprintf (out, "%s\n", c.expect_lines{k});
    endfor
    fprintf (out, "end\n");
  endfor
  fclose (out);
endfunction
