#pragma once

// Every result of these plug-ins is fixed to the last bit; fast-math rewrites sums and quotients.
#if defined(__FAST_MATH__)
#error "The classifier plug-ins must be compiled without fast-math: it changes their results."
#endif
