#pragma once

// The one place that decides which host's MEX declarations a plug-in is compiled against.
#if defined(CLASSIFIER_HOST_OCTAVE)
#include <mex.h>
#else
#include "matlab_mex_api.h"
#endif
