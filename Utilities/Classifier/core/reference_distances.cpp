#include "reference_distances.h"

#include "vector_lanes.h"

#include <algorithm>
#include <cpuid.h>
#include <immintrin.h>

namespace {

// Bit l set where lane l of `sum` lies below lane l of `bound` (with Ties, or equals it). Each has
// the instruction set of its width, so the scans that use them are flattened into functions of that
// set (an always-inline call across instruction sets is refused).
template <bool Ties>
inline uint32_t below_mask(const Lanes2* sum, const Lanes2* bound)
{
    return static_cast<uint32_t>(_mm_movemask_pd(Ties ? _mm_cmple_pd(*sum, *bound) : _mm_cmplt_pd(*sum, *bound)));
}

template <bool Ties>
__attribute__((target("avx"))) inline uint32_t below_mask(const Lanes4* sum, const Lanes4* bound)
{
    return static_cast<uint32_t>(_mm256_movemask_pd(Ties ? _mm256_cmp_pd(*sum, *bound, _CMP_LE_OQ)
                                                         : _mm256_cmp_pd(*sum, *bound, _CMP_LT_OQ)));
}

template <bool Ties>
__attribute__((target("avx512f"))) inline uint32_t below_mask(const Lanes8* sum, const Lanes8* bound)
{
    return static_cast<uint32_t>(Ties ? _mm512_cmp_pd_mask(*sum, *bound, _CMP_LE_OQ)
                                      : _mm512_cmp_pd_mask(*sum, *bound, _CMP_LT_OQ));
}

// R references at a time against the block: R independent sums per lane vector keep the adders
// busy, and each load of the queries' features serves R references.
template <typename V, int32_t R, bool Ties>
__attribute__((always_inline)) inline void scan_group(const ReferenceScan& s, int32_t m)
{
    const int32_t Fea_Dim = s.Fea_Dim;
    const double* block_queries = s.block_queries;
    const double* thresholds = s.thresholds;
    double* rows = s.rows;
    const int64_t row_stride = s.row_stride;
    const int32_t* columns = s.columns + m;
    constexpr int32_t L = lanes_of<V>();
    constexpr int32_t U = kQueriesPerBlock / L;
    const double* x[R];
    for (int32_t r = 0; r < R; ++r)
        x[r] = s.features != nullptr ? s.features + static_cast<int64_t>(m + r) * Fea_Dim
                                     : s.X + static_cast<int64_t>(columns[r]) * Fea_Dim;
    V sum[R][U];
    for (int32_t r = 0; r < R; ++r)
        for (int32_t u = 0; u < U; ++u)
            sum[r][u] = V{}; // +0.0 in every lane
    for (int32_t k = 0; k < Fea_Dim; ++k) {
        V q[U];
        for (int32_t u = 0; u < U; ++u)
            load_lanes(&q[u], block_queries + static_cast<int64_t>(k) * kQueriesPerBlock + u * L);
        for (int32_t r = 0; r < R; ++r) {
            // A scalar minus a vector: the scalar goes to every lane, one broadcast.
            const double xk = x[r][k];
            for (int32_t u = 0; u < U; ++u) {
                const V d = xk - q[u];
                sum[r][u] = sum[r][u] + d * d;
            }
        }
    }
    if (rows != nullptr)
        for (int32_t r = 0; r < R; ++r)
            for (int32_t w = 0; w < kQueriesPerBlock; ++w)
                rows[w * row_stride + columns[r]] = sum[r][w / L][w % L];
    // Most references come below no lane's threshold: one test for the group, on the nearest of
    // its references in each lane, against the lanes' bounds.
    V bound[U];
    for (int32_t u = 0; u < U; ++u)
        load_lanes(&bound[u], s.bounds + u * L);
    uint32_t any = 0;
    for (int32_t u = 0; u < U; ++u) {
        V nearest = sum[0][u];
        for (int32_t r = 1; r < R; ++r)
            nearest = sum[r][u] < nearest ? sum[r][u] : nearest;
        any |= below_mask<Ties>(&nearest, &bound[u]);
    }
    if (any == 0)
        return;
    // One bit per (reference, lane) below its threshold, visited in reference order; the sink may
    // lower thresholds, so each is tested afresh.
    const double* row[R];
    for (int32_t r = 0; r < R; ++r)
        row[r] = thresholds + static_cast<int64_t>(s.threshold_rows[columns[r]]) * kQueriesPerBlock;
    uint64_t candidates = 0;
    for (int32_t r = 0; r < R; ++r)
        for (int32_t u = 0; u < U; ++u) {
            V own;
            load_lanes(&own, row[r] + u * L);
            candidates |= static_cast<uint64_t>(below_mask<Ties>(&sum[r][u], &own)) << (r * kQueriesPerBlock + u * L);
        }
    for (; candidates != 0; candidates &= candidates - 1) {
        const int32_t bit = __builtin_ctzll(candidates);
        const int32_t r = bit / kQueriesPerBlock;
        const int32_t w = bit % kQueriesPerBlock;
        const double distance = sum[r][w / L][w % L];
        if (distance < row[r][w] || (Ties && distance == row[r][w]))
            s.sink.offer(s.sink.context, w, columns[r], distance);
    }
}

template <typename V, bool Ties>
__attribute__((always_inline)) inline void scan_with_ties(const ReferenceScan& s)
{
    constexpr int32_t R = lanes_of<V>();
    static_assert(R * kQueriesPerBlock <= 64, "a group's candidates fit one 64-bit mask");
    int32_t m = 0;
    for (; m + R <= s.count; m += R)
        scan_group<V, R, Ties>(s, m);
    for (; m < s.count; ++m)
        scan_group<V, 1, Ties>(s, m);
}

template <typename V>
__attribute__((always_inline)) inline void scan_with(const ReferenceScan& s)
{
    if (s.offers_ties)
        scan_with_ties<V, true>(s);
    else
        scan_with_ties<V, false>(s);
}

__attribute__((flatten)) void scan_two(const ReferenceScan& s)
{
    scan_with<Lanes2>(s);
}

__attribute__((target("avx2"), flatten)) void scan_four(const ReferenceScan& s)
{
    scan_with<Lanes4>(s);
}

__attribute__((target("avx512f"), flatten)) void scan_eight(const ReferenceScan& s)
{
    scan_with<Lanes8>(s);
}

// Four pairs' differences of features k .. k + 3 (those at or past Fea_Dim +0.0, whose squares
// add +0.0 to a sum of squares, which leaves it as it is), transposed: lane c of d[j] is feature
// k + j of pair c. Each difference is the one rounded subtraction of the plain loop.
__attribute__((target("avx2"), always_inline)) inline void four_differences(const double* const* x,
                                                                           const double* const* q, int32_t k,
                                                                           int32_t Fea_Dim, __m256d d[4])
{
    __m256d r[4];
    if (k + 4 <= Fea_Dim) {
        for (int32_t c = 0; c < 4; ++c)
            r[c] = _mm256_sub_pd(_mm256_loadu_pd(x[c] + k), _mm256_loadu_pd(q[c] + k));
    } else {
        const __m256i present = _mm256_cmpgt_epi64(_mm256_set1_epi64x(Fea_Dim - k), _mm256_setr_epi64x(0, 1, 2, 3));
        for (int32_t c = 0; c < 4; ++c)
            r[c] = _mm256_sub_pd(_mm256_maskload_pd(x[c] + k, present), _mm256_maskload_pd(q[c] + k, present));
    }
    const __m256d t0 = _mm256_unpacklo_pd(r[0], r[1]);
    const __m256d t1 = _mm256_unpackhi_pd(r[0], r[1]);
    const __m256d t2 = _mm256_unpacklo_pd(r[2], r[3]);
    const __m256d t3 = _mm256_unpackhi_pd(r[2], r[3]);
    d[0] = _mm256_permute2f128_pd(t0, t2, 0x20);
    d[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
    d[2] = _mm256_permute2f128_pd(t0, t2, 0x31);
    d[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
}

// Eight pairs at a time, four in each vector: two chains of additions in flight, each lane the
// plain loop's sum in feature order. A last group of fewer repeats its last pair in the lanes left.
__attribute__((target("avx2"))) void pair_distances_four(const double* const* references,
                                                         const double* const* queries, int32_t count,
                                                         int32_t Fea_Dim, double* distances)
{
    for (int32_t e = 0; e < count; e += 8) {
        const int32_t n = std::min(8, count - e);
        const int32_t vectors = (n + 3) / 4;
        const double* x[8];
        const double* q[8];
        for (int32_t c = 0; c < 8; ++c) {
            x[c] = references[e + std::min(c, n - 1)];
            q[c] = queries[e + std::min(c, n - 1)];
        }
        __m256d sum[2] = {_mm256_setzero_pd(), _mm256_setzero_pd()};
        for (int32_t k = 0; k < Fea_Dim; k += 4)
            for (int32_t h = 0; h < vectors; ++h) {
                __m256d d[4];
                four_differences(x + 4 * h, q + 4 * h, k, Fea_Dim, d);
                for (int32_t j = 0; j < 4; ++j)
                    sum[h] = _mm256_add_pd(sum[h], _mm256_mul_pd(d[j], d[j]));
            }
        double out[8];
        _mm256_storeu_pd(out, sum[0]);
        _mm256_storeu_pd(out + 4, sum[1]);
        for (int32_t c = 0; c < n; ++c)
            distances[e + c] = out[c];
    }
}

// Extended register state that the operating system saves on a thread switch (XCR0).
unsigned long long saved_register_state()
{
    unsigned int low = 0;
    unsigned int high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (static_cast<unsigned long long>(high) << 32) | low;
}

} // namespace

DistanceLanes widest_distance_lanes()
{
    unsigned int a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d) || (c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0)
        return DistanceLanes::Two;
    // The system must save the wide registers on a thread switch: SSE and AVX state in XCR0, and
    // for 512 bits the mask and upper registers too.
    constexpr unsigned long long kVectorState = 0x6;
    constexpr unsigned long long kWideState = 0xe6;
    const unsigned long long state = saved_register_state();
    if ((state & kVectorState) != kVectorState || !__get_cpuid_count(7, 0, &a, &b, &c, &d))
        return DistanceLanes::Two;
    if ((state & kWideState) == kWideState && (b & bit_AVX512F) != 0)
        return DistanceLanes::Eight;
    return (b & bit_AVX2) != 0 ? DistanceLanes::Four : DistanceLanes::Two;
}

double reference_distance(const double* reference, const double* query, int32_t Fea_Dim)
{
    double sum = 0.0;
    for (int32_t k = 0; k < Fea_Dim; ++k) {
        const double d = reference[k] - query[k];
        sum = sum + d * d;
    }
    return sum;
}

void reference_distances(DistanceLanes lanes, const double* const* references, const double* const* queries,
                         int32_t count, int32_t Fea_Dim, double* distances)
{
    // Every processor with AVX-512F has AVX2 too.
    if (lanes != DistanceLanes::Two) {
        pair_distances_four(references, queries, count, Fea_Dim, distances);
        return;
    }
    int32_t e = 0;
    for (; e + 4 <= count; e += 4) {
        const double* x[4] = {references[e], references[e + 1], references[e + 2], references[e + 3]};
        const double* q[4] = {queries[e], queries[e + 1], queries[e + 2], queries[e + 3]};
        double sum[4] = {0.0, 0.0, 0.0, 0.0};
        for (int32_t k = 0; k < Fea_Dim; ++k)
            for (int32_t c = 0; c < 4; ++c) {
                const double d = x[c][k] - q[c][k];
                sum[c] = sum[c] + d * d;
            }
        for (int32_t c = 0; c < 4; ++c)
            distances[e + c] = sum[c];
    }
    for (; e < count; ++e)
        distances[e] = reference_distance(references[e], queries[e], Fea_Dim);
}

void interleave_query_block(const double* X_t, int32_t Fea_Dim, int32_t first_query, int32_t queries_in_block,
                            double* block_queries)
{
    // Lanes beyond the last query repeat it; their candidates are never asked for.
    for (int32_t w = 0; w < kQueriesPerBlock; ++w) {
        const int32_t query = first_query + (w < queries_in_block ? w : queries_in_block - 1);
        const double* q = X_t + static_cast<int64_t>(query) * Fea_Dim;
        for (int32_t k = 0; k < Fea_Dim; ++k)
            block_queries[static_cast<int64_t>(k) * kQueriesPerBlock + w] = q[k];
    }
}

void scan_references(DistanceLanes lanes, const ReferenceScan& scan)
{
    switch (lanes) {
    case DistanceLanes::Eight:
        scan_eight(scan);
        return;
    case DistanceLanes::Four:
        scan_four(scan);
        return;
    case DistanceLanes::Two:
        scan_two(scan);
        return;
    }
}
