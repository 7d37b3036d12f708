function varargout = ClassNeighbors(varargin)
  % Stands in for the plug-in so that a test sees whether it was reached.
  error('fake:pluginCalled', 'ClassNeighbors was called.');
end
