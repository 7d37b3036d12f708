%QUERY_FEATURES Query features as one column each, with as many features as the reference set.
%   X_query = query_features(X_query, num_features, layout, reference_name, caller)
%
%   X_query, laid out as layout says ('columns' or 'rows', ORIENTED_FEATURES), is returned
%   F x Q. When it has another number of features than the num_features of the reference set
%   (named reference_name in the message, e.g. 'X_ref' or 'The model'), the call ends with
%   caller:featureMismatch, saying when the other layout would fit.
%
%   See also LOCAL_GAUSSIAN_CLASSIFY, LOCAL_GAUSSIAN_PREDICT, LAYOUT_HINT.

function X_query = query_features(X_query, num_features, layout, reference_name, caller)
  given_size = size(X_query);
  X_query = oriented_features(X_query, 'X_query', layout, caller);
  if size(X_query, 1) ~= num_features
    error([caller ':featureMismatch'], '%s has %d features (%s) but X_query has %d.%s', ...
          reference_name, num_features, feature_dimension(layout), size(X_query, 1), ...
          layout_hint('X_query', given_size, layout, 'features', num_features));
  end
end

function name = feature_dimension(layout)
  if strcmp(layout, 'rows')
    name = 'columns';
  else
    name = 'rows';
  end
end

%!test
%! Q = [1 2 3; 4 5 6];
%! assert (isequal (query_features (Q, 2, "columns", "X_ref", "c"), Q));
%! assert (isequal (query_features (Q.', 2, "rows", "X_ref", "c"), Q));

%!error <X_ref has 2 features \(rows\) but X_query has 3. X_query has 2 columns: if its samples are its rows> ...
%! query_features ([1 2; 3 4; 5 6], 2, "columns", "X_ref", "c")
%!error <The model has 3 features \(columns\) but X_query has 2.$> query_features ([1 2], 3, "rows", "The model", "c")
%!error id=c:featureMismatch query_features ([1 2], 3, "rows", "The model", "c")
