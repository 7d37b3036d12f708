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
%   One copy of all the characters at once rather than a string per field in a loop, so that
%   the labels of a few hundred thousand lines take a fraction of a second.
%
%   See also READ_LABELLED_CSV.

function [texts, positions] = csv_field_text(text, separators, fields)
  fields = fields(:).';
  starts = ones(size(fields));
  later = fields > 1;
  starts(later) = separators(fields(later) - 1) + 1;
  lengths = separators(fields) - starts;
  nonempty = lengths > 0;
  from = starts(nonempty);
  count = lengths(nonempty);
  % Positions of every wanted character: a run from each field's start, one after another.
  steps = ones(1, sum(count));
  if ~isempty(steps)
    offsets = cumsum([1, count(1:end - 1)]);
    steps(offsets) = from - [0, from(1:end - 1) + count(1:end - 1) - 1];
  end
  positions = cumsum(steps);
  texts = mat2cell(text(positions), 1, lengths);
end
