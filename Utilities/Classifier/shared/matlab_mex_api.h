#pragma once

// The project's own declarations of the C interface that the MATLAB builds of the plug-ins call:
// the names and signatures of the MATLAB host's libmx and libmex, with 32-bit array dimensions.
// Only what the plug-ins use is declared here.

#include <stddef.h>

#if defined(__cplusplus)
extern "C" {
#endif

typedef struct mxArray_tag mxArray;

// A 4-byte enumeration, as the host's.
typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

// libmx
double* mxGetPr(const mxArray* array);
size_t mxGetM(const mxArray* array);
size_t mxGetN(const mxArray* array);
size_t mxGetNumberOfElements(const mxArray* array);
bool mxIsDouble(const mxArray* array);
bool mxIsComplex(const mxArray* array);
bool mxIsSparse(const mxArray* array);
mxArray* mxCreateDoubleMatrix_700(int rows, int columns, mxComplexity complexity);
// The number of dimensions, 2 or more (ClassNeighbors alone asks for it).
int mxGetNumberOfDimensions_700(const mxArray* array);

// libmex
void mexErrMsgTxt(const char* message);
void mexErrMsgIdAndTxt(const char* identifier, const char* format, ...);

// The plug-in's entry, called by the host.
void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

#if defined(__cplusplus)
}
#endif
