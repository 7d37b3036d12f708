// ClassGridScores: class scores and winners of every query for a grid of neighbour counts and
// variance floors, and for a grid of counts, shrinkage weights and floors, from ClassNeighbors'
// lists, with the bits of ClassMoments and ClassScore and of shrinkage toward the whole classes.

#include <cstdlib>
#include <initializer_list>

#include "core/class_grid_scores.h"
#include "core/threaded_workspace.h"
#include "shared/gateway_frame.h"
#include "shared/gateway_inputs.h"

namespace {
// Checks the arguments of one call from the host, gathers them in a ClassGridProblem and has
// class_grid_scores fill the output matrices of both grids. The positions in Input index prhs and
// the input names, and with 1 added they number the arguments in messages. Sizes, counts and flags
// are checked before an output is created; the neighbour entries are judged by the scoring call
// itself, whose verdict is raised last. Which outputs the caller asks for decides how much is
// sized and scored.
enum Input {
    IN_X,
    IN_Y_S,
    IN_X_T,
    IN_IX_D,
    IN_NEIGHBOR_COUNTS_D,
    IN_FLOORS,
    IN_PRIORS,
    IN_THREADS_D,
    IN_WEIGHTS,
    IN_SHRINKAGE_FLOORS,
    IN_Y_T,
    IN_WANT_SCORES_D, // optional
    NUM_INPUTS
};
enum Output { OUT_WINNERS, OUT_SCORES, OUT_SHRUNK_WINNERS, OUT_SHRUNK_SCORES, NUM_OUTPUTS };

// The first element of the counts that is not a whole number from 1 to 2^31 - 1, or -1.
int64_t first_bad_count(const double* counts, int64_t number)
{
    // The range test comes first because converting a double beyond 32 bits to int32_t is
    // undefined. It is written as a negation so that NaN, which fails every comparison, is caught
    // too. For example, 2.5 passes the range, truncates to 2, differs from it and is returned as
    // bad. An empty list gives -1.
    for (int64_t e = 0; e < number; ++e)
        if (!(counts[e] >= 1.0 && counts[e] < 2147483648.0) ||
            counts[e] != static_cast<double>(static_cast<int32_t>(counts[e])))
            return e;
    return -1;
}

// Both slots count from 0, as in Input, and index the names directly; the message adds 1 to each.
void require_same(const PluginSignature& plugin, int slot, const char* what, int32_t given, int32_t wanted,
                  int other_slot)
{
    if (given != wanted)
        raise_error(plugin, "badSize", "Input %d (%s) has %d %s; it must have %d, as input %d (%s) has.", slot + 1,
                    plugin.input_names[slot], given, what, wanted, other_slot + 1, plugin.input_names[other_slot]);
}
} // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    // The order must follow Input, since messages look a name up by its slot.
    const char* const input_names[NUM_INPUTS] = {
        "X",      "y_s",           "X_t",               "IX_d",             "Neighbor_Counts_d", "Variance_Floors",
        "priors", "Num_Threads_d", "Shrinkage_Weights", "Shrinkage_Floors", "y_t",               "Want_Scores_d"};
    const char* const output_names[NUM_OUTPUTS] = {"winners", "scores", "shrunk_winners", "shrunk_scores"};
    const PluginSignature plugin{"ClassGridScores", NUM_OUTPUTS, NUM_INPUTS, output_names, input_names, 1};

    check_argument_counts_from(plugin, 1, nlhs, nrhs);
    check_real_double_inputs(plugin, nrhs, prhs);

    // Value initialisation leaves every field zero or null until it is set below.
    ClassGridProblem p{};
    p.X = input_data(prhs[IN_X]);
    p.Fea_Dim = input_rows(plugin, prhs, IN_X);
    const LabelledReferences references = labelled_references(plugin, prhs, IN_X, IN_Y_S);
    p.y_s = input_data(prhs[IN_Y_S]);
    p.Num_Labelled = references.count;
    p.X_t = input_data(prhs[IN_X_T]);
    require_same(plugin, IN_X_T, "rows", input_rows(plugin, prhs, IN_X_T), p.Fea_Dim, IN_X);
    p.Num_y_t = input_columns(plugin, prhs, IN_X_T);
    p.IX = input_data(prhs[IN_IX_D]);
    p.Num_X = input_rows(plugin, prhs, IN_IX_D);
    require_same(plugin, IN_IX_D, "columns", input_columns(plugin, prhs, IN_IX_D), p.Num_y_t, IN_X_T);
    p.Neighbor_Counts = input_data(prhs[IN_NEIGHBOR_COUNTS_D]);
    const int64_t num_counts = input_elements(prhs[IN_NEIGHBOR_COUNTS_D]);
    // The position counts from 0, so -1 can stand for none; the message adds 1 to match the host's
    // indexing.
    const int64_t bad_count = first_bad_count(p.Neighbor_Counts, num_counts);
    if (bad_count >= 0)
        raise_error(plugin, "badCount",
                    "Input %d (%s) element %lld is %s; neighbour counts must be whole numbers from 1 to 2147483647.",
                    IN_NEIGHBOR_COUNTS_D + 1, input_names[IN_NEIGHBOR_COUNTS_D], static_cast<long long>(bad_count + 1),
                    format_value(p.Neighbor_Counts[bad_count]).text);
    p.floors = input_data(prhs[IN_FLOORS]);
    p.priors = input_data(prhs[IN_PRIORS]);
    p.weights = input_data(prhs[IN_WEIGHTS]);
    p.shrinkage_floors = input_data(prhs[IN_SHRINKAGE_FLOORS]);
    // Element counts beyond 32 bits would make output columns beyond them too: the product checks
    // below report those; here the counts themselves must fit.
    for (int slot : {IN_NEIGHBOR_COUNTS_D, IN_FLOORS, IN_PRIORS, IN_WEIGHTS, IN_SHRINKAGE_FLOORS})
        if (input_elements(prhs[slot]) > 2147483647)
            raise_error(plugin, "tooLarge", "Input %d (%s) holds more than 2147483647 elements.", slot + 1,
                        input_names[slot]);
    // The loop above has bounded these element counts, so the narrowing casts keep their values.
    p.Num_Counts = static_cast<int32_t>(num_counts);
    p.Num_Floors = static_cast<int32_t>(input_elements(prhs[IN_FLOORS]));
    p.Num_Classes = static_cast<int32_t>(input_elements(prhs[IN_PRIORS]));
    p.Num_Weights = static_cast<int32_t>(input_elements(prhs[IN_WEIGHTS]));
    p.Num_Shrinkage_Floors = static_cast<int32_t>(input_elements(prhs[IN_SHRINKAGE_FLOORS]));
    const int64_t own_codes = input_elements(prhs[IN_Y_T]);
    // Without queries the two conditions agree: only an empty y_t passes.
    if (own_codes != 0 && own_codes != p.Num_y_t)
        raise_error(plugin, "badSize", "Input %d (%s) has %lld elements; it must be empty or hold one per query (%d).",
                    IN_Y_T + 1, input_names[IN_Y_T], static_cast<long long>(own_codes), p.Num_y_t);
    p.y_t = own_codes == 0 ? nullptr : input_data(prhs[IN_Y_T]);
    // A caller that counts the winners of both grids leaves the score tables out: with three
    // outputs they would otherwise be written, unread, as large as the lists.
    bool want_scores = true;
    // The flag may be left out, and prhs then has no such element to read.
    if (nrhs > IN_WANT_SCORES_D) {
        const mxArray* flag = prhs[IN_WANT_SCORES_D];
        // The -1 stands for a flag that does not hold exactly one element, so an empty or longer
        // one ends in the same error as a wrong value. NaN differs from both 0 and 1 and is
        // refused as well.
        const double value = input_elements(flag) == 1 ? input_data(flag)[0] : -1.0;
        if (value != 0.0 && value != 1.0)
            raise_error(plugin, "badFlag", "Input %d (%s) must be 0 or 1.", IN_WANT_SCORES_D + 1,
                        input_names[IN_WANT_SCORES_D]);
        want_scores = value == 1.0;
    }
    const int32_t threads = decode_count(plugin, prhs, IN_THREADS_D);
    require_count_within(plugin, prhs, IN_THREADS_D, 1, "the number of threads");
    // One winner column per pair: 3 counts and 2 floors give 6 columns. The winners are sized
    // whatever nlhs is, as they are the first output.
    const int32_t pairs = output_dimension_product(plugin, OUT_WINNERS, p.Num_Counts, p.Num_Floors);
    // Each pair takes a column for every class, so 6 pairs and 4 classes give 24. The product is
    // checked only when the table is wanted; a table left out cannot end the call by its size.
    const int32_t score_columns =
        nlhs > 1 && want_scores ? output_dimension_product(plugin, OUT_SCORES, p.Num_Classes, pairs) : 0;
    // The inner product joins weights and floors, the outer one the counts: 3 counts, 2 weights
    // and 2 floors give 3 * 4 = 12 columns. Both steps are checked against the same output.
    const int32_t triples =
        nlhs > 2 ? output_dimension_product(plugin, OUT_SHRUNK_WINNERS, p.Num_Counts,
                                            output_dimension_product(plugin, OUT_SHRUNK_WINNERS, p.Num_Weights,
                                                                     p.Num_Shrinkage_Floors))
                 : 0;
    const int32_t shrunk_score_columns =
        nlhs > 3 && want_scores ? output_dimension_product(plugin, OUT_SHRUNK_SCORES, p.Num_Classes, triples) : 0;
    // Without its outputs the shrinkage grid is not scored.
    if (nlhs < 3)
        p.Num_Weights = 0;

    // This follows the clearing of Num_Weights above, so that the workers are chosen for the grid
    // that will really be scored.
    const int32_t workers = class_grid_paying_workers(p, class_grid_workers(p, threads));

    ClassGridResults out{};
    out.winners = create_output(plugin, plhs, OUT_WINNERS, p.Num_y_t, pairs);
    // A requested table is created even when want_scores is false, with 0 columns, so that the
    // caller's output is still assigned.
    if (nlhs > 1)
        out.scores = create_output(plugin, plhs, OUT_SCORES, p.Num_y_t, score_columns);
    if (nlhs > 2)
        out.shrunk_winners = create_output(plugin, plhs, OUT_SHRUNK_WINNERS, p.Num_y_t, triples);
    if (nlhs > 3)
        out.shrunk_scores = create_output(plugin, plhs, OUT_SHRUNK_SCORES, p.Num_y_t, shrunk_score_columns);
    // Score tables left out come back without columns, and the core writes none.
    if (!want_scores)
        out.scores = out.shrunk_scores = nullptr;
    // The lambda gives the bytes needed for a number of workers, and the memory comes from malloc,
    // so this function must free it. The workspace carries its own thread count, and the scoring
    // call must use that one rather than `workers`, because the memory was sized for it.
    const ThreadedWorkspace workspace =
        threaded_workspace(workers, [&p](int32_t w) { return class_grid_workspace_bytes(p, w); }, std::malloc);
    if (workspace.memory == nullptr)
        raise_error(plugin, "outOfMemory",
                    "The grid needs %lld bytes of working memory even on one thread, which are not available.",
                    static_cast<long long>(workspace.bytes));
    const NeighbourEntry bad = class_grid_scores(p, workspace.threads, workspace.memory, out);
    // The memory is freed before the neighbour check, because an error raised there leaves the
    // function and would leak it.
    std::free(workspace.memory);
    raise_if_bad_neighbour(plugin, IN_IX_D, bad, references);
}
