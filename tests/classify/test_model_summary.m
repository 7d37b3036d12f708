function test_model_summary(data_dir)
  % A fitted model prints a short summary, not its reference set; it reads as a struct, and it
  % saves and loads in every format of save in which the struct of its fields does, predicting
  % the same bits after.
  [X, y, names] = read_labelled_csv(fullfile(data_dir, 'iris.csv'));
  model = local_gaussian_fit(X, names(y + 1), 'Progress', false);
  shown = evalc('model');
  expected = {'model =', '150 samples of 4 features, 3 classes', 'setosa (50, 0.333)', ...
              'virginica (50, 0.333)', 'chosen: 10 neighbours per class, variance floor 1', ...
              'leave-one-out accuracy 96.7% with the chosen setting alone, the best of 100 settings', ...
              'predicts with the mean posterior of 82 settings, whose accuracy the fit does not measure', ...
              'fields: Type, X_ref'};
  for e = 1:numel(expected)
    assert(~isempty(strfind(shown, expected{e})), 'the summary should say "%s":\n%s', expected{e}, shown);
  end
  % Seven lines of summary and the field names (four lines of them).
  assert(numel(strsplit(strtrim(shown), sprintf('\n'))) <= 12 && isempty(strfind(shown, sprintf('%g', X(1, 2)))), ...
         'the summary should be short and hold no reference sample:\n%s', shown);
  % Priors as probabilities whatever their scale, counts in the singular where they are one, and a
  % model of the chosen setting alone says that it predicts with it.
  variants = {
    {'Prior', [1 2 1], 'NumNeighbors', 1, 'AverageWithin', 0}, ...
        {'setosa (50, 0.25), versicolor (50, 0.5), virginica (50, 0.25)', 'chosen: 1 neighbour per class', ...
         sprintf('\n  predicts with the chosen setting\n')}
    {'ClassNames', {'virginica'}}, {'50 samples of 4 features, 1 class', 'virginica (50, 1)'}
  };
  for v = 1:size(variants, 1)
    summary = evalc('disp(local_gaussian_fit(X, names(y + 1), ''Progress'', false, variants{v, 1}{:}))');
    for e = 1:numel(variants{v, 2})
      assert(~isempty(strfind(summary, variants{v, 2}{e})), 'the summary should say "%s":\n%s', ...
             variants{v, 2}{e}, summary);
    end
  end
  assert(strcmp(evalc('disp(model)'), shown(numel('model =') + 3:end - 1)), 'disp should print the summary');
  assert(isequal(model.Accuracy(2, 3), struct(model).Accuracy(2, 3)) && model.NumNeighbors == 10, ...
         'fields should read as a struct''s');
  [~, ~, scores] = local_gaussian_predict(model, X(:, 1:10:end), 'Progress', false);

  formats = {'-text', '-binary', '-v7', '-v6', '-mat7-binary', '-mat', '-hdf5', '-float-binary', ...
             '-float-hdf5', '-zip', '-v4', '-ascii'};
  folder = tempname();
  mkdir(folder);
  cleanup = onCleanup(@() remove_folder(folder));
  fields = struct(model);
  loaded_formats = 0;
  for f = 1:numel(formats)
    struct_loads = saves_and_loads(fullfile(folder, sprintf('fields%d', f)), formats{f}, fields);
    [model_loads, loaded] = saves_and_loads(fullfile(folder, sprintf('model%d', f)), formats{f}, model);
    assert(model_loads || ~struct_loads, '%s: the struct of the fields loads, the model does not', formats{f});
    if model_loads
      loaded_formats = loaded_formats + 1;
      assert(isa(loaded, 'local_gaussian_model'), '%s: loaded as a %s', formats{f}, class(loaded));
      if isempty(strfind(formats{f}, 'float'))
        [~, ~, loaded_scores] = local_gaussian_predict(loaded, X(:, 1:10:end), 'Progress', false);
        assert(isequal(struct(loaded), fields) && same_bits(loaded_scores, scores), ...
               '%s: the loaded model should predict the same bits', formats{f});
      end
    end
  end
  assert(loaded_formats >= 9, 'the model should load in the nine formats that take structs (not -v4 or -ascii)');
  % A model changed on disk is refused, not used: axes of zeros would make every distance 0.
  tampered = model;
  tampered.PrincipalAxes = zeros(4);
  [~, loaded] = saves_and_loads(fullfile(folder, 'tampered'), '-binary', tampered);
  [id, message] = caught_error(@() local_gaussian_predict(loaded, X(:, 1:2:end), 'Progress', false));
  assert(strcmp(id, 'local_gaussian_predict:badModel') && ~isempty(strfind(message, 'orthonormal')), ...
         'a model whose axes were set to zeros should be refused, got %s (%s)', id, message);
  fprintf('model summary: %d lines; saved and loaded in %d formats\n', numel(strsplit(strtrim(shown), sprintf('\n'))), ...
          loaded_formats);
end

function remove_folder(folder)
  confirm_recursive_rmdir(false, 'local');
  rmdir(folder, 's');
end

function [ok, value] = saves_and_loads(file, format, value)
  % Whether value, saved in format and loaded again, comes back; the loaded value.
  saved = value;
  ok = false;
  try
    save(format, file, 'saved');
    clear saved;
    warning('off', 'all');
    loaded = load(file);
    ok = isfield(loaded, 'saved');
    if ok
      value = loaded.saved;
    end
  catch
    ok = false;
  end
  warning('on', 'all');
end
