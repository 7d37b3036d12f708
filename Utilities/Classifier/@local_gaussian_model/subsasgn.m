%SUBSASGN The model's fields, set as those of a struct: model.Name = value, model.Name(i) = value.
%   Without it an assignment to a field would be lost without a word.
function model = subsasgn(model, s, value)
  if ~strcmp(s(1).type, '.')
    error('local_gaussian_model:badIndex', ...
          'Set a model''s fields by name (model.VarianceFloor = 0.1).');
  end
  fields = struct(model);
  fields = subsasgn(fields, s, value);
  model = local_gaussian_model(fields);
end

%!test
%! % A field set, whole or in part, reads back; the others stay; the result is still a model.
%! model = local_gaussian_model (struct ("Type", "local_gaussian_model", "Priors", [0.5; 0.5], ...
%!                                       "Standardization", struct ("Spread", [1; 2])));
%! model.Priors(2) = 0.25;
%! model.Standardization.Spread = [3; 4];
%! model.NumNeighbors = 7;
%! assert (isa (model, "local_gaussian_model"));
%! assert (model.Priors, [0.5; 0.25]);
%! assert (model.Standardization.Spread, [3; 4]);
%! assert (model.NumNeighbors, 7);
%! assert (model.Type, "local_gaussian_model");

%!error id=local_gaussian_model:badIndex
%! model = local_gaussian_model ();
%! model(1) = 3;
