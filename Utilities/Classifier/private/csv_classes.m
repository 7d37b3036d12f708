%CSV_CLASSES Class indices and class names from the class labels of a CSV file.
%   [y, class_names] = csv_classes(labels, first, label_of_sample)
%
%   labels           cell array of the distinct labels as written, trimmed and unquoted, none
%                    empty; two may have become equal by that ('"a"' and 'a').
%   first            the first sample that holds each label.
%   label_of_sample  for every sample, its label: an index into labels.
%   y                1 x samples class indices 0 .. K-1.
%   class_names      1 x K cell array of the classes. When every label is a decimal number
%                    (IS_CSV_NUMBER) that reads as a finite double, the classes are the distinct
%                    numbers in ascending order ('1' and '1.0' are one class), each named by its
%                    label as first written; otherwise the classes are the distinct texts in the
%                    order of their character codes.
%
%   See also READ_LABELLED_CSV.

function [y, class_names] = csv_classes(labels, first, label_of_sample)
  numbers = NaN(size(labels));
  decimal = is_csv_number(labels);
  numbers(decimal) = str2double(labels(decimal));
  if all(isfinite(numbers))
    [~, ~, class_of_label] = unique(numbers);
  else
    [~, ~, class_of_label] = unique(labels);
  end
  class_of_label = class_of_label(:);
  % Each class named by its earliest label: labels in order of first appearance, first of each.
  [~, order] = sort(first(:));
  [~, earliest] = unique(class_of_label(order), 'first');
  class_names = reshape(labels(order(earliest)), 1, []);
  y = reshape(class_of_label(label_of_sample), 1, []) - 1;
end
