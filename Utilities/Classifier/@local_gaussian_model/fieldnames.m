%FIELDNAMES The names of the model's fields.
function names = fieldnames(model)
  names = fieldnames(struct(model));
end
