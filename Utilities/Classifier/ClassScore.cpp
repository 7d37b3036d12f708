// ClassScore: diagonal Gaussian class scores of queries against ClassMoments' tables.

#include "core/class_scores.h"
#include "shared/gateway_frame.h"

namespace {
// Checks that the tables of means and variances match the queries in size, then has class_scores
// fill a matrix with one row per query and one column per class. The tables are checked by element
// count alone, so their shape is free.
enum Input { IN_X, IN_LOCMEANS, IN_LOCVARS, IN_PRIORS, IN_NUM_CLASSES_D, NUM_INPUTS };
enum Output { OUT_EXPSCORE, NUM_OUTPUTS };

// numfea*numtest*Num_Classes, or INT64_MAX when it would not fit: no array holds that many.
int64_t table_elements(int32_t numfea, int32_t numtest, int32_t Num_Classes)
{
    // Widened before multiplying: two 32-bit factors always fit in 64 bits, while a third may not.
    const int64_t per_class = static_cast<int64_t>(numfea) * numtest;
    // Dividing the limit tests the product without overflowing, and the zero test keeps the
    // division defined. With both sizes near 2^31, per_class is near 2^62, so 3 classes exceed the
    // limit and INT64_MAX is returned.
    if (Num_Classes != 0 && per_class > INT64_MAX / Num_Classes)
        return INT64_MAX;
    return per_class * Num_Classes;
}
} // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    const char* const input_names[NUM_INPUTS] = {"X", "locmeans", "locvars", "priors", "Num_Classes_d"};
    const char* const output_names[NUM_OUTPUTS] = {"expscore"};
    const PluginSignature plugin{"ClassScore", NUM_OUTPUTS, NUM_INPUTS, output_names, input_names};

    check_argument_counts(plugin, nlhs, nrhs);
    check_real_double_inputs(plugin, nrhs, prhs);

    const double* X = input_data(prhs[IN_X]);
    const int32_t numfea = input_rows(plugin, prhs, IN_X);
    const int32_t numtest = input_columns(plugin, prhs, IN_X);
    const double* locmeans = input_data(prhs[IN_LOCMEANS]);
    const double* locvars = input_data(prhs[IN_LOCVARS]);
    const double* priors = input_data(prhs[IN_PRIORS]);
    const int32_t Num_Classes = decode_count(plugin, prhs, IN_NUM_CLASSES_D);
    // The lower bound of 0 comes before table_elements, whose overflow test assumes a count that
    // is not negative.
    require_count_within(plugin, prhs, IN_NUM_CLASSES_D, 0, "the number of classes");
    const int64_t needed = table_elements(numfea, numtest, Num_Classes);
    require_elements(plugin, prhs, IN_LOCMEANS, needed, "numfea*numtest*Num_Classes");
    require_elements(plugin, prhs, IN_LOCVARS, needed, "numfea*numtest*Num_Classes");
    // Only a score reads a prior: without queries the priors are not read.
    require_elements(plugin, prhs, IN_PRIORS, numtest > 0 ? Num_Classes : 0, "one prior per class");

    double* expscore = create_output(plugin, plhs, OUT_EXPSCORE, numtest, Num_Classes);

    class_scores(X, numfea, numtest, locmeans, locvars, priors, Num_Classes, expscore);
}
