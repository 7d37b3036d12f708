/*
 * Ties the names of the search paths to the lane widths and precision they select, and tells which
 * of them the processor can run. One constant table feeds the lookups by index, and the search by
 * name and runs_as_named go through those lookups, so a new path needs a row there and a matching
 * kNamedSearchPaths. The default path is built from the processor's widest lanes instead of being
 * read from the table.
 */
#include "search_paths.h"

#include <cstring>

SearchPaths widest_search_paths()
{
    return SearchPaths{widest_distance_lanes(), widest_estimate_lanes(), EstimatePrecision::Single};
}

namespace {
struct NamedSearchPath {
    const char* name;
    SearchPaths paths;
};

// The one table of the named paths: the plug-in's error for a name that is none lists them from it,
// and the tests force each of them by its index.
constexpr NamedSearchPath kNamed[kNamedSearchPaths] = {
    {"sse2", {DistanceLanes::Two, EstimateLanes::None, EstimatePrecision::Single}},
    {"avx2", {DistanceLanes::Four, EstimateLanes::None, EstimatePrecision::Single}},
    {"avx512", {DistanceLanes::Eight, EstimateLanes::None, EstimatePrecision::Single}},
    {"avx2-estimates", {DistanceLanes::Four, EstimateLanes::Four, EstimatePrecision::Single}},
    {"avx512-estimates", {DistanceLanes::Eight, EstimateLanes::Eight, EstimatePrecision::Single}},
    {"avx2-double-estimates", {DistanceLanes::Four, EstimateLanes::Four, EstimatePrecision::Double}},
};
} // namespace

// The index is not checked here or in named_search_paths: it must lie in 0 .. kNamedSearchPaths -
// 1, so a -1 from search_path_index has to be caught first.
const char* search_path_name(int32_t index)
{
    return kNamed[index].name;
}

SearchPaths named_search_paths(int32_t index)
{
    return kNamed[index].paths;
}

int32_t search_path_index(const char* name)
{
    for (int32_t index = 0; index < kNamedSearchPaths; ++index)
        if (std::strcmp(name, search_path_name(index)) == 0)
            return index;
    return -1;
}

// Derives the expected widths from the spelling of the name and compares them with the table's
// row. For "avx2-double-estimates" the name gives 4 lanes, estimates and double, so the row must
// hold Four, Four and Double.
bool runs_as_named(int32_t index)
{
    const char* name = search_path_name(index);
    const int32_t named_lanes = std::strncmp(name, "avx512", 6) == 0 ? 8 : std::strncmp(name, "avx2", 4) == 0 ? 4 : 2;
    const bool named_estimates = std::strstr(name, "-estimates") != nullptr;
    const bool named_double = std::strstr(name, "-double") != nullptr;
    const SearchPaths paths = named_search_paths(index);
    const int32_t exact_lanes = paths.exact == DistanceLanes::Eight ? 8 : paths.exact == DistanceLanes::Four ? 4 : 2;
    const int32_t estimate_lanes =
        paths.estimates == EstimateLanes::Eight ? 8 : paths.estimates == EstimateLanes::Four ? 4 : 0;
    return exact_lanes == named_lanes && estimate_lanes == (named_estimates ? named_lanes : 0) &&
           (paths.precision == EstimatePrecision::Double) == named_double;
}

bool processor_has(const SearchPaths& paths)
{
    // The enumerations run from narrowest to widest.
    const SearchPaths widest = widest_search_paths();
    // Precision is left out, since it asks for no wider vectors. Where the widest exact path is
    // Four, a path with exact Eight is refused.
    return static_cast<int>(paths.exact) <= static_cast<int>(widest.exact) &&
           static_cast<int>(paths.estimates) <= static_cast<int>(widest.estimates);
}
