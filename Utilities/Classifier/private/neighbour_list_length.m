%NEIGHBOUR_LIST_LENGTH Entries in every neighbour list: as asked for, or every available sample.
%   list_length = neighbour_list_length(asked, num_ref, leave_one_out, caller)
%
%   A list can hold every reference sample but, with leave_one_out, the query itself. asked []
%   or Inf gives that many; a longer list ends the call with caller:badListLength, and no sample to list
%   at all with caller:tooFewReferences.
%
%   See also LOCAL_GAUSSIAN_CLASSIFY, LOCAL_GAUSSIAN_FIT.

function list_length = neighbour_list_length(asked, num_ref, leave_one_out, caller)
  available = num_ref - leave_one_out;
  if available < 1
    error([caller ':tooFewReferences'], 'There is no reference sample to list as a neighbour.');
  end
  list_length = available;
  if ~isempty(asked) && asked < Inf
    list_length = asked;
    if list_length > available
      error([caller ':badListLength'], 'The neighbour lists can hold at most %d samples.', available);
    end
  end
end

%!assert (neighbour_list_length ([], 5, true, "c"), 4)
%!assert (neighbour_list_length (Inf, 5, false, "c"), 5)
%!assert (neighbour_list_length (3, 5, true, "c"), 3)
%!error id=c:badListLength neighbour_list_length (5, 5, true, "c")
%!error id=c:tooFewReferences neighbour_list_length (Inf, 1, true, "c")
