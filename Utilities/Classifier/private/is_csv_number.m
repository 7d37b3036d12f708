%IS_CSV_NUMBER True for each text that is a decimal number as a CSV field may write it.
%   ok = is_csv_number(texts)
%
%   texts  cell array of strings, trimmed.
%   ok     logical array of its size: an optional sign, digits with an optional decimal point (or
%          a point and digits), an optional exponent (e or E, an optional sign, digits). Inf and
%          NaN, which CSV_NUMBERS also reads, are no decimal numbers here: this tells counts in a
%          header and numeric class labels from text.
%
%   See also READ_LABELLED_CSV, CSV_NUMBERS.

function ok = is_csv_number(texts)
  ok = ~cellfun('isempty', regexp(texts, '^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$', 'once'));
end
