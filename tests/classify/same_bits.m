function same = same_bits(a, b)
  % True when a and b have the same class, size and bits: NaN payloads and the sign of zero count.
  same = strcmp(class(a), class(b)) && isequal(size(a), size(b));
  if same && isfloat(a)
    same = isequal(num2hex(a(:)), num2hex(b(:)));
  elseif same
    same = isequal(a, b);
  end
end
