%BINOMIAL_ERROR The standard error of a count of correct labels.
%   spread = binomial_error(correct, num_samples)
%
%   sqrt(n p (1 - p)) for correct of num_samples (n) right at accuracy p: 0 when every sample or
%   none is right.
%
%   See also CLEARLY_MORE_RIGHT, LOCAL_GAUSSIAN_FIT.

function spread = binomial_error(correct, num_samples)
  spread = sqrt(correct * (num_samples - correct) / num_samples);
end

%!assert (binomial_error (900, 1000), sqrt (90))
%!assert ([binomial_error(0, 10), binomial_error(10, 10)], [0 0])
