#pragma once

#include <cstdint>

#include "distance_estimates.h"
#include "reference_distances.h"

// The vector paths of the neighbour search: the exact distances' and the estimates'. The widest
// that the processor supports is the default; tests force each of the others by name.
struct SearchPaths {
    DistanceLanes exact;
    EstimateLanes estimates;
    EstimatePrecision precision; // Single: float32 estimates where they serve (the AVX2 path has them)
};

// The widest paths this processor and its operating system support.
SearchPaths widest_search_paths();

// The named paths, index 0 .. kNamedSearchPaths - 1: "sse2", "avx2" and "avx512" for the exact
// scan alone, "avx2-estimates" and "avx512-estimates" with the estimates in front of it, and
// "avx2-double-estimates" with those estimates never in float32.
constexpr int32_t kNamedSearchPaths = 6;
const char* search_path_name(int32_t index);
SearchPaths named_search_paths(int32_t index);

// The index of a name, -1 for none.
int32_t search_path_index(const char* name);

// Whether the named path runs the vectors its name gives: sse2 two lanes, avx2 four, avx512
// eight, and the estimates only with "-estimates", as wide, in double alone with "-double". Every path gives the same lists, so a
// path that ran another's code would pass every test of them unseen.
bool runs_as_named(int32_t index);

// Whether this processor can take the paths: neither wider than its widest.
bool processor_has(const SearchPaths& paths);
