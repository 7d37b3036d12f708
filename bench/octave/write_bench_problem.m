function write_bench_problem (work, X, y, Xq)
  % X.bin, y.bin and Q.bin in folder WORK, as doubles in Octave's order: the files the peers and
  % our own timed processes read.
  names = {"X.bin", "y.bin", "Q.bin"};
  values = {X, y, Xq};
  for k = 1:3
    fid = fopen (fullfile (work, names{k}), "w");
    fwrite (fid, values{k}, "double");
    fclose (fid);
  endfor
endfunction
