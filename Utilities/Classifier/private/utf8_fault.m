%UTF8_FAULT Where a byte sequence stops being UTF-8 text: the first bad byte, or 0.
%   at = utf8_fault(bytes)
%
%   bytes  uint8 row. A byte is bad when it cannot begin a character (0x80 to 0xBF alone, 0xC0,
%          0xC1, 0xF5 to 0xFF), when a character is cut short or written in more bytes than it
%          needs, when it encodes a UTF-16 surrogate or a code point beyond 0x10FFFF, and when it is
%          a NUL byte: no text file holds one, and every UTF-16 file of Latin letters does.
%   at     index of the first bad byte, 0 when there is none.
%
%   See also READ_LABELLED_CSV.

function at = utf8_fault(bytes)
  at = find(bytes == 0, 1);
  high = find(bytes > 127);
  if isempty(high)
    at = first_of(at, []);
    return;
  end
  lead = double(bytes(high));
  needs = zeros(size(lead));             % continuation bytes each lead byte needs
  needs(lead >= 194 & lead <= 223) = 1;
  needs(lead >= 224 & lead <= 239) = 2;
  needs(lead >= 240 & lead <= 244) = 3;
  continuation = lead >= 128 & lead <= 191;
  bad = ~continuation & needs == 0;      % 0xC0, 0xC1 and 0xF5 to 0xFF begin nothing
  claimed = false(size(lead));
  for k = 1:3
    % The k-th byte after a lead must be the next high byte, right behind it, a continuation.
    wants = find(needs >= k);
    next = wants + k;
    present = next <= numel(high);
    ok = false(size(wants));
    ok(present) = high(next(present)) == high(wants(present)) + k & continuation(next(present));
    bad(wants(~ok)) = true;
    claimed(next(ok)) = true;
  end
  % Second bytes that would make an overlong form, a surrogate or a code point past 0x10FFFF.
  second = zeros(size(lead));
  has_second = find(needs >= 2 & ~bad);
  second(has_second) = lead(has_second + 1);
  bad = bad | (lead == 224 & second < 160) | (lead == 237 & second > 159) ...
            | (lead == 240 & second < 144) | (lead == 244 & second > 143);
  bad = bad | (continuation & ~claimed);
  at = first_of(at, high(find(bad, 1)));
end

function at = first_of(a, b)
  at = min([a, b, Inf]);
  if isinf(at)
    at = 0;
  end
end
