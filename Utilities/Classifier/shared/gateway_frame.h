#pragma once

#include <cstdint>

#include "host_api.h"

// What a plug-in tells the frame about itself: its name (the prefix of its error identifiers) and
// its argument slots, of which the last optional_inputs inputs may be left out.
struct PluginSignature {
    const char* name;
    int32_t num_outputs;
    int32_t num_inputs;
    const char* const* output_names;
    const char* const* input_names;
    int32_t optional_inputs = 0;
};

// Ends the call with the first failing argument-count check; nothing is read before it.
void check_argument_counts(const PluginSignature& plugin, int nlhs, int nrhs);

// The same for a plug-in whose outputs after the first `required_outputs` may be left out.
void check_argument_counts_from(const PluginSignature& plugin, int required_outputs, int nlhs, int nrhs);

// Ends the call unless every input given (nrhs, after the count checks) is a real, full double
// array, so that no data is read as doubles that holds anything else.
void check_real_double_inputs(const PluginSignature& plugin, int nrhs, const mxArray* const* prhs);

const double* input_data(const mxArray* input);

// Row and column counts as 32-bit signed sizes; 2^31 or more ends the call.
int32_t input_rows(const PluginSignature& plugin, const mxArray* const* prhs, int slot);
int32_t input_columns(const PluginSignature& plugin, const mxArray* const* prhs, int slot);

// Element count, which no 32-bit size limits.
int64_t input_elements(const mxArray* input);

// The count in the first element, truncated toward zero. An empty or NaN count ends the call;
// infinities and values beyond the 32-bit range give the smallest 32-bit integer, as the
// processor's own conversion does.
int32_t decode_count(const PluginSignature& plugin, const mxArray* const* prhs, int slot);

// Ends the call unless the count that decode_count gave for this slot lies in minimum ..
// 2147483647. The message names the value given and the bound it breaks; `what` names what the
// count counts ("the number of classes"). A value with no 32-bit count (an infinity, 2^31 or more)
// is named as too large, not as the -2^31 it decodes to.
void require_count_within(const PluginSignature& plugin, const mxArray* const* prhs, int slot, int32_t minimum,
                          const char* what);

// Product of two output dimensions; one beyond the 32-bit range ends the call before anything is
// created.
int32_t output_dimension_product(const PluginSignature& plugin, int out_slot, int64_t a, int64_t b);

// Ends the call unless the input holds at least `needed` elements.
void require_elements(const PluginSignature& plugin, const mxArray* const* prhs, int slot, int64_t needed,
                      const char* what);

// Creates a zero-filled real output in its slot and returns its data address. Where the host would
// report an output it cannot allocate without an identifier (Octave), the call ends with
// <plug-in>:outOfMemory instead, the size asked of the C library first.
double* create_output(const PluginSignature& plugin, mxArray** plhs, int slot, int32_t rows, int32_t columns);

// The one error helper: identifier "<plug-in>:<mnemonic>" and a printf-style message, formatted
// here so that every host shows the same text.
[[noreturn]] void raise_error(const PluginSignature& plugin, const char* mnemonic, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// A double as users write it: NaN, Inf and -Inf spelled the host's way, other values exactly.
struct FormattedValue {
    char text[32];
};
FormattedValue format_value(double value);
