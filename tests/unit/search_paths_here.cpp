// Prints every named path of the neighbour search, "has NAME" or "lacks NAME" on this processor:
// what the case tables are run on, path by path; "misnamed NAME" for a path that would run other
// vectors than its name says, on any processor.

#include <cstdio>

#include "core/search_paths.h"

int main()
{
    for (int32_t index = 0; index < kNamedSearchPaths; ++index)
        std::printf("%s %s\n",
                    !runs_as_named(index)                         ? "misnamed"
                    : processor_has(named_search_paths(index)) ? "has"
                                                               : "lacks",
                    search_path_name(index));
    return 0;
}
