%LOCAL_GAUSSIAN_MODEL The model that LOCAL_GAUSSIAN_FIT returns.
%   model = local_gaussian_model(fields)
%
%   fields is the struct of the model's fields (LOCAL_GAUSSIAN_FIT lists them); the model reads
%   them as a struct does (model.NumNeighbors, model.Accuracy(2, 3)), struct(model) gives them
%   back, and displaying the model prints a short summary (DISP) instead of the reference set. It
%   saves and loads in every format of save and load. With no argument, an empty model, which
%   load needs.
%
%   See also LOCAL_GAUSSIAN_FIT, LOCAL_GAUSSIAN_PREDICT.

function model = local_gaussian_model(fields)
  if nargin < 1
    fields = struct('Type', 'local_gaussian_model');
  end
  % The fields go into one: MATLAB builds every object of a class on the same fields, and models
  % of other versions, or the empty one, hold others.
  model = class(struct('Fields', fields), 'local_gaussian_model');
end
