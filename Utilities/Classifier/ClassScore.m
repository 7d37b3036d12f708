%CLASSSCORE Diagonal Gaussian score of every query against every class's local model.
%   expscore = ClassScore(X, locmeans, locvars, priors, Num_Classes_d)
%
%   score(i, j) = -2*log(priors(j)) + sum over features k of
%                 log(v) + (X(k, i) - m)^2 / v
%   with m and v the mean and variance of feature k for query i and class j, as ClassMoments
%   lays them out. This is -2*log(prior * Gaussian density) less numfea*log(2*pi): the lowest
%   score marks the most probable class. No exponential is taken, whatever the output's name.
%
%   Inputs (real, non-sparse double arrays):
%     X              numfea x numtest features of the queries, one column per query.
%     locmeans       the means table of ClassMoments for the same queries, in the same order:
%                    column i + numtest*(j-1) holds query i and class j (any shape with at least
%                    numfea*numtest*Num_Classes elements).
%     locvars        the variances table, laid out as locmeans.
%     priors         one prior per class, in the class order of the tables (row or column).
%     Num_Classes_d  the number of classes (first element, truncated toward zero).
%
%   Output: numtest x Num_Classes scores. IEEE rules hold: a zero variance gives NaN, a zero prior
%   +Inf, a NaN mean (a class without neighbours) NaN for that query and class only.
%
%   Errors: wrong argument counts, inputs that are not real double arrays (ClassScore:badType),
%   empty, NaN or negative class counts (ClassScore:badCount), and tables or priors with too few
%   elements (ClassScore:badSize) end the call with a message.
%
%   Example:
%     ClassScore([3; -1], [1; 1], [4; 4], 1, 1)   % 2*log(4) + 2
%
%   See also ClassMoments, RivalMoments.

function varargout = ClassScore(varargin)
  error('ClassScore:notBuilt', 'The ClassScore plug-in is not built or not on the path.');
end
