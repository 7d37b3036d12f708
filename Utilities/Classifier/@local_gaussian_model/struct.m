%STRUCT The model's fields, as a struct (a struct array for an array of models).
function fields = struct(model)
  wrapper = builtin('struct', model);
  fields = reshape([wrapper.Fields], size(wrapper));
end
