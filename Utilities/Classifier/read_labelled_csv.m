%READ_LABELLED_CSV Features, class labels and class names from a labelled CSV file.
%   [X, y, class_names] = read_labelled_csv(file)
%
%   The file's first line is  samples,features,name of class 0,name of class 1,...  and every
%   further line is one sample: its feature values, then its class as an integer 0 .. K-1.
%
%   X            features x samples, one column per sample.
%   y            1 x samples class labels 0 .. K-1.
%   class_names  1 x K cell array of the class names, class 0 first.
%
%   A file that does not match its own header ends with read_labelled_csv:badFormat.
%
%   See also LOCAL_GAUSSIAN_CLASSIFY.

function [X, y, class_names] = read_labelled_csv(file)
  text = fileread(file);
  first_end = find(text == char(10), 1);
  if isempty(first_end)
    first_end = numel(text) + 1;
  end
  header = regexp(strtrim(text(1:first_end - 1)), ',', 'split');
  if numel(header) < 3
    header = {'', ''};
  end
  num_samples = str2double(header{1});
  num_features = str2double(header{2});
  class_names = header(3:end);
  if ~is_count(num_samples) || ~is_count(num_features)
    error('read_labelled_csv:badFormat', '%s: the header is not samples,features,class names.', file);
  end
  body = strrep(text(first_end + 1:end), ',', ' ');
  [values, count, message] = sscanf(body, '%f');
  if ~isempty(message) || count ~= num_samples * (num_features + 1)
    error('read_labelled_csv:badFormat', '%s: expected %d samples of %d features and a class.', ...
          file, num_samples, num_features);
  end
  values = reshape(values, num_features + 1, num_samples);
  X = values(1:num_features, :);
  y = values(end, :);
  if any(y ~= fix(y) | y < 0 | y >= numel(class_names))
    error('read_labelled_csv:badFormat', '%s: a class is not an integer 0 to %d.', ...
          file, numel(class_names) - 1);
  end
end

function ok = is_count(value)
  ok = isfinite(value) && value >= 0 && value == fix(value);
end
