%CSV_FILE_TEXT The text of a CSV file: UTF-8 checked, line ends made line feeds.
%   text = csv_file_text(file)
%
%   file  the file's name.
%   text  char row, one character a byte: the file without its UTF-8 byte-order mark, each CRLF
%         or lone CR made one line feed, the white space and empty lines at its end dropped, and
%         one line feed after its last line. An empty or blank file gives ''.
%
%   A file that is not UTF-8 text ends with read_labelled_csv:badEncoding naming the file and the
%   line of the first bad byte (see UTF8_FAULT): a Latin-1 file at its first accented letter, a
%   UTF-16 file at line 1. A file that cannot be opened ends with read_labelled_csv:badFile.
%   The bytes are read as they are in either host (fread of uint8); MATLAB's characters of a
%   non-ASCII name are decoded later, by the caller.
%
%   See also READ_LABELLED_CSV.

function text = csv_file_text(file)
  [fid, message] = fopen(file, 'r');
  if fid < 0
    error('read_labelled_csv:badFile', '%s: %s', file, message);
  end
  bytes = fread(fid, Inf, '*uint8').';
  fclose(fid);
  if numel(bytes) >= 3 && isequal(bytes(1:3), uint8([239 187 191]))
    bytes = bytes(4:end);
  end
  if ~all(bytes) || any(bytes > 127)
    at = utf8_fault(bytes);
    if at > 0
      error('read_labelled_csv:badEncoding', '%s, line %d: not UTF-8 text (byte 0x%02X).', ...
            file, line_of(bytes, at), bytes(at));
    end
  end
  if any(bytes == 13)
    cr = find(bytes == 13);
    pair = cr(cr < numel(bytes));
    pair = pair(bytes(pair + 1) == 10);
    bytes(cr) = 10;
    bytes(pair) = [];
  end
  % One line feed after the last line; most files end so already, and then nothing is copied.
  last = last_nonblank(bytes);
  if last == 0
    bytes = zeros(1, 0, 'uint8');
  elseif last == numel(bytes)
    bytes(end + 1) = 10;
  else
    bytes(last + 1) = 10;
    if last + 1 < numel(bytes)
      bytes(last + 2:end) = [];
    end
  end
  text = char(bytes);
end

function last = last_nonblank(bytes)
  % Scans back from the end in growing windows, so that a long file costs no whole-file pass.
  last = numel(bytes);
  window = 4096;
  while last > 0
    from = max(1, last - window + 1);
    tail = bytes(from:last);
    k = find(tail ~= 32 & tail ~= 9 & tail ~= 10, 1, 'last');
    if ~isempty(k)
      last = from + k - 1;
      return;
    end
    last = from - 1;
    window = 2 * window;
  end
end

function line = line_of(bytes, at)
  % Lines end in LF, CRLF or CR, each counted once.
  before = bytes(1:at - 1);
  line = 1 + sum(before == 10) + sum(before == 13) - sum(before(1:end - 1) == 13 & before(2:end) == 10);
end
