%SUBSREF The model's fields, read as those of a struct: model.Name, model.Name(i, j) and so on.
function value = subsref(model, s)
  if ~strcmp(s(1).type, '.')
    error('local_gaussian_model:badIndex', ...
          'Read a model''s fields by name (model.NumNeighbors); struct(model) gives them all.');
  end
  fields = struct(model);
  value = fields.(s(1).subs);
  if numel(s) > 1
    value = subsref(value, s(2:end));
  end
end
