#pragma once

#include <cmath>

#if defined(_WIN32)
// On Windows the scores take log from the system C runtime, as the host process does; without
// this declaration MinGW links a private copy of its own log into every binary.
extern "C" __declspec(dllimport) double log(double);
#endif
