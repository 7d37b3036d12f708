// Stand-in for the MATLAB host's libmx: just enough of its arrays for the plug-ins and the test
// host. Arrays own one allocation of exactly their data's size.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "standin_api.h"

// Keeps host arrays on the heap and runs a plug-in's entry so that a raised error comes back as a
// status. mxStandinCall resets the thread's call state and runs the entry; arrays made meanwhile
// by mxCreateDoubleMatrix_700 are chained through created_before. mxStandinRaise throws a
// StandinError, which mxStandinCall catches before it frees that chain. The accessors count their
// reads in the same per-thread state, while the live count and memory limit are shared by the
// whole process. Arrays made directly with mxStandinCreateArray are never chained, so a failed
// call leaves them alone.
struct mxArray_tag {
    StandinKind kind;
    size_t rows;
    size_t columns;
    void* data;
    mxArray_tag* created_before; // the current call's creations, newest first
};

namespace {

struct StandinError {
    std::string identifier;
    std::string message;
};

struct CallState {
    StandinActivity activity;
    mxArray_tag* created; // arrays created during the call
    bool in_call;
};

// Per thread, so calls on different threads keep separate counts and chains; reads from a thread
// that the plug-in starts land in that thread's own copy.
thread_local CallState current_call = {{0, 0}, nullptr, false};
std::atomic<long long> live_arrays{0};
// Checked only by mxCreateDoubleMatrix_700, so inputs built with mxStandinCreateArray are not
// limited.
std::atomic<size_t> memory_limit{SIZE_MAX};

size_t element_size(StandinKind kind)
{
    switch (kind) {
    case STANDIN_DOUBLE:
        return sizeof(double);
    case STANDIN_COMPLEX:
        return 2 * sizeof(double);
    case STANDIN_SINGLE:
    case STANDIN_INT32:
        return 4;
    case STANDIN_LOGICAL:
        return 1;
    case STANDIN_CHAR:
        return 2;
    case STANDIN_SPARSE:
    case STANDIN_CELL:
    case STANDIN_STRUCT:
        return sizeof(void*);
    }
    return 0;
}

// Data bytes of an array. A sparse array holds a single nonzero, so reading it as a full matrix
// runs past its allocation.
bool data_bytes(StandinKind kind, size_t rows, size_t columns, size_t* bytes)
{
    size_t elements = 0;
    // A wrapped product would pass as a small size: with 64-bit sizes, 2^32 by 2^32 elements would
    // come out as 0.
    if (__builtin_mul_overflow(rows, columns, &elements))
        return false;
    if (kind == STANDIN_SPARSE)
        elements = elements == 0 ? 0 : 1;
    // The element count can fit while the bytes do not: 2^60 complex elements of 16 bytes need
    // 2^64.
    return !__builtin_mul_overflow(elements, element_size(kind), bytes);
}

void count_read()
{
    ++current_call.activity.reads;
}

} // namespace

extern "C" {

mxArray* mxStandinCreateArray(StandinKind kind, size_t rows, size_t columns)
{
    size_t bytes = 0;
    if (!data_bytes(kind, rows, columns, &bytes))
        return nullptr;
    // An empty array keeps null data, so null signals a failed allocation only when bytes is not
    // 0. The zero fill makes every new double 0.0.
    void* data = bytes == 0 ? nullptr : std::calloc(bytes, 1);
    if (bytes != 0 && data == nullptr)
        return nullptr;
    mxArray_tag* array = new (std::nothrow) mxArray_tag{kind, rows, columns, data, nullptr};
    if (array == nullptr) {
        std::free(data);
        return nullptr;
    }
    ++live_arrays;
    return array;
}

size_t mxStandinDataBytes(const mxArray* array)
{
    size_t bytes = 0;
    // The result can be ignored, since creation already did the same computation on these
    // dimensions.
    data_bytes(array->kind, array->rows, array->columns, &bytes);
    return bytes;
}

void mxStandinSetMemoryLimit(size_t bytes)
{
    memory_limit.store(bytes);
}

void mxStandinDestroyArray(mxArray* array)
{
    if (array == nullptr)
        return;
    std::free(array->data);
    delete array;
    --live_arrays;
}

StandinActivity mxStandinActivity(void)
{
    // The counts last until this thread's next mxStandinCall, and accessor calls made by the test
    // after a call add to them.
    return current_call.activity;
}

long long mxStandinLiveArrays(void)
{
    return live_arrays.load();
}

void mxStandinRaise(const char* identifier, const char* message)
{
    // Both texts are copied into the exception, so the message may sit in a stack buffer of the
    // raising function.
    throw StandinError{identifier, message};
}

int mxStandinCall(StandinEntry entry, int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], char* identifier,
                  size_t identifier_size, char* message, size_t message_size)
{
    current_call = CallState{{0, 0}, nullptr, true};
    // An output that the plug-in never sets therefore reads as null.
    for (int k = 0; k < nlhs; ++k)
        plhs[k] = nullptr;
    int succeeded = 1;
    try {
        entry(nlhs, plhs, nrhs, prhs);
    } catch (const StandinError& error) {
        std::snprintf(identifier, identifier_size, "%s", error.identifier.c_str());
        std::snprintf(message, message_size, "%s", error.message.c_str());
        succeeded = 0;
    }
    if (!succeeded) {
        // The real host frees what a failed call created; the slots then hold nothing.
        for (mxArray_tag* array = current_call.created; array != nullptr;) {
            // The link is read first because destroying the array frees it.
            mxArray_tag* older = array->created_before;
            mxStandinDestroyArray(array);
            array = older;
        }
        for (int k = 0; k < nlhs; ++k)
            plhs[k] = nullptr;
    }
    // After a success the chain is dropped without freeing, which leaves the outputs to the
    // caller.
    current_call.created = nullptr;
    current_call.in_call = false;
    return succeeded;
}

double* mxGetPr(const mxArray* array)
{
    count_read();
    return static_cast<double*>(array->data);
}

size_t mxGetM(const mxArray* array)
{
    count_read();
    return array->rows;
}

size_t mxGetN(const mxArray* array)
{
    count_read();
    return array->columns;
}

size_t mxGetNumberOfElements(const mxArray* array)
{
    count_read();
    return array->rows * array->columns;
}

// The stand-in's arrays are matrices.
int mxGetNumberOfDimensions_700(const mxArray* array)
{
    (void)array;
    count_read();
    return 2;
}

bool mxIsDouble(const mxArray* array)
{
    count_read();
    // Sparse and complex arrays pass here too, so only mxIsSparse and mxIsComplex together with
    // this single out full real data.
    return array->kind == STANDIN_DOUBLE || array->kind == STANDIN_COMPLEX || array->kind == STANDIN_SPARSE;
}

bool mxIsComplex(const mxArray* array)
{
    count_read();
    return array->kind == STANDIN_COMPLEX;
}

bool mxIsSparse(const mxArray* array)
{
    count_read();
    return array->kind == STANDIN_SPARSE;
}

mxArray* mxCreateDoubleMatrix_700(int rows, int columns, mxComplexity complexity)
{
    // Must precede the casts to size_t, where -1 becomes the largest value and -1 by 0 would pass
    // as an empty array.
    if (rows < 0 || columns < 0)
        mxStandinRaise("MATLAB:standin:negativeDimension", "Requested array dimensions must not be negative.");
    const StandinKind kind = complexity == mxREAL ? STANDIN_DOUBLE : STANDIN_COMPLEX;
    size_t bytes = 0;
    const bool fits = data_bytes(kind, static_cast<size_t>(rows), static_cast<size_t>(columns), &bytes) &&
                      bytes <= memory_limit.load();
    mxArray_tag* array = fits ? mxStandinCreateArray(kind, static_cast<size_t>(rows), static_cast<size_t>(columns))
                              : nullptr;
    if (array == nullptr)
        mxStandinRaise("MATLAB:nomem", "Out of memory.");
    ++current_call.activity.created;
    // Outside a call nothing would walk the chain, so such an array is counted but belongs to its
    // creator alone.
    if (current_call.in_call) {
        array->created_before = current_call.created;
        current_call.created = array;
    }
    return array;
}

} // extern "C"
