%CLASS_ORDER The class order, and every reference sample's position in it.
%   [classes, class_codes] = class_order(y_ref, num_ref, caller)
%   [classes, class_codes] = class_order(y_ref, num_ref, caller, class_names, count_hint)
%
%   y_ref must hold num_ref labels: a vector of real numbers (not NaN) or logical values, a cell
%   array of strings, or a char matrix with one label per row (taken as the cell array of its rows,
%   trailing blanks dropped, as cellstr does). A text label may not be empty: '' is the label of a
%   query that gets no class. Otherwise the call ends with caller:badLabels; count_hint, when
%   given, is added to the message of a wrong label count.
%
%   classes is the class order (a column): the sorted unique labels, or, when class_names is given
%   and not empty, those classes in the order of class_names, each of which must be a label of
%   y_ref, named once (caller:badClassNames otherwise). class_codes (1 x num_ref, double) is the
%   position of each sample's label in that order, 0 for a sample of a class left out.
%
%   See also LOCAL_GAUSSIAN_CLASSIFY, LOCAL_GAUSSIAN_FIT.

function [classes, class_codes] = class_order(y_ref, num_ref, caller, class_names, count_hint)
  if nargin < 5
    count_hint = '';
  end
  y_ref = label_values(y_ref, caller);
  if numel(y_ref) ~= num_ref || (num_ref > 0 && ~isvector(y_ref))
    error([caller ':badLabels'], ...
          'Give one label per reference sample: %d labels for %d samples.%s', numel(y_ref), num_ref, ...
          count_hint);
  end
  [classes, class_codes] = sorted_classes(y_ref(:));
  class_codes = double(class_codes(:)).';
  if nargin > 3 && ~isempty(class_names)
    [classes, class_codes] = named_classes(classes, class_codes, class_names, caller);
  end
end

% unique's classes and codes of the labels y (a column). Whole numbers of a range no wider than
% their count are tabled over that range instead, for a third of a sort's time on millions of
% labels: the same classes, each the value of its last label as unique gives it (a class zero
% keeps the sign of that label's zero), and the same codes. Within 2^52 of zero every offset from
% the lowest label is exact.
function [classes, codes] = sorted_classes(y)
  if isa(y, 'double') && ~isempty(y)
    low = min(y);
    high = max(y);
    width = high - low + 1;
    if low >= -2^52 && high <= 2^52 && width <= numel(y) && whole_numbers(y)
      present = false(width, 1);
      last = zeros(width, 1);
      for first = 1:kChunk:numel(y)
        at = first:min(first + kChunk - 1, numel(y));
        offset = y(at) - (low - 1);
        present(offset) = true;
        last(offset) = at;
      end
      classes = y(last(present));
      position = cumsum(present);
      codes = zeros(numel(y), 1);
      for first = 1:kChunk:numel(y)
        at = first:min(first + kChunk - 1, numel(y));
        codes(at) = position(y(at) - (low - 1));
      end
      return;
    end
  end
  [classes, ~, codes] = unique(y);
end

% Labels are taken a chunk at a time, so that beside the codes only a chunk's temporaries are held:
% the memory freed after larger ones stays with the process through the search that follows.
function n = kChunk()
  n = 2^16;
end

function whole = whole_numbers(y)
  whole = true;
  for first = 1:kChunk:numel(y)
    part = y(first:min(first + kChunk - 1, numel(y)));
    if ~all(part == round(part))
      whole = false;
      return;
    end
  end
end

function y = label_values(y, caller)
  if ischar(y) && ndims(y) == 2
    % One label per row: the text of each row.
    y = cellstr(y);
  end
  if ~((isnumeric(y) && isreal(y)) || islogical(y) || iscellstr(y))
    error([caller ':badLabels'], ...
          'Labels must be real numbers, a cell array of strings or a char matrix of one label per row.');
  end
  if isnumeric(y) && any(isnan(y(:)))
    error([caller ':badLabels'], 'A label is NaN.');
  end
  if iscell(y) && any(cellfun(@isempty, y(:)))
    error([caller ':badLabels'], 'A label is empty; '''' is the label of a query that gets no class.');
  end
end

function [classes, class_codes] = named_classes(labels, label_codes, names, caller)
  id = [caller ':badClassNames'];
  if iscell(labels) ~= iscell(names)
    error(id, 'ClassNames must be of the kind of the labels: %s.', ...
          kind_of_labels(iscell(labels)));
  end
  [found, position] = ismember(names, labels);
  if ~all(found)
    error(id, 'ClassNames names %s, which is no label of the reference samples.', ...
          label_text(names(find(~found, 1))));
  end
  [~, first] = unique(position, 'first');
  if numel(first) < numel(position)
    repeated = setdiff(1:numel(position), first);
    error(id, 'ClassNames names %s twice.', label_text(names(repeated(1))));
  end
  classes = labels(position);
  code_of_label = zeros(numel(labels), 1);
  code_of_label(position) = 1:numel(position);
  class_codes = code_of_label(label_codes).';
end

function kind = kind_of_labels(is_text)
  if is_text
    kind = 'a cell array of strings';
  else
    kind = 'numbers';
  end
end

%!test
%! % The class order: sorted, or chosen and ordered by ClassNames, samples of other classes coded 0.
%! % labels, class names, classes expected, codes expected
%! cases = {
%!   [7 3 7 5],               [],             [3; 5; 7],               [3 1 3 2]
%!   [7 3 7 5],               [7 3],          [7; 3],                  [1 2 1 0]
%!   int8([7 3 7 5]),         [5; 7; 3],      int8([5; 7; 3]),         [2 3 2 1]
%!   {"b", "a", "b"},         {"b"; "a"},     {"b"; "a"},              [1 2 1]
%!   {"b", "a", "b"},         {"a"},          {"a"},                   [0 1 0]
%!   ["b "; "a "; "b "],      [],             {"a"; "b"},              [2 1 2]
%!   ["bb"; "a "; "bb"],      {"bb"},         {"bb"},                  [1 0 1]
%!   [true false true],       true,           true,                    [1 0 1]
%! };
%! for c = 1:size (cases, 1)
%!   [classes, codes] = class_order (cases{c, 1}, 3 + (c <= 3), "caller", cases{c, 2});
%!   assert (isequal (classes, cases{c, 3}) && strcmp (class (classes), class (cases{c, 3})) ...
%!           && isequal (codes, cases{c, 4}), "case %d", c);
%! endfor

%!test
%! % Whole-number labels take a table of their range in place of unique: the same classes, to the
%! % sign of a zero, and the same codes, against unique itself, for labels in a narrow range, with
%! % zeros of both signs, and in ranges too wide for the table, too far out or not whole.
%! rand ("seed", 3);
%! signs = [0 -0];
%! zeros_of_both = signs(randi (2, 1, 400));
%! labels = {randi(5, 1, 1000), randi([-3 3], 1, 1000) .* (rand (1, 1000) > 0.2), ...
%!           [zeros_of_both 1], [zeros_of_both(1:end - 1) -0 2], [1e6 -1e6 3], ...
%!           randi(5, 1, 50) + 0.5, [Inf 1 2], [4 4 4], [1e300 1e300], [-2^60 -2^60], ...
%!           [2^52 - 1, 2^52], [-2^52, 1 - 2^52], randi([-2 2], 1, 2^17 + 5), ...
%!           [randi(3, 1, 2^16 + 1) 1.5]};
%! for c = 1:numel (labels)
%!   y = labels{c};
%!   [classes, codes] = class_order (y, numel (y), "caller");
%!   [expected, ~, expected_codes] = unique (y(:));
%!   assert (isequal (num2hex (classes), num2hex (expected)), "case %d", c);
%!   assert (isequal (codes, expected_codes(:).'), "case %d", c);
%! endfor

%!test
%! % Labels and class names that cannot work end the call with their identifiers and say why.
%! % labels, count, class names, identifier, what the message must say
%! cases = {
%!   {"a", "", "b"},     3, [],          "caller:badLabels",     "A label is empty"
%!   ["a"; " "; "b"],    3, [],          "caller:badLabels",     "A label is empty"
%!   "aab",              3, [],          "caller:badLabels",     "1 labels for 3 samples"
%!   [1 NaN 2],          3, [],          "caller:badLabels",     "NaN"
%!   {1, 2, 3},          3, [],          "caller:badLabels",     "char matrix of one label per row"
%!   [1 2 2],            3, {"a"},       "caller:badClassNames", "kind of the labels: numbers"
%!   {"a", "b", "b"},    3, [1 2],       "caller:badClassNames", "a cell array of strings"
%!   [1 2 2],            3, [2 4],       "caller:badClassNames", "names 4, which is no label"
%!   {"a", "b", "b"},    3, {"b", "c"},  "caller:badClassNames", "names 'c'"
%!   [1 2 2],            3, [2 1 2],     "caller:badClassNames", "names 2 twice"
%! };
%! for c = 1:size (cases, 1)
%!   try
%!     class_order (cases{c, 1}, cases{c, 2}, "caller", cases{c, 3});
%!     id = "(no error)";
%!     message = "";
%!   catch err
%!     id = err.identifier;
%!     message = err.message;
%!   end_try_catch
%!   assert (strcmp (id, cases{c, 4}) && ! isempty (strfind (message, cases{c, 5})), ...
%!           "case %d: got %s (%s)", c, id, message);
%! endfor
