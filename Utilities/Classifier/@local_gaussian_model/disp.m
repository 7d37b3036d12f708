%DISP A short summary of the model: its classes and their sizes, the chosen settings and their
%   leave-one-out accuracy, and the fields that hold the rest.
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
  fprintf('  local Gaussian model: %d samples of %d features, %d classes\n', num_samples, ...
          num_features, numel(classes));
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
  fprintf('  chosen: %d neighbours per class, variance floor %g%s, %s\n', fields.NumNeighbors, ...
          fields.VarianceFloor, shrinkage, standardized);
  num_settings = numel(fields.Accuracy);
  for table = {'ShrinkageAccuracy', 'LocalPriorAccuracy', 'LocalPriorShrinkageAccuracy'}
    if isfield(fields, table{1})
      num_settings = num_settings + numel(fields.(table{1}));
    end
  end
  averaged = '';
  if isfield(fields, 'AveragedSettings') && size(fields.AveragedSettings, 1) > 1
    averaged = sprintf('; predicts with the mean posterior of %d', size(fields.AveragedSettings, 1));
  end
  fprintf('  leave-one-out accuracy %.1f%% (best of %d settings%s)\n', 100 * fields.LeaveOneOutAccuracy, ...
          num_settings, averaged);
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

function text = class_list(names, counts, priors)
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
