function text = hex_words (values)
  % " 0x..." for each value, its bits as the case and result files write them.
  text = "";
  if (! isempty (values))
    hex = num2hex (values(:));
    text = [repmat(" 0x", rows (hex), 1), hex]'(:)';
  endif
endfunction
