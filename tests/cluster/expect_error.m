function expect_error(call, identifier, mentioned, not_mentioned)
  % call must end with identifier and a message naming every mentioned string and no other, and
  % print nothing on the way.
  if nargin < 4
    not_mentioned = {};
  end
  printed = evalc('[id, message] = caught_error(call);');
  assert(strcmp(id, identifier), 'expected %s, got %s: %s', identifier, id, message);
  assert(all(cellfun(@(s) ~isempty(strfind(message, s)), mentioned)) && ...
         all(cellfun(@(s) isempty(strfind(message, s)), not_mentioned)), ...
         'the message names the wrong servers: %s', message);
  assert(isempty(printed), 'the failing call printed: %s', printed);
end
