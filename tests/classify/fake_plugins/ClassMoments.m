function varargout = ClassMoments(varargin)
  % Stands in for the plug-in so that a test sees whether it was reached.
  error('fake:pluginCalled', 'ClassMoments was called.');
end
