function expect_error(call, identifier, mentioned, not_mentioned)
  % call must end with identifier and a message naming every mentioned string and no other.
  if nargin < 4
    not_mentioned = {};
  end
  try
    call();
  catch failure
    assert(strcmp(failure.identifier, identifier), 'expected %s, got %s: %s', identifier, ...
           failure.identifier, failure.message);
    assert(all(cellfun(@(s) ~isempty(strfind(failure.message, s)), mentioned)) && ...
           all(cellfun(@(s) isempty(strfind(failure.message, s)), not_mentioned)), ...
           'the message names the wrong servers: %s', failure.message);
    return;
  end
  error('expected %s, but the call returned', identifier);
end
