/*
 * Runs the bare reads and arithmetic behind the moments, the scores and the distances, without the
 * plug-ins' checks. The two moment floors follow the recorded selection call by call, sharing one
 * label scan and one column sum, and add into the caller's arrays. The score and distance floors
 * stand apart and work on whole tables or sets. Each function returns a value drawn from its
 * results, which gives the compiler a reason to keep the loops.
 */
#include "floors.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/reference_distances.h"
// The floor of the scores takes log from where the plug-ins do.
#include "core/runtime_log.h"

namespace {

// How many of the labels that call c examines name its class.
int64_t scan_labels(const BenchInputs& in, const MomentSelection& sel, size_t c)
{
    // IX holds one column of Num_X entries per query, each a label position counted from one: an
    // entry of 3.0 reads y_s[2]. Only the first examined[c] entries are read.
    const MomentCall& call = sel.calls[c];
    const double* list = in.IX.data() + static_cast<int64_t>(call.query) * in.shape.Num_X;
    const int32_t target = static_cast<int32_t>(call.target);
    int64_t matches = 0;
    for (int32_t j = 0; j < sel.examined[c]; ++j)
        matches += static_cast<int32_t>(in.y_s[static_cast<int32_t>(list[j]) - 1]) == target;
    return matches;
}

const double* taken_column(const BenchInputs& in, const MomentSelection& sel, size_t c, int32_t t)
{
    // The calls' selections lie end to end in taken, and first[c] is where call c begins. Unlike
    // IX, taken counts from zero: with first[c] = 10 and t = 2, a taken[12] of 4 and Fea_Dim 3
    // give X + 12.
    return in.X.data() + static_cast<int64_t>(sel.taken[sel.first[c] + t]) * in.shape.Fea_Dim;
}

void sum_taken(const BenchInputs& in, const MomentSelection& sel, size_t c, double* sum)
{
    // Adds to what sum already holds; a call with no taken columns leaves it as it was.
    for (int32_t t = 0; t < sel.count[c]; ++t) {
        const double* x = taken_column(in, sel, c, t);
        for (int32_t k = 0; k < in.shape.Fea_Dim; ++k)
            sum[k] = sum[k] + x[k];
    }
}

} // namespace

int64_t moment_floor(const BenchInputs& in, const MomentSelection& sel, double* sums)
{
    int64_t matches = 0;
    for (size_t c = 0; c < sel.calls.size(); ++c) {
        matches += scan_labels(in, sel, c);
        sum_taken(in, sel, c, sums + sel.calls[c].column * in.shape.Fea_Dim);
    }
    return matches;
}

// Both means and vars must be zero on entry, since sums and squared deviations are built up in
// place.
int64_t two_pass_floor(const BenchInputs& in, const MomentSelection& sel, double* means, double* vars)
{
    const int32_t Fea_Dim = in.shape.Fea_Dim;
    int64_t matches = 0;
    for (size_t c = 0; c < sel.calls.size(); ++c) {
        matches += scan_labels(in, sel, c);
        double* mean = means + sel.calls[c].column * Fea_Dim;
        double* var = vars + sel.calls[c].column * Fea_Dim;
        sum_taken(in, sel, c, mean);
        // The mean must be final before the second pass reads it. Values 2, 4 and 6 give mean 4,
        // squared deviations 4 + 0 + 4 = 8 and variance 8 / 2 = 4. A single column skips that
        // pass, which avoids dividing by n - 1 = 0.
        const int32_t n = sel.count[c];
        for (int32_t k = 0; k < Fea_Dim; ++k)
            mean[k] = mean[k] / n;
        if (n < 2)
            continue;
        for (int32_t t = 0; t < n; ++t) {
            const double* x = taken_column(in, sel, c, t);
            for (int32_t k = 0; k < Fea_Dim; ++k) {
                const double d = x[k] - mean[k];
                var[k] = var[k] + d * d;
            }
        }
        for (int32_t k = 0; k < Fea_Dim; ++k)
            var[k] = var[k] / (n - 1);
    }
    return matches;
}

double score_floor(const BenchInputs& in, const double* locmeans, const double* locvars)
{
    const BenchShape& s = in.shape;
    const int64_t cells = static_cast<int64_t>(s.Num_y_t) * s.Num_Classes * s.Fea_Dim;
    double logs = 0.0;
    double quotients = 0.0;
    // The same prior's log is taken again for each query to reach the full count. Two queries,
    // three classes and five features make 6 prior logs, then 30 variance logs and 30 divisions.
    for (int32_t j = 0; j < s.Num_Classes; ++j)
        for (int32_t i = 0; i < s.Num_y_t; ++i)
            logs = logs + std::log(in.priors[j]);
    for (int64_t e = 0; e < cells; ++e) {
        logs = logs + std::log(locvars[e]);
        quotients = quotients + locmeans[e] / locvars[e];
    }
    return logs + quotients;
}

double distance_floor(const double* X, int32_t Fea_Dim, int32_t Num_Ref, const double* X_t, int32_t Num_y_t)
{
    std::vector<double> block(static_cast<size_t>(Fea_Dim) * kQueriesPerBlock);
    std::vector<double> rows(static_cast<size_t>(Num_Ref) * kQueriesPerBlock);
    // No squared distance lies below -Inf, so no candidate should reach the sink, whose function
    // is null.
    const std::vector<double> never(kQueriesPerBlock, -std::numeric_limits<double>::infinity());
    std::vector<int32_t> columns(Num_Ref);
    for (int32_t j = 0; j < Num_Ref; ++j)
        columns[j] = j;
    const std::vector<int32_t> first_row(Num_Ref, 0); // every column meets the one row of thresholds
    const DistanceLanes lanes = widest_distance_lanes();
    double sink = 0.0;
    // The rows buffer is overwritten by each block, so memory stays at Num_Ref * kQueriesPerBlock
    // doubles however many queries there are.
    for (int32_t first = 0; first < Num_y_t; first += kQueriesPerBlock) {
        const int32_t in_block = std::min(kQueriesPerBlock, Num_y_t - first);
        interleave_query_block(X_t, Fea_Dim, first, in_block, block.data());
        scan_references(lanes, ReferenceScan{X, Fea_Dim, columns.data(), Num_Ref, block.data(), never.data(),
                                             rows.data(), Num_Ref, CandidateSink{nullptr, nullptr}, first_row.data(),
                                             never.data()});
        // One stored distance per block goes into the sum. The remainder keeps the index inside
        // the buffer, and needs at least one reference whenever there are queries.
        sink += rows[first % Num_Ref];
    }
    return sink;
}
