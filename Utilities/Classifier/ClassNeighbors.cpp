// ClassNeighbors: every query's nearest reference samples of every class, as ClassMoments' lists.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "core/class_neighbour_lists.h"
#include "core/finite_check.h"
#include "core/search_paths.h"
#include "core/threaded_workspace.h"
#include "core/worker_threads.h"
#include "shared/gateway_frame.h"

namespace {
// Searches the reference samples for each query's nearest neighbours in every class and returns
// them as one list column per query. The entry point validates the inputs into a
// ClassNeighbourProblem, then settles the list length, the processor paths and the number of
// output rows, in that order. Features are scanned for non-finite values before the search, and
// the optional self columns are checked against the number of references. One workspace is
// allocated for all the threads and released once the lists are written.
enum Input { IN_X, IN_Y_S, IN_X_T, IN_NUM_NEIGHBORS_D, IN_CLASSES, IN_LIST_LENGTH_D, IN_SELF_D, IN_NUM_THREADS_D, NUM_INPUTS };
enum Output { OUT_IX_D, NUM_OUTPUTS };

// The threads that the checks of the features read them on, before Num_Threads_d is checked
// itself: its count where it holds one, else one (its own check then ends the call).
int32_t check_threads(const mxArray* const* prhs)
{
    if (input_elements(prhs[IN_NUM_THREADS_D]) == 0)
        return 1;
    const double count = input_data(prhs[IN_NUM_THREADS_D])[0];
    return count >= 1.0 ? static_cast<int32_t>(std::min(count, static_cast<double>(kMaxThreads))) : 1;
}

void require_finite(const PluginSignature& plugin, const mxArray* const* prhs, int slot, int32_t rows)
{
    const int64_t bad =
        first_non_finite_on_threads(input_data(prhs[slot]), input_elements(prhs[slot]), check_threads(prhs));
    if (bad >= 0)
        raise_error(plugin, "badFeature", "Input %d (%s) element (%lld, %lld) is %s; features must be finite.", slot + 1,
                    plugin.input_names[slot], static_cast<long long>(bad % rows + 1),
                    static_cast<long long>(bad / rows + 1), format_value(input_data(prhs[slot])[bad]).text);
}
// Features come as matrices, one column per sample: an array of more dimensions, whose trailing
// ones the host folds into columns, ends the call rather than be read as one.
void require_matrix(const PluginSignature& plugin, const mxArray* const* prhs, int slot)
{
#if defined(CLASSIFIER_HOST_OCTAVE)
    const long long dimensions = static_cast<long long>(mxGetNumberOfDimensions(prhs[slot]));
#else
    const long long dimensions = mxGetNumberOfDimensions_700(prhs[slot]);
#endif
    if (dimensions > 2)
        raise_error(plugin, "badSize", "Input %d (%s) has %lld dimensions; it must be a matrix, one column per sample.",
                    slot + 1, plugin.input_names[slot], dimensions);
}

// The search's working memory, on Linux in huge pages where the system gives them when asked: the
// scan order and classes of a large reference set then cost few page faults, and freeing them
// little, in every call.
void* search_memory(size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr size_t kHugePage = size_t{1} << 21;
    if (bytes >= kHugePage) {
        void* memory = nullptr;
        if (posix_memalign(&memory, kHugePage, bytes) != 0)
            return nullptr;
        madvise(memory, bytes, MADV_HUGEPAGE); // advice: a system without huge pages ignores it
        return memory;
    }
#endif
    return std::malloc(bytes);
}

// The widest paths, or for tests those that CLASSIFIER_SEARCH_PATH names; a name that is not a
// path, or a path this processor lacks, ends the call rather than let another path run unseen.
SearchPaths chosen_paths(const PluginSignature& plugin)
{
    const char* forced = std::getenv("CLASSIFIER_SEARCH_PATH");
    if (forced == nullptr || forced[0] == '\0')
        return widest_search_paths();
    const int32_t index = search_path_index(forced);
    if (index < 0) {
        // The names as a sentence lists them, from the paths' own table: "a, b or c".
        char names[256] = "";
        for (int32_t named = 0; named < kNamedSearchPaths; ++named) {
            const char* joint = named == 0 ? "" : named + 1 < kNamedSearchPaths ? ", " : " or ";
            std::snprintf(names + std::strlen(names), sizeof names - std::strlen(names), "%s%s", joint,
                          search_path_name(named));
        }
        raise_error(plugin, "badSearchPath", "CLASSIFIER_SEARCH_PATH is '%.40s'; it must be %s.", forced, names);
    }
    if (!runs_as_named(index))
        raise_error(plugin, "pathMismatch", "CLASSIFIER_SEARCH_PATH is %s, whose paths are not the vectors it names.",
                    forced);
    const SearchPaths paths = named_search_paths(index);
    if (!processor_has(paths))
        raise_error(plugin, "pathUnavailable",
                    "CLASSIFIER_SEARCH_PATH is %s, which this processor or its operating system does not support.",
                    forced);
    return paths;
}
} // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    const char* const input_names[NUM_INPUTS] = {"X",       "y_s",           "X_t",   "Num_Neighbors_d",
                                                 "Classes", "List_Length_d", "self_d", "Num_Threads_d"};
    const char* const output_names[NUM_OUTPUTS] = {"IX_d"};
    const PluginSignature plugin{"ClassNeighbors", NUM_OUTPUTS, NUM_INPUTS, output_names, input_names};

    check_argument_counts(plugin, nlhs, nrhs);
    check_real_double_inputs(plugin, nrhs, prhs);

    require_matrix(plugin, prhs, IN_X);
    require_matrix(plugin, prhs, IN_X_T);
    ClassNeighbourProblem p{};
    p.X = input_data(prhs[IN_X]);
    p.Fea_Dim = input_rows(plugin, prhs, IN_X);
    p.Num_Ref = input_columns(plugin, prhs, IN_X);
    require_finite(plugin, prhs, IN_X, p.Fea_Dim);
    p.y_s = input_data(prhs[IN_Y_S]);
    const int64_t labels = input_elements(prhs[IN_Y_S]);
    if (labels != p.Num_Ref)
        raise_error(plugin, "badSize",
                    "Input %d (%s) has %lld element%s; it must hold one label per reference sample, %d as input %d "
                    "(%s) has columns.",
                    IN_Y_S + 1, input_names[IN_Y_S], static_cast<long long>(labels), labels == 1 ? "" : "s", p.Num_Ref,
                    IN_X + 1, input_names[IN_X]);
    p.X_t = input_data(prhs[IN_X_T]);
    const int32_t query_rows = input_rows(plugin, prhs, IN_X_T);
    p.Num_y_t = input_columns(plugin, prhs, IN_X_T);
    if (query_rows != p.Fea_Dim)
        raise_error(plugin, "badSize", "Input %d (%s) has %d rows; it must have %d, one per feature of input %d (%s).",
                    IN_X_T + 1, input_names[IN_X_T], query_rows, p.Fea_Dim, IN_X + 1, input_names[IN_X]);
    require_finite(plugin, prhs, IN_X_T, p.Fea_Dim);
    p.Num_Neighbors = decode_count(plugin, prhs, IN_NUM_NEIGHBORS_D);
    require_count_within(plugin, prhs, IN_NUM_NEIGHBORS_D, 1, "the number of neighbours per class");
    p.Classes = input_data(prhs[IN_CLASSES]);
    p.Num_Classes = input_rows(plugin, prhs, IN_CLASSES);
    require_elements(plugin, prhs, IN_CLASSES, p.Num_Classes, "one class label per row");
    p.List_Length = decode_count(plugin, prhs, IN_LIST_LENGTH_D);
    const double list_length = input_data(prhs[IN_LIST_LENGTH_D])[0];
    if (!(list_length > -1.0))
        raise_error(plugin, "badCount", "Input %d (%s) is %s; the list length must be a count from 0, or Inf.",
                    IN_LIST_LENGTH_D + 1, input_names[IN_LIST_LENGTH_D], format_value(list_length).text);
    const int64_t self_elements = input_elements(prhs[IN_SELF_D]);
    if (self_elements != 0) {
        if (self_elements != p.Num_y_t)
            raise_error(plugin, "badSize",
                        "Input %d (%s) has %lld element%s; it must be empty or hold one reference column per query "
                        "(%d).",
                        IN_SELF_D + 1, input_names[IN_SELF_D], static_cast<long long>(self_elements),
                        self_elements == 1 ? "" : "s", p.Num_y_t);
        p.self = input_data(prhs[IN_SELF_D]);
        const int32_t bad = first_bad_self(p.self, p.Num_y_t, p.Num_Ref);
        if (bad >= 0)
            raise_error(plugin, "badIndex",
                        "Input %d (%s) element %d is %s; a query's own reference column must be an integer from 1 "
                        "to %d.",
                        IN_SELF_D + 1, input_names[IN_SELF_D], bad + 1, format_value(p.self[bad]).text, p.Num_Ref);
    }
    const int32_t threads = decode_count(plugin, prhs, IN_NUM_THREADS_D);
    require_count_within(plugin, prhs, IN_NUM_THREADS_D, 1, "the number of threads");
    // Inf, or a count of every sample or more (beyond 32 bits too): the full lists.
    const int32_t available = available_references(p);
    if (!(list_length < available))
        p.List_Length = available;

    const SearchPaths paths = chosen_paths(plugin);
    const int32_t rows = class_neighbour_rows(p);
    double* IX_d = create_output(plugin, plhs, OUT_IX_D, rows, p.Num_y_t);
    if (rows == 0 || p.Num_y_t == 0)
        return;
    // Every allocation is made here, on the host's thread: the threads of the search allocate
    // nothing and cannot fail, so the only failure is this one, reported before they start.
    const ThreadedWorkspace workspace = threaded_workspace(
        threads, [&p](int32_t t) { return class_neighbour_workspace_bytes(p, t); }, search_memory);
    if (workspace.memory == nullptr)
        raise_error(plugin, "outOfMemory",
                    "The search needs %lld bytes of working memory even on one thread, which are not available.",
                    static_cast<long long>(workspace.bytes));
    class_neighbour_lists(p, paths.exact, paths.estimates, paths.precision, workspace.threads, workspace.memory, IX_d);
    std::free(workspace.memory);
}
