%DISPLAY The name of the model's variable and its summary (DISP).
function display(model)
  name = inputname(1);
  if isempty(name)
    name = 'ans';
  end
  fprintf('%s =\n\n', name);
  disp(model);
  fprintf('\n');
end
