%CSV_CLASSES Class indices and class names from the class labels of a CSV file.
%   [y, class_names] = csv_classes(labels)
%
%   labels       1 x samples cell array of the labels as written, trimmed and unquoted, none empty.
%   y            1 x samples class indices 0 .. K-1.
%   class_names  1 x K cell array of the classes. When every label is a decimal number
%                (IS_CSV_NUMBER) that reads as a finite double, the classes are the distinct
%                numbers in ascending order ('1' and '1.0' are one class), each named by its
%                label as first written; otherwise the classes are the distinct texts in the
%                order of their character codes.
%
%   See also READ_LABELLED_CSV.

function [y, class_names] = csv_classes(labels)
  [texts, first, index] = unique(labels, 'first');
  numbers = NaN(size(texts));
  decimal = is_csv_number(texts);
  numbers(decimal) = str2double(texts(decimal));
  if all(isfinite(numbers))
    [~, ~, class_of_text] = unique(numbers);
    % Each class named by its earliest label: texts in order of first appearance, first of each.
    [~, order] = sort(first);
    [~, earliest] = unique(class_of_text(order), 'first');
    class_names = texts(order(earliest));
    index = class_of_text(index);
  else
    class_names = texts;
  end
  class_names = class_names(:).';
  y = index(:).' - 1;
end
