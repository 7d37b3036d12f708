// RivalMoments: for every labelled query, the local moments of its own class and of every rival class.

#include "core/rival_moment_tables.h"
#include "shared/gateway_frame.h"
#include "shared/gateway_inputs.h"

namespace {
// Checks the labelled queries and their neighbour lists, then has rival_moment_tables split the
// local means and variances into tables for each query's own class and tables for the other
// classes. The label column y_t sets the number of queries, and the other sizes are checked
// against it. Every query must belong to a listed class before the outputs are created, since that
// is what divides the classes into one own and the rest rivals. Bad neighbour entries are reported
// by the computation and raised after it.
enum Input { IN_X, IN_Y_T, IN_Y_S, IN_IX_D, IN_NUM_NEIGHBORS_D, IN_NUM_CLASSES_D, IN_CLASSES, NUM_INPUTS };
enum Output { OUT_OWN_MEANS, OUT_OWN_VARS, OUT_RIVAL_MEANS, OUT_RIVAL_VARS, NUM_OUTPUTS };
} // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    const char* const input_names[NUM_INPUTS] = {"X",   "y_t", "y_s", "IX_d", "Num_Neighbors_d", "Num_Classes_d",
                                                 "Classes"};
    const char* const output_names[NUM_OUTPUTS] = {"own_means", "own_vars", "rival_means", "rival_vars"};
    const PluginSignature plugin{"RivalMoments", NUM_OUTPUTS, NUM_INPUTS, output_names, input_names};

    check_argument_counts(plugin, nlhs, nrhs);
    check_real_double_inputs(plugin, nrhs, prhs);

    const double* X = input_data(prhs[IN_X]);
    const int32_t Fea_Dim = input_rows(plugin, prhs, IN_X);
    const LabelledReferences references = labelled_references(plugin, prhs, IN_X, IN_Y_S);
    const double* y_t = input_data(prhs[IN_Y_T]);
    const int32_t Num_y_t = input_rows(plugin, prhs, IN_Y_T);
    // The count came from the rows, so a row vector of several labels is refused here: 1 by 5
    // holds 5 elements where 1 is wanted.
    require_elements(plugin, prhs, IN_Y_T, Num_y_t, "one query label per row");
    const double* y_s = input_data(prhs[IN_Y_S]);
    const double* IX_d = input_data(prhs[IN_IX_D]);
    const int32_t Num_X = input_rows(plugin, prhs, IN_IX_D);
    // The product is taken in 64 bits, as two 32-bit sizes may exceed 32 bits together. Num_X may
    // be any length, but it is the same for all queries.
    require_elements(plugin, prhs, IN_IX_D, static_cast<int64_t>(Num_X) * Num_y_t, "a neighbour column per query");
    const int32_t Num_Neighbors = decode_count(plugin, prhs, IN_NUM_NEIGHBORS_D);
    const int32_t Num_Classes = decode_count(plugin, prhs, IN_NUM_CLASSES_D);
    // Every query's class must be among the first Num_Classes entries of Classes.
    if (Num_y_t > 0)
        require_count_within(plugin, prhs, IN_NUM_CLASSES_D, 1, "with queries, the number of classes");
    const double* Classes = input_data(prhs[IN_CLASSES]);
    require_elements(plugin, prhs, IN_CLASSES, Num_Classes, "Num_Classes class labels");
    // Sizes first: they need no scan, while the label scan below takes Num_y_t*Num_Classes steps.
    const int32_t rival_columns =
        output_dimension_product(plugin, OUT_RIVAL_MEANS, static_cast<int64_t>(Num_Classes) - 1, Num_y_t);

    // The result counts from 0, with a negative value when every label is listed; the message adds
    // 1.
    const int32_t unlisted = first_unlisted_query(y_t, Num_y_t, Classes, Num_Classes);
    if (unlisted >= 0)
        raise_error(plugin, "badLabel",
                    "Input %d (%s): query %d has label %s, which is none of the first %d entries of input %d (%s); "
                    "every query's class must be listed.",
                    IN_Y_T + 1, input_names[IN_Y_T], unlisted + 1, format_value(y_t[unlisted]).text, Num_Classes,
                    IN_CLASSES + 1, input_names[IN_CLASSES]);

    // One column per query, as a query has a single own class.
    double* own_means = create_output(plugin, plhs, OUT_OWN_MEANS, Fea_Dim, Num_y_t);
    double* own_vars = create_output(plugin, plhs, OUT_OWN_VARS, Fea_Dim, Num_y_t);
    // Each query has Num_Classes - 1 rivals, so 4 classes and 10 queries give 30 columns; with a
    // single class the rival tables have none.
    double* rival_means = create_output(plugin, plhs, OUT_RIVAL_MEANS, Fea_Dim, rival_columns);
    double* rival_vars = create_output(plugin, plhs, OUT_RIVAL_VARS, Fea_Dim, rival_columns);

    const NeighbourEntry bad = rival_moment_tables(X, Fea_Dim, y_s, references.count, y_t, Num_y_t, IX_d, Num_X,
                                                   Num_Neighbors, Classes, Num_Classes, own_means, own_vars,
                                                   rival_means, rival_vars);
    // The entry is raised only now, after the tables have been passed to the computation; the
    // error ends the call, so the caller does not receive them.
    raise_if_bad_neighbour(plugin, IN_IX_D, bad, references);
}
