%DISP A short summary of the model: its classes, their sizes and priors (as probabilities, summing
%   to 1, whatever scale Priors holds them in), the chosen setting and its leave-one-out accuracy,
%   what prediction uses, and the fields that hold the rest. A model that predicts with the mean
%   posterior of several settings says so beside that accuracy, which is the chosen setting's
%   alone: the fit does not measure the mean's (it would take a second leave-one-out pass;
%   local_gaussian_predict(model, [], 'LeaveOneOut', true) gives its labels).
function disp(model)
  fields = struct(model);
  if ~isfield(fields, 'X_ref')
    fprintf('  empty local Gaussian model\n');
    return;
  end
  [num_features, num_samples] = size(fields.X_ref);
  classes = fields.Classes;
  [~, codes] = ismember(labels_as_text(fields.y_ref), labels_as_text(classes));
  counts = accumarray(codes(:), 1, [numel(classes) 1]);
  fprintf('  local Gaussian model: %s of %s, %s\n', counted(num_samples, 'sample'), ...
          counted(num_features, 'feature'), counted(numel(classes), 'class'));
  fprintf('  classes (samples, prior): %s\n', class_list(labels_as_text(classes), counts, fields.Priors));
  standardized = 'features as given';
  if fields.Standardize
    standardized = 'standardised features';
  end
  % The words of every stage that the fit took, in order.
  for stage = feature_stages()
    if isfield(fields, stage.name) && ~isempty(fields.(stage.name))
      standardized = stage.describe(standardized);
    end
  end
  shrinkage = '';
  if isfield(fields, 'Shrinkage') && fields.Shrinkage > 0
    shrinkage = sprintf(', shrinkage %g', fields.Shrinkage);
  end
  if isfield(fields, 'LocalPriors') && fields.LocalPriors
    shrinkage = [shrinkage ', local priors'];
  end
  fprintf('  chosen: %s per class, variance floor %g%s, %s\n', counted(fields.NumNeighbors, 'neighbour'), ...
          fields.VarianceFloor, shrinkage, standardized);
  num_settings = numel(fields.Accuracy);
  for table = {'ShrinkageAccuracy', 'LocalPriorAccuracy', 'LocalPriorShrinkageAccuracy'}
    if isfield(fields, table{1})
      num_settings = num_settings + numel(fields.(table{1}));
    end
  end
  fprintf('  leave-one-out accuracy %.1f%% with the chosen setting alone, the best of %s\n', ...
          100 * fields.LeaveOneOutAccuracy, counted(num_settings, 'setting'));
  if isfield(fields, 'AveragedSettings') && size(fields.AveragedSettings, 1) > 1
    fprintf('  predicts with the mean posterior of %d settings, whose accuracy the fit does not measure\n', ...
            size(fields.AveragedSettings, 1));
  else
    fprintf('  predicts with the chosen setting\n');
  end
  fprintf('%s\n', wrapped(['  fields: ' strjoin(fieldnames(fields).', ', ')], 96, 10));
end

function text = wrapped(text, width, indent)
  % Lines of at most width characters, broken after a comma, the later ones indented.
  lines = {};
  while numel(text) > width
    cut = find(text(1:width) == ',', 1, 'last');
    lines{end + 1} = text(1:cut);
    text = [repmat(' ', 1, indent) strtrim(text(cut + 1:end))];
  end
  text = strjoin([lines, {text}], sprintf('\n'));
end

function text = labels_as_text(labels)
  if iscell(labels)
    text = labels(:);
  elseif ischar(labels)
    text = cellstr(labels);
  else
    text = cellstr(num2str(double(labels(:)), '%.17g'));
  end
end

function text = counted(count, noun)
  % "1 class", "3 classes".
  if count ~= 1 && noun(end) == 's'
    noun = [noun 'es'];
  elseif count ~= 1
    noun = [noun 's'];
  end
  text = sprintf('%d %s', count, noun);
end

function text = class_list(names, counts, priors)
  % Priors as probabilities: the scores are the same for priors of any common scale.
  priors = priors / sum(priors);
  shown = min(numel(names), 8);
  entries = cell(1, shown);
  for c = 1:shown
    entries{c} = sprintf('%s (%d, %.3g)', strtrim(names{c}), counts(c), priors(c));
  end
  text = strjoin(entries, ', ');
  if numel(names) > shown
    text = sprintf('%s and %d more', text, numel(names) - shown);
  end
end
