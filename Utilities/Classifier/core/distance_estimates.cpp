#include "distance_estimates.h"

#include "vector_lanes.h"

#include <cpuid.h>
#include <immintrin.h>

#include <limits>

// Why a pruned reference is one the exact scan passes by.
//
// Notation: n features, u = 2^-53, eta = 2^-1074 (the smallest subnormal), x a reference, q a query,
// c the centre, s = |x - q| in real arithmetic. Round to nearest: fl(z) = z (1 + d) + e with
// |d| <= u, |e| <= eta / 2, and e = 0 for a sum or difference (their underflow is exact). Rounding
// is monotone, and an overflow gives +Inf, so lower bounds of nonnegative sums survive overflow.
// The argument needs n u <= 2^-22, which every 32-bit n meets.
//
// 1. The exact sum D (each (x_k - q_k)^2 rounded after the rounded difference, added in order from
//    0.0) is a sum of n nonnegative terms, each at least (1 - u)^3 (x_k - q_k)^2 - eta / 2, and each
//    passes through at most n - 1 rounded additions:
//        D >= (1 - u)^(n+2) s^2 - n eta / 2 >= (1 - (n + 2) u) s^2 - n eta / 2.
// 2. The centred features a_k = fl(x_k - c_k), b_k = fl(q_k - c_k) are differences, so
//    |(a_k - b_k) - (x_k - q_k)| <= u (|x_k - c_k| + |q_k - c_k|) <= u' (|a_k| + |b_k|), with
//    u' = u / (1 - u). With r = |a - b|, alpha = |a|^2, beta = |b|^2 and the triangle inequality,
//    s >= r - u' (sqrt(alpha) + sqrt(beta)); as r <= sqrt(alpha) + sqrt(beta),
//        s^2 >= r^2 - 2 u' (sqrt(alpha) + sqrt(beta))^2 >= r^2 - 4 u' (alpha + beta)
//    (trivially where r is below the subtracted term, since s^2 >= 0).
// 3. The norms A = fl(alpha), B = fl(beta) are plain sums of squares and the dot product P of a
//    and b a chain of fused multiply-adds, so |A - alpha| <= g alpha + n eta, likewise for B, and
//    |P - a.b| <= g sum |a_k b_k| + n eta <= g (alpha + beta) / 2 + n eta, with g = n u / (1 - n u).
//    The estimate is E = fl(S - 2 P) with S = fl(A + B) (doubling is exact); r^2 = alpha + beta -
//    2 a.b. Adding the two roundings of S and E (each at most u times a quantity below
//    2 (alpha + beta) (1 + 4 n u) + 4 n eta) to the errors above:
//        r^2 >= E - (2 g + 3 u) (1 + 4 n u) (alpha + beta) - 5 n eta,
//    and with alpha + beta <= (S + 2 n eta) (1 + 2 g + 2 u) and 2:
//        s^2 >= E - k S - 6 n eta,   k = (2 n + 9) u  >=  ((2 g + 3 u) (1 + 4 n u) + 4 u') (1 + 2 g + 2 u).
//    We use k = (2 n + 16) u.
// 4. By 1 and 3, D >= T (the exact scan then passes the reference by, as it takes only D < T) as
//    soon as E - k S >= T (1 + 2 (n + 2) u) + 7 n eta, for a threshold T >= 0.
// 5. The test as computed: G = fl(E - fl(2 k S)) >= H = fl(fl(T m) + L), with m = 1 + (4 n + 16) u
//    and L = 16 (n + 1) eta. Since fl(2 k S) >= 2 k S (1 - u) - eta / 2 >= k S - eta / 2 and G is a
//    rounded difference, E - k S >= G / (1 + u) - eta / 2; and H >= (T m (1 - u) - eta / 2 + L)
//    (1 - u). So G >= H gives E - k S >= T m (1 - u)^3 + L (1 - 2 u) - eta >= T (1 + 2 (n + 2) u)
//    + 7 n eta, which is 4's condition. A threshold of -Inf keeps nothing and H is -Inf: every
//    reference is passed by, rightly. A threshold of +Inf makes H +Inf, which no finite G reaches.
// 6. Norms up to 2^1000 keep every quantity above finite (|a.b| <= (alpha + beta) / 2); larger
//    ones, or any that is not finite, send the tile to the exact scan, as does a band of doubt
//    (k S + L) that is not small against the lanes' thresholds. A NaN anywhere fails the test and
//    leaves the reference to the exact sum.

namespace {

// The one fused operation of the plug-ins, here where its result is only an estimate: acc + a q,
// rounded once. Each width in its own instruction set, as in the exact scan.
__attribute__((target("avx2,fma"))) inline void add_product(Lanes4* acc, double a, const Lanes4* q)
{
    *acc = _mm256_fmadd_pd(_mm256_set1_pd(a), *q, *acc);
}

__attribute__((target("avx512f"))) inline void add_product(Lanes8* acc, double a, const Lanes8* q)
{
    *acc = _mm512_fmadd_pd(_mm512_set1_pd(a), *q, *acc);
}

// Bit l set where lane l of g is not at least lane l of h (NaN included).
__attribute__((target("avx2,fma"))) inline uint32_t below_or_unordered(const Lanes4* g, const Lanes4* h)
{
    return static_cast<uint32_t>(_mm256_movemask_pd(_mm256_cmp_pd(*g, *h, _CMP_NGE_UQ)));
}

__attribute__((target("avx512f"))) inline uint32_t below_or_unordered(const Lanes8* g, const Lanes8* h)
{
    return static_cast<uint32_t>(_mm512_cmp_pd_mask(*g, *h, _CMP_NGE_UQ));
}

// The doubts of several groups, handed to the sink together: their exact sums then go in batches
// of eight pairs, where one group leaves one or two. The thresholds only come down, so a group
// tested before the doubts ahead of it are decided leaves at most more in doubt.
struct Doubts {
    int32_t lanes[kMostDoubts];
    int32_t columns[kMostDoubts];
    int32_t count;
};

inline void hand_over(const EstimateScan& s, Doubts* doubts)
{
    if (doubts->count > 0)
        s.sink.check(s.sink.context, doubts->lanes, doubts->columns, doubts->count);
    doubts->count = 0;
}

// R references against the block: R x U accumulators, each broadcast feature serving U vectors of
// queries. Then the test of 5 above per (reference, lane), and the doubtful ones added to
// `doubts` in reference order (handed over first when they might not fit); returns how many there
// were.
template <typename V, int32_t R>
__attribute__((always_inline)) inline int32_t estimate_group(const EstimateScan& s, int32_t m, Doubts* doubts)
{
    constexpr int32_t L = lanes_of<V>();
    constexpr int32_t U = kQueriesPerBlock / L;
    const int32_t Fea_Dim = s.Fea_Dim;
    const double* a[R];
    for (int32_t r = 0; r < R; ++r)
        a[r] = s.centred + static_cast<int64_t>(m + r) * Fea_Dim;
    V acc[R][U];
    for (int32_t r = 0; r < R; ++r)
        for (int32_t u = 0; u < U; ++u)
            acc[r][u] = V{};
    for (int32_t k = 0; k < Fea_Dim; ++k) {
        V q[U];
        for (int32_t u = 0; u < U; ++u)
            load_lanes(&q[u], s.block_centred + static_cast<int64_t>(k) * kQueriesPerBlock + u * L);
        for (int32_t r = 0; r < R; ++r)
            for (int32_t u = 0; u < U; ++u)
                add_product(&acc[r][u], a[r][k], &q[u]);
    }
    V query_norms[U];
    for (int32_t u = 0; u < U; ++u)
        load_lanes(&query_norms[u], s.block_norms + u * L);
    uint64_t doubtful = 0;
    for (int32_t r = 0; r < R; ++r) {
        const double* row = s.thresholds + static_cast<int64_t>(s.threshold_rows[s.columns[m + r]]) * kQueriesPerBlock;
        const double A = s.norms[m + r];
        for (int32_t u = 0; u < U; ++u) {
            const V S = A + query_norms[u];
            const V E = S - (acc[r][u] + acc[r][u]);
            const V G = E - s.bounds.band * S;
            V T;
            load_lanes(&T, row + u * L);
            const V H = T * s.bounds.margin + s.bounds.floor;
            doubtful |= static_cast<uint64_t>(below_or_unordered(&G, &H)) << (r * kQueriesPerBlock + u * L);
        }
    }
    if (doubtful == 0)
        return 0;
    if (doubts->count + R * kQueriesPerBlock > kMostDoubts)
        hand_over(s, doubts);
    int32_t count = 0;
    for (; doubtful != 0; doubtful &= doubtful - 1, ++count) {
        const int32_t bit = __builtin_ctzll(doubtful);
        doubts->lanes[doubts->count + count] = bit % kQueriesPerBlock;
        doubts->columns[doubts->count + count] = s.columns[m + bit / kQueriesPerBlock];
    }
    doubts->count += count;
    return count;
}

// Whether the doubts after `references` have gone beyond the scan's allowance.
inline bool too_doubtful(const EstimateScan& s, int64_t doubts, int32_t references)
{
    return s.pairs_per_doubt > 0 &&
           doubts * s.pairs_per_doubt > static_cast<int64_t>(references) * s.lanes_in_use +
                                            static_cast<int64_t>(kDoubtsToSpare) * s.pairs_per_doubt;
}

template <typename V, int32_t R>
__attribute__((always_inline)) inline int32_t estimate_with(const EstimateScan& s)
{
    static_assert(R * kQueriesPerBlock <= 64, "a group's doubts fit one 64-bit mask");
    static_assert(R * kQueriesPerBlock <= kMostDoubts, "a group's doubts fit the batch");
    if (s.lanes_run != nullptr)
        *s.lanes_run = lanes_of<V>();
    Doubts doubts;
    doubts.count = 0;
    int64_t doubted = 0;
    int32_t m = 0;
    for (; m + R <= s.count; m += R) {
        doubted += estimate_group<V, R>(s, m, &doubts);
        if (too_doubtful(s, doubted, m + R)) {
            hand_over(s, &doubts);
            return m + R;
        }
    }
    for (; m < s.count; ++m)
        estimate_group<V, 1>(s, m, &doubts);
    hand_over(s, &doubts);
    return s.count;
}

// Six references: twelve accumulators, two vectors of queries and a broadcast fill the sixteen
// registers of AVX2.
__attribute__((target("avx2,fma"), flatten)) int32_t estimate_four(const EstimateScan& s)
{
    return estimate_with<Lanes4, 6>(s);
}

__attribute__((target("avx512f"), flatten)) int32_t estimate_eight(const EstimateScan& s)
{
    return estimate_with<Lanes8, 8>(s);
}

} // namespace

EstimateLanes widest_estimate_lanes()
{
    const DistanceLanes lanes = widest_distance_lanes();
    if (lanes == DistanceLanes::Eight)
        return EstimateLanes::Eight;
    unsigned int a = 0, b = 0, c = 0, d = 0;
    if (lanes == DistanceLanes::Four && __get_cpuid(1, &a, &b, &c, &d) && (c & bit_FMA) != 0)
        return EstimateLanes::Four;
    return EstimateLanes::None;
}

EstimateBounds estimate_bounds(int32_t Fea_Dim)
{
    const double n = Fea_Dim;
    const double u = 0x1p-53;
    const double eta = std::numeric_limits<double>::denorm_min();
    // Each product is exact: small integers times powers of two.
    return EstimateBounds{(4.0 * n + 32.0) * u, 1.0 + (4.0 * n + 16.0) * u, 16.0 * (n + 1.0) * eta};
}

double centre_features(const double* x, const double* centre, int32_t Fea_Dim, double* centred)
{
    double norm = 0.0;
    for (int32_t k = 0; k < Fea_Dim; ++k) {
        centred[k] = x[k] - centre[k];
        norm = norm + centred[k] * centred[k];
    }
    return norm;
}

double centre_query_block(const double* X_t, int32_t Fea_Dim, int32_t first_query, int32_t queries_in_block,
                          const double* centre, double* block_centred, double* block_norms)
{
    double largest = 0.0;
    for (int32_t w = 0; w < kQueriesPerBlock; ++w) {
        const int32_t query = first_query + (w < queries_in_block ? w : queries_in_block - 1);
        const double* q = X_t + static_cast<int64_t>(query) * Fea_Dim;
        double norm = 0.0;
        for (int32_t k = 0; k < Fea_Dim; ++k) {
            const double b = q[k] - centre[k];
            block_centred[static_cast<int64_t>(k) * kQueriesPerBlock + w] = b;
            norm = norm + b * b;
        }
        block_norms[w] = norm;
        // A NaN norm stays the largest, so the check below refuses it.
        largest = norm > largest || norm != norm ? norm : largest;
    }
    return largest;
}

bool estimates_can_prune(const EstimateBounds& bounds, double reference_norm, double query_norm,
                         const double* lane_bounds, int32_t lanes)
{
    const double limit = 0x1p1000;
    if (!(reference_norm <= limit && query_norm <= limit))
        return false;
    // The band of doubt at most a sixteenth of every lane's largest threshold: references beyond
    // 1.07 times a threshold are then ruled out, and few lie between.
    const double doubt = bounds.band * (reference_norm + query_norm) + bounds.floor;
    for (int32_t w = 0; w < lanes; ++w)
        if (!(16.0 * doubt <= lane_bounds[w]) && lane_bounds[w] != -std::numeric_limits<double>::infinity())
            return false;
    return true;
}

int32_t estimate_references(EstimateLanes lanes, const EstimateScan& scan)
{
    switch (lanes) {
    case EstimateLanes::Eight:
        return estimate_eight(scan);
    case EstimateLanes::Four:
        return estimate_four(scan);
    case EstimateLanes::None:
        break;
    }
    return 0;
}
