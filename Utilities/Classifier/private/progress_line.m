%PROGRESS_LINE Replace the progress line shown so far by a new one.
%   shown = progress_line(previous, text) erases previous (the text shown last, '' at first),
%   prints text in its place and returns it.
%
%   See also LOCAL_GAUSSIAN_CLASSIFY.

function shown = progress_line(previous, text)
  % Backspaces rather than a carriage return, so the line updates in a terminal and in MATLAB's
  % command window alike.
  fprintf(1, '%s%s', repmat(sprintf('\b'), 1, numel(previous)), text);
  if exist('OCTAVE_VERSION', 'builtin') ~= 0
    fflush(stdout);
  end
  shown = text;
end
