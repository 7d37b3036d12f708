// A plug-in that does no work: an empty matrix for every output asked for, the least a host takes
// as an answer. What a call costs before a plug-in's own checks, reads and numbers.

#include "shared/gateway_frame.h"

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int, const mxArray*[])
{
    // Empty outputs name nothing, so the signature carries no names.
    const PluginSignature plugin{"empty_mex", 0, 0, nullptr, nullptr};
    for (int k = 0; k < nlhs; ++k)
        create_output(plugin, plhs, k, 0, 0);
}
