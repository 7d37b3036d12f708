function write_bench_csv(counts_file, columns_file, num_samples, num_features)
  % The reader benchmark's two files: the same numbers (%.6g, as a program that writes six
  % significant digits gives them) and the same three classes, once under a header of counts
  % with classes 0 to 2, once under a line of column names with text classes.
  randn('state', 1);
  X = 100 * randn(num_features, num_samples);
  y = mod(0:num_samples - 1, 3);
  names = sprintf('f%d,', 1:num_features);
  write_text(counts_file, sprintf('%d,%d,class_0,class_1,class_2\n', num_samples, num_features), ...
             [repmat('%.6g,', 1, num_features) '%d\n'], [X; y]);
  write_text(columns_file, [names 'species' char(10)], [repmat('%.6g,', 1, num_features) 'class_%d\n'], [X; y]);
end

function write_text(file, first_line, format, values)
  fid = fopen(file, 'w');
  fputs(fid, first_line);
  fprintf(fid, format, values);
  fclose(fid);
end
