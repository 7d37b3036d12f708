function text = ifelse_text (condition, yes, no)
  % YES where CONDITION holds, else NO: a choice of words inside one expression.
  if (condition)
    text = yes;
  else
    text = no;
  endif
endfunction
