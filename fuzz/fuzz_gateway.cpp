// Fuzzes one plug-in's gateway (FUZZ_PLUGIN, linked in with its real mexFunction) through the
// stand-in host. The fuzzer's bytes decode into a call: argument counts, input kinds and shapes,
// and element values drawn mostly from the ones that break gateways (NaN, infinities, huge, zero,
// negative, fractional, indices past the end). Every call must end in outputs of the shapes that
// the plug-in table gives (and, where the reference model applies, its bits) or in an error with a message, leave
// every input bit-identical and leave no array behind.
// Anything else aborts, and the fuzzer keeps the input.
//
// With FUZZ_PRINT_CASE set in the environment, each input given is printed as a block of the case
// format instead, its outcome as the expectation: how a finding becomes a regular test case.

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "case_call.h"
#include "case_file.h"
#include "plugin_table.h"
#include "reference_model.h"
#include "standin_api.h"

namespace {

// Inputs hold few elements so that every call stays fast, yet enough for a neighbour column with
// more matches than the kernel remembers in one round; a large dimension comes with a zero one.
constexpr uint64_t kMaxElements = 288;
// Outputs beyond this are refused by the host with its out-of-memory error.
constexpr size_t kMemoryLimit = size_t{1} << 20;

// The largest dimension of a call that is compared with the reference model.
constexpr int64_t kReferenceSize = 1 << 17;

int decode_count(FuzzedDataProvider& in, int fixed, int lowest, int highest)
{
    if (in.ConsumeIntegral<uint8_t>() < 0xf0)
        return fixed;
    return in.ConsumeIntegralInRange<int>(lowest, highest);
}

uint64_t decode_dimension(FuzzedDataProvider& in)
{
    const uint8_t choice = in.ConsumeIntegral<uint8_t>();
    if (choice < 0xc0)
        return choice % 6;
    if (choice < 0xe0)
        return choice % 17;
    if (choice < 0xf0)
        return 60 + (choice % 16) * 5; // 60 .. 135: around the kernel's 64 matches a round
    // Sizes around the 32-bit limits, whose low 32 bits are negative, zero or tiny.
    const uint64_t large[] = {2147483647u, 2147483648u, 2147483649u, 4294967295u, 4294967296u, 4294967297u};
    return large[choice % 6];
}

double decode_value(FuzzedDataProvider& in)
{
    const uint8_t choice = in.ConsumeIntegral<uint8_t>();
    // -1 .. 9, with 1 (an index and a label in range) for the zero bytes of an exhausted input.
    const double small = static_cast<double>(static_cast<int>((choice + 2) % 11) - 1);
    if (choice < 0x80)
        return small;
    if (choice < 0xa0) {
        const double fractions[] = {0.25, 0.5, 0.75, -0.5, 0.9999999999999999};
        return small + fractions[choice % 5];
    }
    if (choice < 0xe0) {
        // Values that break integer conversions, and the counts where the moments change their
        // rules: 15 and 16 neighbours (the small-neighbourhood term), 64 and 65 (one round of
        // remembered matches).
        const double special[] = {NAN,          INFINITY,     -INFINITY,    -0.0,          1e308,
                                  2147483647.0, 2147483648.0, 2147483647.5, -2147483648.0, -2147483649.0,
                                  4294967296.0, 9007199254740993.0, 4.9e-324, -1e-310,     1e-4,
                                  3.0,          15.0,         15.75,        16.0,          64.0,
                                  65.0};
        return special[choice % (sizeof special / sizeof special[0])];
    }
    const uint64_t bits = in.ConsumeIntegral<uint64_t>();
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

Array decode_array(FuzzedDataProvider& in)
{
    Array a;
    const uint8_t kind = in.ConsumeIntegral<uint8_t>();
    a.kind = standin_kind_name(kind < 0xe0 ? STANDIN_DOUBLE : static_cast<StandinKind>(1 + kind % 8));
    a.rows = decode_dimension(in);
    a.columns = decode_dimension(in);
    if (a.rows != 0 && a.columns != 0 &&
        (a.rows > kMaxElements || a.columns > kMaxElements || a.rows * a.columns > kMaxElements)) {
        if (a.rows > a.columns)
            a.columns = 0;
        else
            a.rows = 0;
    }
    if (a.kind != "double")
        return a;
    // Element by element, one value throughout, or a cycle 1, 2, .., period: the last two reach
    // long neighbour columns of valid indices that a byte per element would rarely spell.
    const uint8_t fill = in.ConsumeIntegral<uint8_t>();
    const double same = fill >= 0x80 && fill < 0xc0 ? decode_value(in) : 0.0;
    const uint64_t period = 1 + fill % 9;
    for (uint64_t e = 0; e < a.rows * a.columns; ++e)
        a.values.push_back(fill < 0x80 ? decode_value(in) : fill < 0xc0 ? same : static_cast<double>(1 + e % period));
    return a;
}

Case decode_case(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    Case c;
    c.plugin = FUZZ_PLUGIN;
    const PluginRow& row = plugin_row(c.plugin);
    c.nlhs = decode_count(in, row.num_outputs, -1, 6);
    // A plug-in with optional inputs is called with each of its valid input counts.
    const int fixed_inputs = row.required_inputs < row.num_inputs
                                 ? in.ConsumeIntegralInRange<int>(row.required_inputs, row.num_inputs)
                                 : row.num_inputs;
    const int nrhs = decode_count(in, fixed_inputs, 0, 9);
    for (int k = 0; k < nrhs; ++k)
        c.inputs.push_back(decode_array(in));
    return c;
}

// A case block's name and inputs; the expectations and its end follow once the call is done, so
// that a call that crashes still leaves its inputs printed.
void print_case_inputs(std::FILE* out, const Case& c)
{
    uint64_t hash = 1469598103934665603ull;
    const auto mix = [&](uint64_t v) { hash = (hash ^ v) * 1099511628211ull; };
    mix(static_cast<uint64_t>(c.nlhs));
    for (const Array& a : c.inputs) {
        mix(a.rows);
        mix(a.columns);
        for (char ch : a.kind)
            mix(static_cast<uint64_t>(ch));
        for (double v : a.values) {
            uint64_t bits = 0;
            std::memcpy(&bits, &v, sizeof bits);
            mix(bits);
        }
    }
    std::fprintf(out, "case fuzz_%s_%016llx %s %d\n", c.plugin.c_str(), static_cast<unsigned long long>(hash),
                 c.plugin.c_str(), c.nlhs);
    for (const Array& a : c.inputs)
        write_array(out, "in " + a.kind, a);
    std::fflush(out);
}

void print_case_expectations(std::FILE* out, const Outcome& o)
{
    write_outcome(out, "expect ", o);
    std::fprintf(out, "end\n");
    std::fflush(out);
}

[[noreturn]] void fault(const Case& c, const Outcome& o, const std::string& what)
{
    std::fprintf(stderr, "FAULT: %s\n", what.c_str());
    print_case_inputs(stderr, c);
    print_case_expectations(stderr, o);
    std::abort();
}

bool input_unchanged(const mxArray* array, const Array& given)
{
    if (mxGetM(array) != given.rows || mxGetN(array) != given.columns)
        return false;
    const size_t bytes = mxStandinDataBytes(array);
    const unsigned char* data = reinterpret_cast<const unsigned char*>(mxGetPr(array));
    if (given.kind == "double")
        return bytes == 0 || std::memcmp(data, given.values.data(), bytes) == 0;
    // Other kinds are built zero-filled.
    for (size_t b = 0; b < bytes; ++b)
        if (data[b] != 0)
            return false;
    return true;
}

// Bit for bit, except that any NaN matches any NaN: where two NaNs with different payloads meet in
// an addition, which one comes out depends on the order in which the compiler puts the operands,
// and the reference model is compiled apart from the plug-in.
bool same_bits_but_nan_payloads(const Array& a, const Array& b)
{
    if (a.rows != b.rows || a.columns != b.columns || a.values.size() != b.values.size())
        return false;
    for (size_t e = 0; e < a.values.size(); ++e)
        if (hex_bits(a.values[e]) != hex_bits(b.values[e]) && !(std::isnan(a.values[e]) && std::isnan(b.values[e])))
            return false;
    return true;
}

void check_call(const Case& c, const std::vector<mxArray*>& inputs, const Outcome& o, long long live_before)
{
    if (mxStandinLiveArrays() != live_before)
        fault(c, o, "the call left " + std::to_string(mxStandinLiveArrays() - live_before) + " arrays behind");
    for (size_t k = 0; k < inputs.size(); ++k)
        if (!input_unchanged(inputs[k], c.inputs[k]))
            fault(c, o, "input " + std::to_string(k + 1) + " changed");
    if (o.failed) {
        if (o.message.empty())
            fault(c, o, "an error without a message");
        // Only the argument-count checks raise errors without an identifier, before anything else.
        if (o.identifier.empty() && (o.reads != 0 || o.created != 0))
            fault(c, o, "a count check after touching the host");
        const std::string prefix = c.plugin + ":";
        if (!o.identifier.empty() && o.identifier.compare(0, prefix.size(), prefix) != 0 &&
            o.identifier != "MATLAB:nomem")
            fault(c, o, "an error identifier of no known kind");
        return;
    }
    const PluginRow& row = plugin_row(c.plugin);
    if (!takes_arguments(row, c.nlhs, static_cast<int>(c.inputs.size())))
        fault(c, o, "succeeded with the wrong argument counts");
    for (const Array& a : c.inputs)
        if (a.kind != "double")
            fault(c, o, "succeeded on a " + a.kind + " input");
    OutputShapes shapes = row.output_shapes(c.inputs);
    shapes.resize(static_cast<size_t>(c.nlhs));
    if (o.outputs.size() != shapes.size() || o.created != static_cast<long long>(shapes.size()))
        fault(c, o, "outputs created other than once each");
    for (size_t k = 0; k < shapes.size(); ++k)
        if (static_cast<int64_t>(o.outputs[k].rows) != shapes[k].first ||
            static_cast<int64_t>(o.outputs[k].columns) != shapes[k].second)
            fault(c, o, "output " + std::to_string(k + 1) + " has a shape other than the plug-in table's");
    // The model loops over every query and column, even where there are no rows: only for modest sizes.
    for (const auto& shape : shapes)
        if (shape.second > kReferenceSize)
            return;
    for (const Array& a : c.inputs)
        if (a.rows > kReferenceSize || a.columns > kReferenceSize)
            return;
    Outcome reference;
    if (reference_outcome(c, &reference))
        for (size_t k = 0; k < shapes.size(); ++k)
            if (!same_bits_but_nan_payloads(o.outputs[k], reference.outputs[k]))
                fault(c, o, "output " + std::to_string(k + 1) + " differs from the reference model");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    plugin_row(FUZZ_PLUGIN); // ends the fuzzer at once for a plug-in the table does not hold
    mxStandinSetMemoryLimit(kMemoryLimit);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Case c = decode_case(data, size);
    std::vector<mxArray*> inputs;
    std::string problem;
    if (!build_inputs(c, &inputs, &problem)) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        std::abort();
    }
    // libFuzzer may run a given input more than once; one block is enough.
    static bool printed = false;
    const bool print = std::getenv("FUZZ_PRINT_CASE") != nullptr && !printed;
    printed = printed || print;
    if (print)
        print_case_inputs(stdout, c);
    const long long live_before = mxStandinLiveArrays();
    const Outcome o = call_entry(mexFunction, c.nlhs, inputs);
    if (print)
        print_case_expectations(stdout, o);
    check_call(c, inputs, o, live_before);
    destroy_arrays(inputs);
    return 0;
}
