#pragma once

// The estimate kernels of this processor, read independently of the search's dispatch (its own
// check ties the two together), for the tests that run every one of them.

#include <vector>

#include "core/distance_estimates.h"

// The estimate kernel of a path in a precision (float32 on AVX2 alone).
struct EstimateKernel {
    EstimateLanes lanes;
    EstimatePrecision precision;
};

// The vector paths of the estimates: AVX2 with FMA, AVX-512F.
std::vector<EstimateLanes> estimate_paths_here();

// Each of those paths' kernels: double, and float32 where the path has it.
std::vector<EstimateKernel> estimate_kernels_here();
