// A plug-in that does no work: an empty matrix for every output asked for, the least a host takes
// as an answer. What a call costs before a plug-in's own checks, reads and numbers.

#include "shared/gateway_frame.h"

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int, const mxArray*[])
{
    for (int k = 0; k < nlhs; ++k)
        create_output(plhs, k, 0, 0);
}
