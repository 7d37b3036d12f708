/*
 * Computes squared distances from a block of eight queries to a range of reference columns and
 * hands those under each lane's bound to a sink. One template holds the loop; three thin wrappers
 * compile it for 2, 4 or 8 lanes, and scan_references picks one by the requested width. Queries
 * must first be laid out by interleave_query_block, and the width must not exceed what
 * widest_distance_lanes reports, or the processor meets instructions it cannot run.
 */
#include "reference_distances.h"

#include <cpuid.h>

namespace {

// GCC's vector extensions: the same code, compiled for each instruction set by the function it is
// inlined into. Subtraction, multiplication and addition stay separate instructions, and no
// function here enables fused multiply-add.
typedef double Lanes2 __attribute__((vector_size(16)));
typedef double Lanes4 __attribute__((vector_size(32)));
typedef double Lanes8 __attribute__((vector_size(64)));

template <typename V>
constexpr int32_t lanes_of()
{
    return static_cast<int32_t>(sizeof(V) / sizeof(double));
}

// Helpers write through pointers: a vector passed by value would depend on the instruction set
// of the caller for its calling convention.
template <typename V>
__attribute__((always_inline)) inline void load_lanes(V* v, const double* p)
{
    // A byte copy asks for no alignment of p, so the query block and the bounds may start at any
    // double.
    __builtin_memcpy(v, p, sizeof *v);
}

template <typename V>
__attribute__((always_inline)) inline void splat(V* v, double value)
{
    for (int32_t l = 0; l < lanes_of<V>(); ++l)
        (*v)[l] = value;
}

// Columns are visited in ascending order and, within a column, lanes from 0 to 7, which is the
// order the sink sees. An empty range does nothing.
template <typename V>
__attribute__((always_inline)) inline void scan_with(const double* X, int32_t Fea_Dim, int32_t first, int32_t end,
                                                     const double* block_queries, const double* bound, double* rows,
                                                     int64_t row_stride, CandidateSink sink)
{
    constexpr int32_t L = lanes_of<V>();
    // L * U is 8 on every path: four vectors of two lanes, two of four, or one of eight.
    constexpr int32_t U = kQueriesPerBlock / L;
    for (int32_t j = first; j < end; ++j) {
        const double* x = X + static_cast<int64_t>(j) * Fea_Dim;
        V sum[U];
        for (int32_t u = 0; u < U; ++u)
            splat(&sum[u], 0.0);
        for (int32_t k = 0; k < Fea_Dim; ++k) {
            V xk;
            splat(&xk, x[k]);
            for (int32_t u = 0; u < U; ++u) {
                V q;
                // With four lanes, feature 3 and u = 1 load from 3 * 8 + 4 = 28, the values of
                // queries 4 to 7.
                load_lanes(&q, block_queries + k * kQueriesPerBlock + u * L);
                const V d = xk - q;
                sum[u] = sum[u] + d * d;
            }
        }
        // Stored before the bound test, so rows is complete even for columns that are passed by.
        // The index is j itself, not j - first, and all eight lanes are written, so rows needs
        // eight strides even for a partly filled block.
        if (rows != nullptr)
            for (int32_t u = 0; u < U; ++u)
                for (int32_t l = 0; l < L; ++l)
                    rows[(u * L + l) * row_stride + j] = sum[u][l];
        // Most references come below no bound: one comparison of all lanes passes them by.
        long long below = 0;
        for (int32_t u = 0; u < U; ++u) {
            V lane_bounds;
            load_lanes(&lane_bounds, bound + u * L);
            // Each lane of the comparison is all ones where true and 0 where false, so the OR
            // below is nonzero as soon as one lane passes.
            const auto is_below = sum[u] < lane_bounds;
            for (int32_t l = 0; l < L; ++l)
                below |= is_below[l];
        }
        if (below == 0)
            continue;
        for (int32_t w = 0; w < kQueriesPerBlock; ++w) {
            const double distance = sum[w / L][w % L];
            // The bound is read again for each lane, so one that the sink has just lowered already
            // counts. The test is strict: a distance equal to the bound is not offered, and
            // neither is NaN.
            if (distance < bound[w])
                sink.offer(sink.context, w, j, distance);
        }
    }
}

void scan_two(const double* X, int32_t Fea_Dim, int32_t first, int32_t end, const double* block_queries,
              const double* bound, double* rows, int64_t row_stride, CandidateSink sink)
{
    scan_with<Lanes2>(X, Fea_Dim, first, end, block_queries, bound, rows, row_stride, sink);
}

// The target attribute applies to the template body because that is always inlined here; only this
// function and its inlined code may use AVX.
__attribute__((target("avx"))) void scan_four(const double* X, int32_t Fea_Dim, int32_t first, int32_t end,
                                               const double* block_queries, const double* bound, double* rows,
                                               int64_t row_stride, CandidateSink sink)
{
    scan_with<Lanes4>(X, Fea_Dim, first, end, block_queries, bound, rows, row_stride, sink);
}

__attribute__((target("avx512f"))) void scan_eight(const double* X, int32_t Fea_Dim, int32_t first, int32_t end,
                                                    const double* block_queries, const double* bound, double* rows,
                                                    int64_t row_stride, CandidateSink sink)
{
    scan_with<Lanes8>(X, Fea_Dim, first, end, block_queries, bound, rows, row_stride, sink);
}

// Extended register state that the operating system saves on a thread switch (XCR0).
unsigned long long saved_register_state()
{
    unsigned int low = 0;
    unsigned int high = 0;
    // Index 0 in ecx selects XCR0, returned in two 32-bit halves. The instruction faults unless
    // the system has enabled it, so the OSXSAVE bit must be tested before this is called.
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (static_cast<unsigned long long>(high) << 32) | low;
}

} // namespace

DistanceLanes widest_distance_lanes()
{
    unsigned int a = 0, b = 0, c = 0, d = 0;
    // The order matters: the flags in c mean something only once the query has succeeded, and
    // OSXSAVE must be known before the register state is read.
    if (!__get_cpuid(1, &a, &b, &c, &d) || (c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0)
        return DistanceLanes::Two;
    const unsigned long long state = saved_register_state();
    constexpr unsigned long long kVectorState = 0x6;  // SSE and AVX registers
    constexpr unsigned long long kWideState = 0xe6;   // and the AVX-512 mask and upper registers
    if ((state & kVectorState) != kVectorState)
        return DistanceLanes::Two;
    // Processor and system must both agree. A state of 0x7 holds the SSE and AVX bits but not
    // 0xe0, so it gives Four even on a processor with AVX-512F.
    if ((state & kWideState) == kWideState && __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_AVX512F) != 0)
        return DistanceLanes::Eight;
    return DistanceLanes::Four;
}

// Takes the same steps in the same feature order as one lane of scan_with, so a change to either
// must be made in both. Reference (1, 4) and query (3, 1) give 4 + 9 = 13; no features give 0.
double reference_distance(const double* reference, const double* query, int32_t Fea_Dim)
{
    double sum = 0.0;
    for (int32_t k = 0; k < Fea_Dim; ++k) {
        const double d = reference[k] - query[k];
        sum = sum + d * d;
    }
    return sum;
}

void interleave_query_block(const double* X_t, int32_t Fea_Dim, int32_t first_query, int32_t queries_in_block,
                            double* block_queries)
{
    // Lanes beyond the last query repeat it; their candidates are never asked for.
    for (int32_t w = 0; w < kQueriesPerBlock; ++w) {
        // queries_in_block must be at least 1. With first_query = 8 and three queries, lanes 0 to
        // 2 take 8, 9 and 10, and lanes 3 to 7 take 10 again, so no lane reads past the last
        // query.
        const int32_t query = first_query + (w < queries_in_block ? w : queries_in_block - 1);
        const double* q = X_t + static_cast<int64_t>(query) * Fea_Dim;
        for (int32_t k = 0; k < Fea_Dim; ++k)
            block_queries[k * kQueriesPerBlock + w] = q[k];
    }
}

// All eight entries of bound are read whatever the number of real queries, so the repeated lanes
// need a value there too.
void scan_references(DistanceLanes lanes, const double* X, int32_t Fea_Dim, int32_t first, int32_t end,
                     const double* block_queries, const double* bound, double* rows, int64_t row_stride,
                     CandidateSink sink)
{
    switch (lanes) {
    case DistanceLanes::Eight:
        scan_eight(X, Fea_Dim, first, end, block_queries, bound, rows, row_stride, sink);
        return;
    case DistanceLanes::Four:
        scan_four(X, Fea_Dim, first, end, block_queries, bound, rows, row_stride, sink);
        return;
    case DistanceLanes::Two:
        scan_two(X, Fea_Dim, first, end, block_queries, bound, rows, row_stride, sink);
        return;
    }
}
