%REFERENCE_SET The reference samples as one column each, their class order and class codes.
%   [X_ref, classes, class_codes, y_ref, kept] = reference_set(X_ref, y_ref, layout, class_names, caller)
%
%   X_ref, one sample per column (layout 'columns') or per row ('rows'), is checked as
%   CHECKED_FEATURES checks it and returned F x N, one column per sample; y_ref must hold a label
%   per sample (CLASS_ORDER), and a wrong count says when the other layout would fit. With
%   class_names not empty, the samples of the classes it does not name are left out: kept (1 x N
%   logical) marks the samples returned, y_ref their labels as given, class_codes their positions
%   in the class order classes.
%
%   See also LOCAL_GAUSSIAN_CLASSIFY, LOCAL_GAUSSIAN_FIT, CLASS_ORDER, LAYOUT_HINT.

function [X_ref, classes, class_codes, y_ref, kept] = reference_set(X_ref, y_ref, layout, class_names, caller)
  given_size = size(X_ref);
  X_ref = oriented_features(X_ref, 'X_ref', layout, caller);
  if ischar(y_ref)
    num_labels = size(y_ref, 1);
  else
    num_labels = numel(y_ref);
  end
  hint = layout_hint('X_ref', given_size, layout, 'samples', num_labels);
  [classes, class_codes] = class_order(y_ref, size(X_ref, 2), caller, class_names, hint);
  kept = class_codes > 0;
  if ~all(kept)
    X_ref = X_ref(:, kept);
    class_codes = class_codes(kept);
    if ischar(y_ref)
      y_ref = y_ref(kept, :);
    else
      y_ref = y_ref(kept);
    end
  end
end

%!test
%! % Rows or columns, the same set; ClassNames leaves out the classes it does not name.
%! X = [1 2 3 4; 5 6 7 8];
%! [Xc, classes, codes] = reference_set (X, [2 1 2 3], "columns", [], "c");
%! [Xr, classes_r, codes_r] = reference_set (X.', [2 1 2 3], "rows", [], "c");
%! assert (isequal (Xc, X) && isequal (Xr, X) && isequal (classes, classes_r, [1; 2; 3]) ...
%!         && isequal (codes, codes_r, [2 1 2 3]));
%! [Xn, classes, codes, y, kept] = reference_set (X.', {"b", "a", "b", "c"}, "rows", {"c"; "b"}, "c");
%! assert (isequal (Xn, X(:, [1 3 4])) && isequal (classes, {"c"; "b"}) && isequal (codes, [2 2 1]) ...
%!         && isequal (y, {"b", "b", "c"}) && isequal (kept, logical ([1 0 1 1])));

%!error <150 labels for 4 samples. X_ref has 150 rows: if its samples are its rows, give 'ObservationsIn', 'rows'> ...
%! reference_set (ones (150, 4), ones (1, 150), "columns", [], "c")
%!error <150 labels for 4 samples. X_ref has 150 columns: if its samples are its columns> ...
%! reference_set (ones (4, 150), ones (150, 1), "rows", [], "c")
%!error id=c:badFeatures reference_set ([1 NaN], [1 2], "rows", [], "c")
