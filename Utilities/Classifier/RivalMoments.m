%RIVALMOMENTS Local moments of every labelled query's own class and of each rival class.
%   [own_means, own_vars, rival_means, rival_vars] = ...
%       RivalMoments(X, y_t, y_s, IX_d, Num_Neighbors_d, Num_Classes_d, Classes)
%
%   For every query, the mean and variance of every feature over its listed neighbours of its own
%   class, and separately over its listed neighbours of every other class in the class list, by
%   the same rules as ClassMoments.
%
%   Inputs (real, non-sparse double arrays):
%     X                Fea_Dim x N reference features.
%     y_t              Num_y_t x 1 labels of the queries (one per row; the row count is the
%                      number of queries). Every query's label must be in the class list.
%     y_s              class label of every reference sample.
%     IX_d             Num_X x Num_y_t neighbour lists (1-based column numbers of X).
%     Num_Neighbors_d  neighbours of each class to take, as for ClassMoments.
%     Num_Classes_d    how many entries of Classes are used.
%     Classes          the class list; only its first Num_Classes_d entries are read.
%
%   Outputs, all with Fea_Dim rows:
%     own_means, own_vars      Num_y_t columns: column i holds query i's own class.
%     rival_means, rival_vars  (Num_Classes-1)*Num_y_t columns in Num_Classes-1 blocks of
%                              Num_y_t: block r (0-based) holds, for every query, its r-th listed
%                              class other than its own; column i + Num_y_t*r (1-based i).
%   A query whose own label is listed twice has fewer rivals; its unreached columns stay zero.
%
%   Errors: as ClassMoments, plus a query label that is not among the listed classes
%   (RivalMoments:badLabel) and inputs with too few elements (RivalMoments:badSize).
%
%   Example:
%     X = [10 20 30 40]; y_s = [1 2 1 1]; IX_d = [3 2; 2 1; 1 4; 4 3];
%     [om, ov, rm, rv] = RivalMoments(X, [1; 2], y_s, IX_d, 2, 2, [1; 2])
%
%   See also ClassMoments, ClassScore.

function varargout = RivalMoments(varargin)
  error('RivalMoments:notBuilt', 'The RivalMoments plug-in is not built or not on the path.');
end
