#include "case_call.h"

#include <cstring>

// The kind is the index, so the names must keep the order of StandinKind. kind_of searches the
// same table, which keeps both directions in step.
const char* standin_kind_name(StandinKind kind)
{
    const char* const names[] = {"double", "complex", "sparse", "single", "int32",
                                 "logical", "char", "cell", "struct"};
    return names[kind];
}

namespace {

StandinKind kind_of(const std::string& name, bool* known)
{
    *known = true;
    for (int k = STANDIN_DOUBLE; k <= STANDIN_STRUCT; ++k)
        if (name == standin_kind_name(static_cast<StandinKind>(k)))
            return static_cast<StandinKind>(k);
    *known = false;
    // Only a placeholder; the caller must look at known first.
    return STANDIN_DOUBLE;
}

} // namespace

bool build_inputs(const Case& c, std::vector<mxArray*>* inputs, std::string* problem)
{
    inputs->clear();
    for (const Array& a : c.inputs) {
        bool known = false;
        const StandinKind kind = kind_of(a.kind, &known);
        mxArray* array = known ? mxStandinCreateArray(kind, a.rows, a.columns) : nullptr;
        if (array == nullptr) {
            *problem = "cannot build a " + a.kind + " input";
            destroy_arrays(*inputs);
            inputs->clear();
            return false;
        }
        // Other kinds keep their zeroed data. The values must not outnumber the array's elements;
        // parse_array makes sure of that for double arrays.
        if (kind == STANDIN_DOUBLE && !a.values.empty())
            std::memcpy(mxGetPr(array), a.values.data(), a.values.size() * sizeof(double));
        inputs->push_back(array);
    }
    return true;
}

void destroy_arrays(const std::vector<mxArray*>& arrays)
{
    for (mxArray* array : arrays)
        mxStandinDestroyArray(array);
}

Outcome call_entry(StandinEntry entry, int nlhs, const std::vector<mxArray*>& inputs)
{
    Outcome outcome;
    // The host always offers one output slot, even when none is requested, and no more than that.
    std::vector<mxArray*> outputs(static_cast<size_t>(nlhs > 1 ? nlhs : 1), nullptr);
    // Exactly nrhs input handles, so that a read past them is a read past an allocation.
    std::vector<const mxArray*> prhs(inputs.begin(), inputs.end());
    char identifier[256];
    char message[1024];
    const int ok = mxStandinCall(entry, nlhs, outputs.data(), static_cast<int>(inputs.size()), prhs.data(),
                                 identifier, sizeof identifier, message, sizeof message);
    // Taken before the outputs are read, because the mxGet calls below add to the same counter and
    // would be charged to the plug-in.
    const StandinActivity activity = mxStandinActivity();
    outcome.has_activity = true;
    outcome.reads = activity.reads;
    outcome.created = activity.created;
    outcome.failed = !ok;
    if (!ok) {
        outcome.identifier = identifier;
        outcome.message = message;
    }
    for (int k = 0; ok && k < nlhs; ++k) {
        Array out;
        out.rows = mxGetM(outputs[k]);
        out.columns = mxGetN(outputs[k]);
        const double* data = mxGetPr(outputs[k]);
        // An empty output has null data, and the range from null to null plus 0 copies nothing.
        out.values.assign(data, data + out.rows * out.columns);
        outcome.outputs.push_back(out);
        mxStandinDestroyArray(outputs[k]);
    }
    return outcome;
}

bool call_case(StandinEntry entry, const Case& c, Outcome* outcome, std::string* problem)
{
    std::vector<mxArray*> inputs;
    if (!build_inputs(c, &inputs, problem))
        return false;
    *outcome = call_entry(entry, c.nlhs, inputs);
    destroy_arrays(inputs);
    return true;
}
