%SHRUNK_MOMENTS Local moments drawn toward the moments of the whole class.
%   [means, vars] = shrunk_moments(means, vars, counts, class_means, class_vars, weight)
%
%   The host-side reference of the shrinkage in ClassGridScores, for the tests.
%
%   A conjugate prior on each local Gaussian: the whole class's mean and variance (class_means,
%   class_vars, WHOLE_CLASS_MOMENTS) count as weight samples beside the counts(j) neighbours
%   behind local column j (LISTED_NEIGHBOUR_COUNTS). With w = counts ./ (counts + weight),
%     mean     = class_mean + w (local_mean - class_mean)
%     variance = w local_var + (1 - w) class_var + w (1 - w) (local_mean - class_mean)^2,
%   the moments of the two pooled, the last term the spread between their means. weight 0 leaves
%   the local model (the caller skips the call); weight Inf, or a column without neighbours, gives
%   the whole class's moments (one Gaussian per class, naive Bayes). All tables are laid out as
%   ClassMoments' (F x Q*C), counts 1 x Q*C.
%
%   See also WHOLE_CLASS_MOMENTS, LISTED_NEIGHBOUR_COUNTS.

function [means, vars] = shrunk_moments(means, vars, counts, class_means, class_vars, weight)
  w = counts ./ (counts + weight);
  w(counts == 0) = 0;
  % Column blocks of about 64 Ki numbers keep the temporaries in the processor's cache: about
  % twice as fast as whole tables, the same bits.
  step = max(1, floor(65536 / max(size(means, 1), 1)));
  for first = 1:step:size(means, 2)
    block = first:min(first + step - 1, size(means, 2));
    block_w = w(block);
    difference = means(:, block) - class_means(:, block);
    % A class without neighbours has NaN local means; it takes the class's moments alone.
    difference(:, block_w == 0) = 0;
    means(:, block) = class_means(:, block) + bsxfun(@times, block_w, difference);
    % w v + (1 - w) V + w (1 - w) d^2 as V + w (v - V + (1 - w) d^2), in fewer passes.
    spread = bsxfun(@times, 1 - block_w, difference .* difference);
    vars(:, block) = class_vars(:, block) + ...
                     bsxfun(@times, block_w, vars(:, block) - class_vars(:, block) + spread);
  end
end

%!test
%! % Exact in binary: 2 neighbours against a weight of 2 meet half way; the spread between the
%! % means adds w (1 - w) = 1/4 of its square. A column without neighbours and weight Inf give the
%! % class's moments.
%! same = @(a, b) isequal (num2hex (a), num2hex (b));
%! m = [1 NaN 4]; v = [2 1 8]; M = [3 5 0]; V = [4 6 2];
%! [sm, sv] = shrunk_moments (m, v, [2 0 6], M, V, 2);
%! assert (same (sm, [2 5 3]));
%! assert (same (sv, [3 + 1 6 0.75 * 8 + 0.25 * 2 + 0.1875 * 16]));
%! [sm, sv] = shrunk_moments (m, v, [2 0 6], M, V, Inf);
%! assert (same (sm, M) && same (sv, V));

%!test
%! % A table of several blocks gives, column by column, the bits of each column alone.
%! n = 50000;
%! m = sin (1:3 * n); m = reshape (m, 3, n); v = 1 + cos (1:3 * n) .^ 2; v = reshape (v, 3, n);
%! M = repmat ([0.5; -1; 2], 1, n); V = repmat ([1; 2; 3], 1, n);
%! counts = mod (0:n - 1, 7);
%! [sm, sv] = shrunk_moments (m, v, counts, M, V, 30);
%! for j = [1 2 21845 21846 43690 43691 n]
%!   [cm, cv] = shrunk_moments (m(:, j), v(:, j), counts(j), M(:, j), V(:, j), 30);
%!   assert (isequal (num2hex (sm(:, j)), num2hex (cm)) && isequal (num2hex (sv(:, j)), num2hex (cv)), ...
%!           "column %d", j);
%! endfor
