#pragma once

#include <cmath>

#if defined(_WIN32)
// On Windows the scores take log from the system C runtime, as the host process does; without
// this declaration MinGW links a private copy of its own log into every binary.
extern "C" __declspec(dllimport) double log(double);
#elif defined(__GLIBC__) && defined(__x86_64__)
// glibc 2.29 added a second version of log, and a plain link binds to it, so the plug-in would
// not load with an older C library. Bind the baseline version, which every x86-64 glibc has. On
// one C library both compute the same logarithm; the baseline one's NaN for a negative argument
// has its sign bit clear.
__asm__(".symver log, log@GLIBC_2.2.5");
#endif
