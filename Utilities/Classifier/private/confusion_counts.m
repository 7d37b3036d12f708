%CONFUSION_COUNTS The confusion matrix of predicted against true classes, in the class order.
%   counts = confusion_counts(true_codes, predicted_codes, num_classes)
%
%   true_codes and predicted_codes are positions 1 .. num_classes in the class order, a predicted
%   code 0 a sample that got no class. counts(i, j) is the number of samples of class i predicted
%   as class j (rows true, columns predicted); a sample without a class counts nowhere. It is
%   confusionmat's matrix where confusionmat exists (the statistics package, the Statistics
%   Toolbox), and the same counts made here where it does not.
%
%   See also LOCAL_GAUSSIAN_CROSSVAL, CONFUSIONMAT.

function counts = confusion_counts(true_codes, predicted_codes, num_classes)
  true_codes = double(true_codes(:));
  predicted_codes = double(predicted_codes(:));
  if exist('confusionmat', 'file') ~= 0
    % confusionmat leaves out a NaN prediction, as a missing one.
    predicted_codes(predicted_codes == 0) = NaN;
    counts = confusionmat(true_codes, predicted_codes, 'Order', (1:num_classes).');
  else
    classified = predicted_codes > 0;
    counts = accumarray([true_codes(classified), predicted_codes(classified)], 1, ...
                        [num_classes num_classes]);
  end
end
