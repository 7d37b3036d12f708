/*
 * Asks the processor itself which paths it can run, then expands these into kernels; both lists
 * are empty if it has neither.
 */
#include "estimate_kernels_here.h"

std::vector<EstimateLanes> estimate_paths_here()
{
    // The checks below read data this fills, which matters if called before static constructors
    // run.
    __builtin_cpu_init();
    std::vector<EstimateLanes> paths;
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        paths.push_back(EstimateLanes::Four);
    if (__builtin_cpu_supports("avx512f"))
        paths.push_back(EstimateLanes::Eight);
    return paths;
}

std::vector<EstimateKernel> estimate_kernels_here()
{
    std::vector<EstimateKernel> kernels;
    for (EstimateLanes lanes : estimate_paths_here()) {
        kernels.push_back({lanes, EstimatePrecision::Double});
        // With both paths the list is Four Double, Four Single, Eight Double.
        if (lanes == EstimateLanes::Four)
            kernels.push_back({lanes, EstimatePrecision::Single});
    }
    return kernels;
}
