%LOADOBJ A loaded model as a model: load hands over the object, or what it held where the format
%   kept that alone (the one field that holds the model's fields, or those fields themselves).
function model = loadobj(saved)
  if isstruct(saved)
    if isequal(fieldnames(saved), {'Fields'})
      saved = saved.Fields;
    end
    model = local_gaussian_model(saved);
  else
    model = saved;
  end
end
