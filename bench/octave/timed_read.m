function timed_read(reader, file)
  % One read of a CSV file in a fresh Octave, for the reader benchmark: prints the seconds it
  % took, the resident memory before it and the peak resident memory after it (kB, from
  % /proc/self/status), and the bytes of what it returned.
  %   reader  'dlmread' (the numbers below line 1) or 'read_labelled_csv'
  before = status_kb('VmRSS');
  tic;
  if strcmp(reader, 'dlmread')
    X = dlmread(file, ',', 1, 0);
    y = [];
  else
    [X, y] = read_labelled_csv(file);
  end
  seconds = toc;
  printf('%.4f %d %d %d\n', seconds, before, status_kb('VmHWM'), 8 * (numel(X) + numel(y)));
end

function kb = status_kb(field)
  status = fileread('/proc/self/status');
  kb = str2double(regexp(status, [field ':\s*(\d+)'], 'tokens', 'once'));
end
