%LABEL_TEXT One class label as the messages show it: a string in quotes, a number as it prints.
%   text = label_text(label)
%
%   label  a one-element cell array of a string, or one number or logical value.
%
%   See also CLASS_ORDER, CLASS_PRIORS.

function text = label_text(label)
  if iscell(label)
    text = ['''' label{1} ''''];
  else
    text = num2str(double(label));
  end
end
