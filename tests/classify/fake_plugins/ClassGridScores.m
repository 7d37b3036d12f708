function varargout = ClassGridScores(varargin)
  % Stands in for the plug-in so that a test sees whether it was reached.
  error('fake:pluginCalled', 'ClassGridScores was called.');
end
