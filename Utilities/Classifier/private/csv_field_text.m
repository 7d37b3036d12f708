%CSV_FIELD_TEXT The text of some fields of a CSV text, as a cell array of strings.
%   [texts, positions] = csv_field_text(text, separators, fields)
%
%   text        char row.
%   separators  ascending positions in text of the commas and line ends that close the fields:
%               field i runs from just after separators(i - 1) (the start of text for i = 1) to
%               just before separators(i).
%   fields      row of field numbers.
%   texts       1 x numel(fields) cell array of the fields' text as it stands, untrimmed.
%   positions   row of the positions in text of all their characters, field after field.
%
%   One copy of all the characters at once rather than a string per field in a loop.
%
%   See also READ_LABELLED_CSV, RUN_POSITIONS.

function [texts, positions] = csv_field_text(text, separators, fields)
  fields = fields(:).';
  starts = ones(size(fields));
  later = fields > 1;
  starts(later) = separators(fields(later) - 1) + 1;
  lengths = separators(fields) - starts;
  positions = run_positions(starts, lengths);
  texts = mat2cell(text(positions), 1, lengths);
end
