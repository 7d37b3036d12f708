%CSV_RECORD_LINE The line of a CSV file on which each of some samples starts.
%   lines = csv_record_line(record_lines, samples)
%
%   record_lines  what CSV_FIELD_GRID gave: [] when every sample is one line, else the line each
%                 sample starts on.
%   samples       sample numbers, 1 for the first line after line 1.
%
%   See also CSV_FIELD_GRID, READ_LABELLED_CSV.

function lines = csv_record_line(record_lines, samples)
  if isempty(record_lines)
    lines = samples + 1;
  else
    lines = record_lines(samples);
  end
end
