// Stand-in for the MATLAB host's libmex: its error calls, which end the plug-in call and never
// return.

#include <cstdarg>
#include <cstdio>

#include "standin_api.h"

extern "C" {

void mexErrMsgTxt(const char* message)
{
    mxStandinRaise("", message);
}

void mexErrMsgIdAndTxt(const char* identifier, const char* format, ...)
{
    char message[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    mxStandinRaise(identifier, message);
}

} // extern "C"
