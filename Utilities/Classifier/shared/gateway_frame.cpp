/*
 * Turns the arguments of a MEX call into checked 32-bit sizes, counts and output arrays, and ends
 * the call with an error when one doesn't fit. The checks build on each other: argument counts
 * come first because they bound the slots, then the type check because the later reads take the
 * data as doubles, then sizes and counts. Those later checks report through raise_error, which
 * puts the plug-in's name in the identifier and doesn't return, so code after a failed test relies
 * on the test having held.
 */
#include "gateway_frame.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Unsigned and 64 bits wide, so host sizes compare against it without narrowing; the signed test
// in output_dimension_product has to cast it before negating.
constexpr uint64_t kMaxSize = 2147483647u;

// NaN and the infinities have no integer value; the processor's conversion gives -2^31 for them
// and for everything outside the 32-bit range, and so does this, without undefined behaviour.
int32_t truncate_like_processor(double value)
{
    // Both bounds are exclusive and exact as doubles, so fractions just past the integer range
    // still truncate into it: 2147483647.9 gives 2147483647 and -2147483648.9 gives -2147483648.
    // NaN fails both comparisons.
    if (value > -2147483649.0 && value < 2147483648.0)
        return static_cast<int32_t>(value);
    return INT32_MIN;
}

int32_t checked_size(const PluginSignature& plugin, int slot, uint64_t size, const char* what)
{
    if (size > kMaxSize)
        raise_error(plugin, "tooLarge", "Input %d (%s) has %llu %s; at most 2147483647 are supported.", slot + 1,
                    plugin.input_names[slot], static_cast<unsigned long long>(size), what);
    return static_cast<int32_t>(size);
}

} // namespace

void check_argument_counts(const PluginSignature& plugin, int nlhs, int nrhs)
{
    // Passing the full output count as the required one leaves no output optional: nlhs must equal
    // num_outputs.
    check_argument_counts_from(plugin, plugin.num_outputs, nlhs, nrhs);
}

void check_argument_counts_from(const PluginSignature& plugin, int required_outputs, int nlhs, int nrhs)
{
    if (nlhs < required_outputs)
        mexErrMsgTxt("Too few output arguments.");
    if (nlhs > plugin.num_outputs)
        mexErrMsgTxt("Too many output arguments.");
    // With num_inputs 5 and optional_inputs 2, calls with 3, 4 or 5 inputs pass.
    if (nrhs < plugin.num_inputs - plugin.optional_inputs)
        mexErrMsgTxt("Too few input arguments.");
    if (nrhs > plugin.num_inputs)
        mexErrMsgTxt("Too many input arguments.");
}

void check_real_double_inputs(const PluginSignature& plugin, int nrhs, const mxArray* const* prhs)
{
    // Indexing input_names by slot relies on the count check having limited nrhs to num_inputs.
    for (int slot = 0; slot < nrhs; ++slot) {
        const mxArray* input = prhs[slot];
        if (!mxIsDouble(input) || mxIsComplex(input) || mxIsSparse(input))
            raise_error(plugin, "badType", "Input %d (%s) must be a real, non-sparse double array.", slot + 1,
                        plugin.input_names[slot]);
    }
}

const double* input_data(const mxArray* input)
{
    return mxGetPr(input);
}

int32_t input_rows(const PluginSignature& plugin, const mxArray* const* prhs, int slot)
{
    return checked_size(plugin, slot, mxGetM(prhs[slot]), "rows");
}

int32_t input_columns(const PluginSignature& plugin, const mxArray* const* prhs, int slot)
{
    // For an array of more than two dimensions mxGetN multiplies all those after the first, so a
    // 3x4x5 input counts as 20 columns.
    return checked_size(plugin, slot, mxGetN(prhs[slot]), "columns");
}

int64_t input_elements(const mxArray* input)
{
    return static_cast<int64_t>(mxGetNumberOfElements(input));
}

int32_t decode_count(const PluginSignature& plugin, const mxArray* const* prhs, int slot)
{
    const mxArray* input = prhs[slot];
    // Must precede the read of element 0, which an empty array doesn't have.
    if (mxGetNumberOfElements(input) == 0)
        raise_error(plugin, "badCount", "Input %d (%s) is empty; it must hold a count.", slot + 1,
                    plugin.input_names[slot]);
    const double value = mxGetPr(input)[0];
    // Only NaN differs from itself. Without this test it would decode to -2^31 like an infinity.
    if (value != value)
        raise_error(plugin, "badCount", "Input %d (%s) is NaN; it must hold a count.", slot + 1,
                    plugin.input_names[slot]);
    return truncate_like_processor(value);
}

void require_count_within(const PluginSignature& plugin, const mxArray* const* prhs, int slot, int32_t minimum,
                          const char* what)
{
    // Reads the first element with no test for an empty input, so decode_count has to have
    // accepted this slot before.
    const double value = mxGetPr(prhs[slot])[0];
    const char* const name = plugin.input_names[slot];
    const FormattedValue given = format_value(value);
    // Written as a negation so that NaN is caught along with +Inf and 2^31 or more.
    if (!(value < 2147483648.0))
        raise_error(plugin, "badCount", "Input %d (%s) is %s; %s must be at most 2147483647.", slot + 1, name,
                    given.text, what);
    // The truncated count is compared, not the value: -0.5 passes a minimum of 0, while 0.9 fails
    // a minimum of 1 and is shown as 0.9.
    if (truncate_like_processor(value) >= minimum)
        return;
    if (minimum == 0)
        raise_error(plugin, "badCount", "Input %d (%s) is %s; %s must not be negative.", slot + 1, name, given.text,
                    what);
    raise_error(plugin, "badCount", "Input %d (%s) is %s; %s must be at least %d.", slot + 1, name, given.text, what,
                minimum);
}

int32_t output_dimension_product(const PluginSignature& plugin, int out_slot, int64_t a, int64_t b)
{
    // Two factors within the 32-bit range can't overflow here, as their product is at most 2^62 in
    // magnitude.
    const int64_t product = a * b;
    // 50000 * 50000 = 2500000000 is refused. A negative product down to -2147483647 is returned as
    // it is.
    if (product > static_cast<int64_t>(kMaxSize) || product < -static_cast<int64_t>(kMaxSize))
        raise_error(plugin, "tooLarge", "Output %d (%s) would have %lld columns; at most 2147483647 are supported.",
                    out_slot + 1, plugin.output_names[out_slot], static_cast<long long>(product));
    return static_cast<int32_t>(product);
}

void require_elements(const PluginSignature& plugin, const mxArray* const* prhs, int slot, int64_t needed,
                      const char* what)
{
    const int64_t held = input_elements(prhs[slot]);
    if (held < needed)
        raise_error(plugin, "badSize", "Input %d (%s) has %lld element%s; it must hold at least %lld (%s).", slot + 1,
                    plugin.input_names[slot], static_cast<long long>(held), held == 1 ? "" : "s",
                    static_cast<long long>(needed), what);
}

double* create_output(const PluginSignature& plugin, mxArray** plhs, int slot, int32_t rows, int32_t columns)
{
#if defined(CLASSIFIER_HOST_OCTAVE)
    // Octave's own failure carries no identifier. Its allocator is the C library's, so the same
    // size asked of it first tells whether the output can be had (MATLAB raises MATLAB:nomem).
    if (rows > 0 && columns > 0) {
        const uint64_t elements = static_cast<uint64_t>(rows) * static_cast<uint64_t>(columns);
        // The division tests for overflow before the byte count is formed; a wrapped count could
        // make a small probe succeed for a huge output.
        void* probe = elements > SIZE_MAX / sizeof(double) ? nullptr : std::malloc(elements * sizeof(double));
        if (probe == nullptr)
            raise_error(plugin, "outOfMemory", "Output %d (%s) needs %llu bytes, which are not available.", slot + 1,
                        plugin.output_names[slot], static_cast<unsigned long long>(elements * sizeof(double)));
        // Released before the host allocates, so that the probe doesn't compete with the real
        // output for memory.
        std::free(probe);
    }
    mxArray* output = mxCreateDoubleMatrix(static_cast<mwSize>(rows), static_cast<mwSize>(columns), mxREAL);
#else
    (void)plugin;
    mxArray* output = mxCreateDoubleMatrix_700(rows, columns, mxREAL);
#endif
    plhs[slot] = output;
    return mxGetPr(output);
}

void raise_error(const PluginSignature& plugin, const char* mnemonic, const char* format, ...)
{
    char identifier[96];
    char message[512];
    std::snprintf(identifier, sizeof identifier, "%s:%s", plugin.name, mnemonic);
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    // The finished text goes through "%s", so a percent sign in it isn't read as a conversion.
    mexErrMsgIdAndTxt(identifier, "%s", message);
    // The host's error call never comes back; should a host break that promise, stop rather than
    // run on with unchecked inputs.
    std::abort();
}

FormattedValue format_value(double value)
{
    FormattedValue formatted{};
    if (value != value)
        std::snprintf(formatted.text, sizeof formatted.text, "NaN");
    else if (value > 1.7976931348623157e308)
        std::snprintf(formatted.text, sizeof formatted.text, "Inf");
    else if (value < -1.7976931348623157e308)
        std::snprintf(formatted.text, sizeof formatted.text, "-Inf");
    else {
        // The shortest of the usual precisions that still reads back as the same double.
        std::snprintf(formatted.text, sizeof formatted.text, "%.15g", value);
        // 0.1 survives at 15 digits; 0.1 + 0.2 prints as 0.3 there, reads back as another double
        // and so becomes 0.30000000000000004.
        if (std::strtod(formatted.text, nullptr) != value)
            std::snprintf(formatted.text, sizeof formatted.text, "%.17g", value);
    }
    // The text lives inside the returned struct, so a caller must keep that struct while it uses
    // the pointer, as require_count_within does.
    return formatted;
}
