function [id, message] = caught_error(call)
  % Identifier and message of the error that call() raises, '(no error)' and '' when it returns.
  id = '(no error)';
  message = '';
  try
    call();
  catch err
    id = err.identifier;
    message = err.message;
  end
end
