%LOADOBJ A loaded model as a model: load hands over the object, or its fields where the format
%   kept them alone.
function model = loadobj(saved)
  if isstruct(saved)
    model = local_gaussian_model(saved);
  else
    model = saved;
  end
end
