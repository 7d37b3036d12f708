%LABEL_TEXT One class label as a message shows it: text in quotes, a number as num2str writes it.
%   text = label_text(label)
%
%   label  a 1 x 1 cell array holding a string, or a number or logical value.
%
%   See also CLASS_ORDER.

function text = label_text(label)
  if iscell(label)
    text = ['''' label{1} ''''];
  else
    text = num2str(label);
  end
end
