%CLASSMOMENTS Local class means and variances of every query's listed neighbours.
%   [means, vars] = ClassMoments(X, y_s, IX_d, Num_Neighbors_d, Classes)
%
%   For every query i and every class l, the mean and the variance of every feature over the first
%   Num_Neighbors reference samples of class Classes(l) in the query's neighbour list.
%
%   Inputs (real, non-sparse double arrays):
%     X                Fea_Dim x N reference features, one column per reference sample.
%     y_s              class label of every reference sample (N elements); labels compare by
%                      truncation toward zero, so 2.7 and 2 are the same class.
%     IX_d             Num_X x Num_y_t neighbour lists: column i holds query i's neighbours as
%                      1-based column numbers of X, nearest first.
%     Num_Neighbors_d  how many neighbours of each class to take (first element, truncated).
%                      15 or fewer adds 1e-4 to every variance; a negative count or Inf takes
%                      every listed neighbour of the class; 0 takes none.
%     Classes          Num_Classes x 1 column of class labels.
%
%   Outputs: two Fea_Dim x (Num_y_t*Num_Classes) tables. Column i + Num_y_t*(l-1) (1-based i)
%   holds query i and class Classes(l): all queries of the first class, then all of the second,
%   and so on, i.e. reshape(means, Fea_Dim, Num_y_t, Num_Classes). The variance is the unbiased
%   two-pass sample variance; an exact zero becomes 1e-4. A class with no listed neighbour gets
%   NaN means and variances of 1; one neighbour gives its features and variances of 1.
%
%   Errors: wrong argument counts, inputs that are not real double arrays (ClassMoments:badType),
%   empty or NaN counts (ClassMoments:badCount), and neighbour indices that name no labelled
%   reference sample (ClassMoments:badIndex) end the call with a message.
%
%   Example:
%     X = [10 20 30 40]; y_s = [1 2 1 1]; IX_d = [3; 2; 1; 4];
%     [m, v] = ClassMoments(X, y_s, IX_d, 2, [1; 2])
%     % m = [20 20], v = [200.0001 1]
%
%   See also ClassScore, RivalMoments.

function varargout = ClassMoments(varargin)
  error('ClassMoments:notBuilt', 'The ClassMoments plug-in is not built or not on the path.');
end
