#pragma once

// Plug-in calls as the Linux test host makes them: the .mexa64 loaded through the stand-in libmx,
// inputs built as host arrays, outputs created by the plug-in and freed after the call.

#include <string>
#include <vector>

#include "standin_api.h"

struct HostCall {
    StandinEntry entry;
    std::vector<mxArray*> inputs;
    int nlhs;
};

// Loads DIR/PLUGIN.mexa64 (e.g. "ClassMoments"); exits when it cannot.
StandinEntry load_bench_plugin(const std::string& dir, const std::string& plugin);

mxArray* host_matrix(const double* data, size_t rows, size_t columns);

// Seconds the call took, outputs' creation included and their freeing not; exits if it fails.
double timed_host_call(const HostCall& call);
