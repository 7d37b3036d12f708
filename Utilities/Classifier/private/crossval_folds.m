%CROSSVAL_FOLDS The test and training samples of every fold of a cross-validation.
%   [test_sets, training_sets, partition] = crossval_folds(options, class_codes, caller)
%
%   options holds KFold, Holdout, Leaveout, CVPartition and Stratify as LOCAL_GAUSSIAN_CROSSVAL
%   takes them (at most one of the first four given; none is KFold 10); class_codes (1 x N) the
%   class of every sample, by which the folds are stratified when Stratify is true. test_sets and
%   training_sets are N x K logical matrices, column i the samples of fold i. partition is the
%   cvpartition object used, or, without cvpartition on the path, a struct of what the folds are
%   (Type, NumTestSets, NumObservations).
%
%   The folds are cvpartition's where it exists (the statistics package in Octave, the Statistics
%   Toolbox in MATLAB): cvpartition(class_codes, ...) when stratified, cvpartition(N, ...)
%   otherwise, but for unstratified KFold folds, which are always made here. Without it they are
%   made by the rule of the statistics package's cvpartition (1.5.3), so that both give the same
%   folds in Octave, drawing from the same random stream:
%     KFold k     within each class, the i-th of its n samples in file order goes to fold
%                 floor((i - 1) k / n) + 1, every other class in reverse order so that the folds
%                 come out nearly equal in size; unstratified, the i-th of the N samples in an
%                 order drawn by randperm (seeded as for Holdout), so that a file sorted by class
%                 is not cut into runs of its classes;
%     Holdout p   p, a fraction below 1 of the samples or a number of them, held out at random:
%                 round(p n_c) of each class c (randperm), then samples added or removed at
%                 random until the count is round(p N);
%     Leaveout    every sample its own fold.
%   A bad choice ends the call with caller:badPartition, a bad KFold, Holdout or CVPartition
%   with caller:badKFold, :badHoldout, :badCVPartition.
%
%   See also LOCAL_GAUSSIAN_CROSSVAL, CVPARTITION.

function [test_sets, training_sets, partition] = crossval_folds(options, class_codes, caller)
  num_samples = numel(class_codes);
  given = {'KFold', 'Holdout', 'Leaveout', 'CVPartition'};
  chosen = given(~[isempty(options.KFold), isempty(options.Holdout), ~options.Leaveout, ...
                   isempty(options.CVPartition)]);
  if numel(chosen) > 1
    error([caller ':badPartition'], 'Give one of KFold, Holdout, Leaveout and CVPartition, not %s.', ...
          strjoin(chosen, ' and '));
  end
  if isempty(chosen)
    chosen = {'KFold'};
    options.KFold = 10;
  end
  method = chosen{1};
  if strcmp(method, 'CVPartition')
    partition = options.CVPartition;
    [test_sets, training_sets] = partition_sets(partition, num_samples, caller);
    return;
  end
  argument = partition_argument(method, options, num_samples, caller);
  group = class_codes(:);
  if ~options.Stratify || strcmp(method, 'Leaveout')
    group = num_samples;
  end
  % The package's cvpartition keeps the file order in unstratified folds, which on a file sorted
  % by class leaves each fold's classes out of its training part: those folds are drawn here.
  shuffled = strcmp(method, 'KFold') && isscalar(group);
  if exist('cvpartition', 'file') ~= 0 && ~shuffled
    partition = cvpartition(group, method, argument{:});
    [test_sets, training_sets] = partition_sets(partition, num_samples, caller);
  else
    test_sets = own_test_sets(method, argument, group, num_samples);
    training_sets = ~test_sets;
    partition = struct('Type', lower(method), 'NumTestSets', size(test_sets, 2), ...
                       'NumObservations', num_samples);
  end
end

function argument = partition_argument(method, options, num_samples, caller)
  argument = {};
  switch method
    case 'KFold'
      if options.KFold < 2 || options.KFold > num_samples
        error([caller ':badKFold'], 'KFold must be from 2 to the %d samples.', num_samples);
      end
      argument = {options.KFold};
    case 'Holdout'
      p = options.Holdout;
      if ~(isnumeric(p) && isreal(p) && isscalar(p) && ~issparse(p) && ...
           ((p > 0 && p < 1) || (p >= 1 && p < num_samples && p == fix(p))))
        error([caller ':badHoldout'], ...
              'Holdout must be a fraction above 0 and below 1, or a number of samples from 1 to %d.', ...
              num_samples - 1);
      end
      argument = {double(p)};
  end
end

function [test_sets, training_sets] = partition_sets(partition, num_samples, caller)
  try
    num_sets = partition_property(partition, 'NumTestSets');
    observations = partition_property(partition, 'NumObservations');
  catch
    error([caller ':badCVPartition'], 'CVPartition must be a cvpartition object.');
  end
  if observations ~= num_samples
    error([caller ':badCVPartition'], 'The partition is of %d samples, the data have %d.', ...
          observations, num_samples);
  end
  test_sets = false(num_samples, num_sets);
  training_sets = false(num_samples, num_sets);
  for i = 1:num_sets
    test_sets(:, i) = test(partition, i);
    training_sets(:, i) = training(partition, i);
  end
end

function value = partition_property(partition, name)
  % MATLAB's objects and the statistics package's newer ones give their properties by name, its
  % older ones through get.
  try
    value = partition.(name);
  catch
    value = get(partition, name);
  end
end

function test_sets = own_test_sets(method, argument, group, num_samples)
  if isscalar(group)
    codes = ones(num_samples, 1);
  else
    [~, ~, codes] = unique(group);
  end
  num_classes = max(codes);
  switch method
    case 'KFold'
      k = argument{1};
      fold = zeros(num_samples, 1);
      for c = 1:num_classes
        members = find(codes == c);
        n = numel(members);
        if isscalar(group)
          members = members(randperm(n));
        end
        positions = (0:n - 1).';
        if mod(c, 2) == 0
          positions = flipud(positions);
        end
        fold(members) = floor(positions * (k / n)) + 1;
      end
      test_sets = bsxfun(@eq, fold, 1:k);
    case 'Holdout'
      p = argument{1};
      if p < 1
        fraction = p;
        total = round(p * num_samples);
      else
        fraction = p / num_samples;
        total = p;
      end
      test_sets = false(num_samples, 1);
      if num_classes == 1
        test_sets(randperm(num_samples, total)) = true;
      else
        drawn = 0;
        for c = 1:num_classes
          members = find(codes == c);
          count = round(fraction * numel(members));
          test_sets(members(randperm(numel(members), count))) = true;
          drawn = drawn + count;
        end
        if drawn < total
          left = find(~test_sets);
          test_sets(left(randperm(num_samples - drawn, total - drawn))) = true;
        elseif drawn > total
          taken = find(test_sets);
          test_sets(taken(randperm(drawn, drawn - total))) = false;
        end
      end
    case 'Leaveout'
      test_sets = logical(eye(num_samples));
  end
end

%!shared options
%! options = struct ("KFold", [], "Holdout", [], "Leaveout", false, "CVPartition", [], "Stratify", true);

%!test
%! % KFold runs from 2 to the sample count: every sample held out once, the unstratified folds of
%! % nearly equal size, at the sample count every sample its own fold.
%! for stratify = [true false]
%!   options.Stratify = stratify;
%!   for k = [2 5]
%!     options.KFold = k;
%!     [test_sets, training_sets] = crossval_folds (options, [1 1 2 2 2], "caller");
%!     assert (isequal (size (test_sets), [5 k]) && all (sum (test_sets, 2) == 1) && ...
%!             (stratify || all (abs (sum (test_sets, 1) - 5 / k) < 1)) && isequal (training_sets, ! test_sets), ...
%!             "KFold %d of 5 samples, Stratify %d", k, stratify);
%!   endfor
%! endfor

%!error id=caller:badKFold crossval_folds (setfield (options, "KFold", 6), [1 1 2 2 2], "caller")
%!error id=caller:badKFold crossval_folds (setfield (options, "KFold", 1), [1 1 2 2 2], "caller")
