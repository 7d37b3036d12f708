#pragma once

// What the stand-in libmx offers a test host beyond the plug-ins' interface: arrays of
// every kind a user can pass, and a guarded call of a plug-in's entry. Test code only.

#include <stddef.h>
#include <stdint.h>

#include "matlab_mex_api.h"

#if defined(__cplusplus)
extern "C" {
#endif

// The kinds of array the test host builds. Only real doubles carry data the plug-ins may read.
typedef enum {
    STANDIN_DOUBLE,
    STANDIN_COMPLEX,
    STANDIN_SPARSE,
    STANDIN_SINGLE,
    STANDIN_INT32,
    STANDIN_LOGICAL,
    STANDIN_CHAR,
    STANDIN_CELL,
    STANDIN_STRUCT
} StandinKind;

// Every array has its data in an allocation of exactly its own size, so a stray access is seen by
// the sanitizers. Returns NULL when the data cannot be allocated.
mxArray* mxStandinCreateArray(StandinKind kind, size_t rows, size_t columns);
void mxStandinDestroyArray(mxArray* array);

// Bytes in an array's data allocation, so that a test can snapshot every input whatever its kind.
size_t mxStandinDataBytes(const mxArray* array);

// The largest output, in data bytes, that the host will create; a larger one ends the call with
// the host's out-of-memory error, as a host with that much free memory would. No limit by default.
void mxStandinSetMemoryLimit(size_t bytes);

// What the current thread's latest plug-in call did with the host.
typedef struct {
    long long reads;   // mxGet* and mxIs* calls
    long long created; // arrays created
} StandinActivity;
StandinActivity mxStandinActivity(void);

// Arrays alive in the whole process, to show that failed calls leave nothing behind.
long long mxStandinLiveArrays(void);

// Ends the current plug-in call with an error; what the stand-in libmex's error calls use.
void mxStandinRaise(const char* identifier, const char* message);

typedef void (*StandinEntry)(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

// Calls a plug-in's entry. Returns 1 on success, with the outputs in plhs. Returns 0 when the
// plug-in raised an error: the identifier ("" for none) and message are copied out, and every array
// that the call created has been freed and its slot cleared, as the real host does.
int mxStandinCall(StandinEntry entry, int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[],
                                   char* identifier, size_t identifier_size, char* message, size_t message_size);

#if defined(__cplusplus)
}
#endif
