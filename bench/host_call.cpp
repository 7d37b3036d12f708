/*
 * Loads a plug-in, wraps plain numbers as host arrays and times single calls on them. A failure at
 * any of these steps prints to stderr and ends the process, so callers get no error to check.
 */
#include "host_call.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plugin_loader.h"

StandinEntry load_bench_plugin(const std::string& dir, const std::string& plugin)
{
    std::string problem;
    const StandinEntry entry = load_plugin(dir + "/" + plugin + ".mexa64", &problem);
    if (entry == nullptr) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        std::exit(1);
    }
    return entry;
}

mxArray* host_matrix(const double* data, size_t rows, size_t columns)
{
    mxArray* array = mxStandinCreateArray(STANDIN_DOUBLE, rows, columns);
    if (array == nullptr) {
        std::fprintf(stderr, "cannot create a %zu x %zu input\n", rows, columns);
        std::exit(1);
    }
    // An empty matrix may come with null data, which memcpy must not be given even for zero bytes.
    if (rows * columns != 0)
        std::memcpy(mxGetPr(array), data, rows * columns * sizeof(double));
    return array;
}

double timed_host_call(const HostCall& call)
{
    // Eight slots, so call.nlhs must not exceed 8.
    mxArray* outputs[8] = {};
    char identifier[256];
    char message[1024];
    const auto start = std::chrono::steady_clock::now();
    const int ok = mxStandinCall(call.entry, call.nlhs, outputs, static_cast<int>(call.inputs.size()),
                                 const_cast<const mxArray**>(call.inputs.data()), identifier, sizeof identifier,
                                 message, sizeof message);
    const auto stop = std::chrono::steady_clock::now();
    if (!ok) {
        std::fprintf(stderr, "plug-in call failed: %s %s\n", identifier, message);
        std::exit(1);
    }
    // Only outputs are freed; the inputs stay with the caller, who can pass them to further calls.
    for (int k = 0; k < call.nlhs; ++k)
        mxStandinDestroyArray(outputs[k]);
    return std::chrono::duration<double>(stop - start).count();
}
