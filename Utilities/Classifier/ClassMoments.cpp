// ClassMoments: per-query, per-class local means and variances from precomputed neighbour lists.

#include "core/class_moment_tables.h"
#include "shared/gateway_frame.h"
#include "shared/gateway_inputs.h"

namespace {
// Checks the inputs, creates two tables of equal size and has class_moment_tables fill them with
// means and variances. Both hold one row per feature and one column for every pair of query and
// class. The number of queries is taken from the columns of IX_d, as no query features are passed.
// A bad neighbour entry is found while the tables are filled and raised afterwards.
enum Input { IN_X, IN_Y_S, IN_IX_D, IN_NUM_NEIGHBORS_D, IN_CLASSES, NUM_INPUTS };
enum Output { OUT_MEANS, OUT_VARS, NUM_OUTPUTS };
} // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    const char* const input_names[NUM_INPUTS] = {"X", "y_s", "IX_d", "Num_Neighbors_d", "Classes"};
    const char* const output_names[NUM_OUTPUTS] = {"means", "vars"};
    const PluginSignature plugin{"ClassMoments", NUM_OUTPUTS, NUM_INPUTS, output_names, input_names};

    check_argument_counts(plugin, nlhs, nrhs);
    check_real_double_inputs(plugin, nrhs, prhs);

    const double* X = input_data(prhs[IN_X]);
    const int32_t Fea_Dim = input_rows(plugin, prhs, IN_X);
    const LabelledReferences references = labelled_references(plugin, prhs, IN_X, IN_Y_S);
    const double* y_s = input_data(prhs[IN_Y_S]);
    const double* IX_d = input_data(prhs[IN_IX_D]);
    const int32_t Num_X = input_rows(plugin, prhs, IN_IX_D);
    const int32_t Num_y_t = input_columns(plugin, prhs, IN_IX_D);
    const int32_t Num_Neighbors = decode_count(plugin, prhs, IN_NUM_NEIGHBORS_D);
    const double* Classes = input_data(prhs[IN_CLASSES]);
    const int32_t Num_Classes = input_rows(plugin, prhs, IN_CLASSES);
    // The class count was read from the rows, so this refuses a matrix of several columns: 3 by 2
    // holds 6 labels where 3 are wanted.
    require_elements(plugin, prhs, IN_CLASSES, Num_Classes, "one class label per row");
    // With 5 queries and 3 classes each table has 15 columns.
    const int32_t columns = output_dimension_product(plugin, OUT_MEANS, Num_y_t, Num_Classes);

    double* means = create_output(plugin, plhs, OUT_MEANS, Fea_Dim, columns);
    double* vars = create_output(plugin, plhs, OUT_VARS, Fea_Dim, columns);

    const NeighbourEntry bad = class_moment_tables(X, Fea_Dim, y_s, references.count, IX_d, Num_X, Num_y_t,
                                                   Num_Neighbors, Classes, Num_Classes, means, vars);
    raise_if_bad_neighbour(plugin, IN_IX_D, bad, references);
}
