#include "distance_estimates.h"

#include "vector_lanes.h"

#include <cpuid.h>
#include <immintrin.h>

#include <algorithm>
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
//    As r^2 = alpha + beta - 2 a.b, by 2  s^2 >= (1 - g - 4 u') (alpha + beta) - 2 P - 2 n eta.
// The test takes two forms: the scan's, one comparison a pair against the threshold of its turn
// (4-6), and the split one of a search that decides the pairs in an order of its own, a margin per
// pair against a limit per threshold (7-9).
// 4. With alpha + beta >= (A + B - 2 n eta) / (1 + g):
//        s^2 >= (1 - kappa) (A + B) - 2 P - 4 n eta,   kappa = (2 g + 4 u') / (1 + g) <= (2 n + 6) u.
// 5. By 1 and 4, D > T (the exact scan then passes the reference by, as it takes only D < T) as
//    soon as (1 - kappa) (A + B) - 2 P >= T (1 + 2 (n + 2) u) + n eta + delta, for a threshold
//    T >= 0, with delta = 4 n eta: then s^2 >= T (1 + 2 (n + 2) u) + n eta and
//    D >= T (1 - (n + 2) u) (1 + 2 (n + 2) u) + n eta (1 - (n + 2) u) - n eta / 2 > T, the n eta
//    term giving the strictness, so a reference at the threshold's own distance is never ruled
//    out either (a search that meets the references out of column order needs that for ties).
// 6. The scan's test as computed, in halves, one comparison a pair: with h = (1 - b) / 2 for the
//    band b, l = L / 2 for the floor L, and half the margin m = 1 + (4 n + 16) u (each halving
//    exact), the estimate rules the reference out where P <= Z, Z = fl(X + fl(Y - H)),
//    X = fl(A h), Y = fl(fl(B h) - l) and H = fl(T m / 2). X, fl(B h), l and H are nonnegative;
//    each of the three rounded additions errs by at most u times the sum of the magnitudes that
//    it adds, at most (1 + u)^2 (X + fl(B h) + l + H), so
//        Z <= (1 + 4 u) (X + fl(B h)) - (1 - 4 u) (l + H)
//          <= (1 + 6 u) h (A + B) + 2 eta - (1 - 4 u) (l + H),
//    and H >= T (m / 2) (1 - u) - eta / 2. So 2 P <= 2 Z gives, as b >= kappa + 7 u (b = (4 n + 32) u),
//        (1 - kappa) (A + B) - 2 P >= (1 - 5 u) m T + (1 - 4 u) L - 6 eta
//                                  >= T (1 + 2 (n + 2) u) + n eta + delta
//    with L = 16 (n + 1) eta, which is 5's condition. A threshold of -Inf keeps nothing and H is
//    -Inf, Z +Inf: every reference is passed by, rightly. A threshold of +Inf makes Z -Inf, which
//    no finite P reaches; one so large that H overflows does the same.
// 7. The split form's estimate is E = fl(S - 2 P) with S = fl(A + B) (doubling is exact). Adding
//    the two roundings of S and E (each at most u times a quantity below 2 (alpha + beta)
//    (1 + 4 n u) + 4 n eta) to the errors of 3:
//        r^2 >= E - (2 g + 3 u) (1 + 4 n u) (alpha + beta) - 5 n eta,
//    and with alpha + beta <= (S + 2 n eta) (1 + 2 g + 2 u) and 2:
//        s^2 >= E - k S - 6 n eta,   k = (2 n + 9) u  >=  ((2 g + 3 u) (1 + 4 n u) + 4 u') (1 + 2 g + 2 u).
//    We use k = (2 n + 16) u.
// 8. By 1 and 7, D > T as soon as E - k S >= T (1 + 2 (n + 2) u) + 7 n eta, for a threshold
//    T >= 0: then D >= T (1 - (n + 2) u) (1 + 2 (n + 2) u) + n eta (1 - (n + 2) u) - n eta / 2 > T,
//    as in 5.
// 9. The split test as computed: the margin G = fl(E - fl(2 k S)) of a pair against the limit
//    H = fl(fl(T m) + L) of a threshold, with the same m and L as 6, rules the reference out where
//    G >= H. Since fl(2 k S) >= 2 k S (1 - u) - eta / 2 >= k S - eta / 2 and G is a rounded
//    difference, E - k S >= G / (1 + u) - eta / 2; and H >= (T m (1 - u) - eta / 2 + L) (1 - u).
//    So G >= H gives E - k S >= T m (1 - u)^3 + L (1 - 2 u) - eta >= T (1 + 2 (n + 2) u) + 7 n eta,
//    which is 8's condition. A threshold of -Inf makes H -Inf: every reference is passed by,
//    rightly. A threshold of +Inf makes H +Inf, which no finite G reaches.
// 10. Norms up to 2^1000 keep every quantity above finite (|a.b| <= (alpha + beta) / 2); larger
//    ones, or any that is not finite, send the tile to the exact scan, as does a band of doubt
//    (b (A + B) + L, with b = 2 k in the split form) that is not small against the lanes'
//    thresholds. A NaN anywhere fails either test and leaves the reference to the exact sum.

// The same in float32. Let v = 2^-24 and mu = 2^-150 (half float32's smallest subnormal); the
// centred features a_k, b_k and the norms A, B, S are those of double above, and n <= 4096, so
// that n v <= 2^-12.
// 11. Each a_k rounded to float32 is a'_k = a_k + d_k with |d_k| <= v |a_k| + mu (no overflow:
//    see 13), likewise b'_k = b_k + e_k. Then |a'_k b'_k - a_k b_k| <= (2 v + v^2) |a_k b_k| +
//    mu (1 + v) (|a_k| + |b_k|) + mu^2. By Cauchy-Schwarz sum |a_k| <= sqrt(n alpha), and
//    mu sqrt(n alpha) <= (v alpha + n mu^2 / v) / 2, so over all k, with mu^2 / v = 2^-276:
//        |a'.b' - a.b| <= v (3 + 2 v) (alpha + beta) / 2 + n 2^-275,
//    and sum |a'_k b'_k| <= (1 + 4 v) (alpha + beta) / 2 + n 2^-275.
// 12. The float32 sum is two chains of fused multiply-adds from 0, over the even and the odd
//    features (the odd one padded with 0 x 0, which adds nothing exactly), then one addition of the
//    two: each product passes through at most n roundings (for n = 1 the addition is exact), and
//    there are n + 1 roundings in all, each to within v of its exact result plus mu. So the sum P
//    (widened to double, exactly) has |P - a'.b'| <= g' sum |a'_k b'_k| + 2 (n + 1) mu with
//    g' = n v / (1 - n v). With 11, |P - a.b| <= c (alpha + beta) + 3 (n + 1) mu,
//    c = v (3 + 2 v) / 2 + g' (1 + 4 v) / 2, where g' <= n v (1 + 2^-11), so 2 c <= 3 v + 2 v^2 +
//    n v (1 + 2^-10) <= (n + 8) v for every n up to 4096. Following 3 with c in place of g / 2 and
//    3 (n + 1) mu in place of n eta:
//    - the scan's form as in 4:  s^2 >= (1 - kappa) (A + B) - 2 P - 6 (n + 1) mu - 2 n eta, with
//      kappa <= g + 2 c + 4 u', so kappa + 7 u <= (n + 9) v;
//    - the split form as in 7 (S and E rounded as before, to within u of quantities below
//      2 (alpha + beta) (1 + g + c + u) plus a few n mu):
//          s^2 >= E - K (alpha + beta) - 7 (n + 1) mu - 2 n eta,
//          K = g + 2 c + 3 u (1 + 2 g + 2 c) + 4 u',
//      and with alpha + beta <= (S + 2 n eta) (1 + 2 g + 2 u):  s^2 >= E - k S - 8 (n + 1) mu,
//      where k = (n + 8) v >= K (1 + 2 g + 2 u) for every n up to 4096 (checked in exact rational
//      arithmetic; at 4096 the ratio is 0.999).
// 13. Then both forms hold with the band b = 2 k = (2 n + 16) v (in the scan's form at least
//    kappa + 7 u), the same m, and L = 16 (n + 1) mu: in 5 and 6 with delta = 6 (n + 1) mu +
//    2 n eta, L covering delta, n eta and 6 eta; in 8 and 9 L covers 8 (n + 1) mu and n eta with
//    8 (n + 1) mu to spare. The n eta term that 5 and 8 need stays, so D > T in float32 too.
//    Squared norms up to 2^100 keep every |a_k| below 2^50 and every float32 partial sum below
//    2^102, far from float32's overflow; larger ones send the tile to the double estimates.
//    Features below float32's normal range cost only the mu terms: the floor L then weighs
//    against thresholds near 1e-43, where the double estimates serve.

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
// queries, their dot products left in P.
template <typename V, int32_t R>
__attribute__((always_inline)) inline void double_products(const EstimateScan& s, int32_t m,
                                                            V (*P)[kQueriesPerBlock / lanes_of<V>()])
{
    constexpr int32_t L = lanes_of<V>();
    constexpr int32_t U = kQueriesPerBlock / L;
    const int32_t Fea_Dim = s.Fea_Dim;
    const double* a[R];
    for (int32_t r = 0; r < R; ++r)
        a[r] = s.centred + static_cast<int64_t>(m + r) * Fea_Dim;
    for (int32_t r = 0; r < R; ++r)
        for (int32_t u = 0; u < U; ++u)
            P[r][u] = V{};
    for (int32_t k = 0; k < Fea_Dim; ++k) {
        V q[U];
        for (int32_t u = 0; u < U; ++u)
            load_lanes(&q[u], s.block_centred + static_cast<int64_t>(k) * kQueriesPerBlock + u * L);
        for (int32_t r = 0; r < R; ++r)
            for (int32_t u = 0; u < U; ++u)
                add_product(&P[r][u], a[r][k], &q[u]);
    }
}

// The same from the float32 copies, two features at a time: a vector of eight float32 lanes holds
// features 2p and 2p + 1 of four queries, and one 64-bit broadcast gives a reference's pair, so
// that each load serves two multiply-adds. The accumulators' even and odd lanes (sums over the
// even and the odd features) are then added pairwise, and widen exactly to double for the test;
// the block's float32 layout (round_block_to_single) puts the queries in order after that sum.
template <int32_t R>
__attribute__((target("avx2,fma"))) inline void single_products(const EstimateScan& s, int32_t m, Lanes4 (*P)[2])
{
    static_assert(kQueriesPerBlock == 8, "a block fills two vectors of float32 feature pairs");
    const int32_t stride = single_stride(s.Fea_Dim);
    const float* a[R];
    for (int32_t r = 0; r < R; ++r)
        a[r] = s.single_centred + static_cast<int64_t>(m + r) * stride;
    __m256 acc[R][2];
    for (int32_t r = 0; r < R; ++r)
        acc[r][0] = acc[r][1] = _mm256_setzero_ps();
    for (int32_t k = 0; k < stride; k += 2) {
        const float* pair = s.single_block_centred + static_cast<int64_t>(k) * kQueriesPerBlock;
        const __m256 q0 = _mm256_loadu_ps(pair), q1 = _mm256_loadu_ps(pair + 8);
        for (int32_t r = 0; r < R; ++r) {
            double two;
            __builtin_memcpy(&two, a[r] + k, sizeof two);
            const __m256 b = _mm256_castpd_ps(_mm256_set1_pd(two));
            acc[r][0] = _mm256_fmadd_ps(b, q0, acc[r][0]);
            acc[r][1] = _mm256_fmadd_ps(b, q1, acc[r][1]);
        }
    }
    for (int32_t r = 0; r < R; ++r) {
        const __m256 sums = _mm256_hadd_ps(acc[r][0], acc[r][1]);
        P[r][0] = _mm256_cvtps_pd(_mm256_castps256_ps128(sums));
        P[r][1] = _mm256_cvtps_pd(_mm256_extractf128_ps(sums, 1));
    }
}

// The margin G of the split test of 9 above, from a reference's squared norm A, the queries'
// norms and their dot products P.
template <typename V>
__attribute__((always_inline)) inline void test_margin(const EstimateScan& s, double A, const V& query_norms,
                                                       const V& P, V* G)
{
    const V S = A + query_norms;
    const V E = S - (P + P);
    *G = E - s.bounds.band * S;
}

// What the scan's test of 6 above takes from the scan alone: h, half the margin, and Y of every lane.
template <typename V>
struct TestConstants {
    double half_scale;
    double half_margin;
    V lane_terms[kQueriesPerBlock / lanes_of<V>()];
};

template <typename V>
__attribute__((always_inline)) inline TestConstants<V> test_constants(const EstimateScan& s)
{
    constexpr int32_t L = lanes_of<V>();
    // Halving and 1 - band are exact: the band is a small integer times a power of two.
    TestConstants<V> c{0.5 * (1.0 - s.bounds.band), 0.5 * s.bounds.margin, {}};
    for (int32_t u = 0; u < kQueriesPerBlock / L; ++u) {
        V norms;
        load_lanes(&norms, s.block_norms + u * L);
        c.lane_terms[u] = norms * c.half_scale - 0.5 * s.bounds.floor;
    }
    return c;
}

// The test of 6 above per (reference, lane) on the dot products P of references m .. m + R - 1,
// and the doubtful ones of references m + from on added to `doubts` in reference order (handed
// over first when they might not fit); returns how many there were.
template <typename V, int32_t R>
__attribute__((always_inline)) inline int32_t test_group(const EstimateScan& s, const TestConstants<V>& c, int32_t m,
                                                         int32_t from, const V (*P)[kQueriesPerBlock / lanes_of<V>()],
                                                         Doubts* doubts)
{
    static_assert(R * kQueriesPerBlock <= 64, "a group's doubts fit one 64-bit mask");
    constexpr int32_t L = lanes_of<V>();
    constexpr int32_t U = kQueriesPerBlock / L;
    uint64_t doubtful = 0;
    for (int32_t r = 0; r < R; ++r) {
        const double* row = s.thresholds + static_cast<int64_t>(s.threshold_rows[s.columns[m + r]]) * kQueriesPerBlock;
        const double X = s.norms[m + r] * c.half_scale;
        for (int32_t u = 0; u < U; ++u) {
            V T;
            load_lanes(&T, row + u * L);
            const V Z = X + (c.lane_terms[u] - T * c.half_margin);
            doubtful |= static_cast<uint64_t>(below_or_unordered(&Z, &P[r][u])) << (r * kQueriesPerBlock + u * L);
        }
    }
    doubtful &= ~uint64_t{0} << (from * kQueriesPerBlock);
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

// The dot products of references m .. m + R - 1 in double or, with Single, in float32, and the
// doubts of those from m + from on.
template <typename V, int32_t R, bool Single>
__attribute__((always_inline)) inline int32_t estimate_group(const EstimateScan& s, const TestConstants<V>& c,
                                                             int32_t m, int32_t from, Doubts* doubts)
{
    V P[R][kQueriesPerBlock / lanes_of<V>()];
    if constexpr (Single)
        single_products<R>(s, m, P);
    else
        double_products<V, R>(s, m, P);
    // Tested in equal parts of at most eight references, whose doubts fit one mask.
    constexpr int32_t T = R <= 8 ? R : R % 8 == 0 ? 8 : R / 2;
    static_assert(R % T == 0 && T <= 8, "whole tests of at most eight references");
    int32_t count = 0;
    for (int32_t t = 0; t < R; t += T)
        if (from < t + T)
            count += test_group<V, T>(s, c, m + t, std::max(from - t, 0), P + t, doubts);
    return count;
}

// The margins of references m .. m + R - 1, stored in reference order.
template <typename V, int32_t R, bool Single>
__attribute__((always_inline)) inline void margin_group(const EstimateScan& s, int32_t m, double* margins)
{
    constexpr int32_t L = lanes_of<V>();
    constexpr int32_t U = kQueriesPerBlock / L;
    V P[R][U];
    if constexpr (Single)
        single_products<R>(s, m, P);
    else
        double_products<V, R>(s, m, P);
    V query_norms[U];
    for (int32_t u = 0; u < U; ++u)
        load_lanes(&query_norms[u], s.block_norms + u * L);
    for (int32_t r = 0; r < R; ++r)
        for (int32_t u = 0; u < U; ++u) {
            V G;
            test_margin(s, s.norms[m + r], query_norms[u], P[r][u], &G);
            __builtin_memcpy(margins + static_cast<int64_t>(m + r) * kQueriesPerBlock + u * L, &G, sizeof G);
        }
}

template <typename V, int32_t R, bool Single = false>
__attribute__((always_inline)) inline void margins_with(const EstimateScan& s, double* margins)
{
    if (s.lanes_run != nullptr)
        *s.lanes_run = Single ? 2 * lanes_of<V>() : lanes_of<V>();
    int32_t m = 0;
    for (; m + R <= s.count; m += R)
        margin_group<V, R, Single>(s, m, margins);
    for (; m < s.count; ++m)
        margin_group<V, 1, Single>(s, m, margins);
}

// Whether the doubts after `references` have gone beyond the scan's allowance.
inline bool too_doubtful(const EstimateScan& s, int64_t doubts, int32_t references)
{
    return s.pairs_per_doubt > 0 &&
           doubts * s.pairs_per_doubt > static_cast<int64_t>(references) * s.lanes_in_use +
                                            static_cast<int64_t>(kDoubtsToSpare) * s.pairs_per_doubt;
}

template <typename V, int32_t R, bool Single = false>
__attribute__((always_inline)) inline int32_t estimate_with(const EstimateScan& s)
{
    static_assert(R * kQueriesPerBlock <= kMostDoubts, "a group's doubts fit the batch");
    if (s.lanes_run != nullptr)
        *s.lanes_run = Single ? 2 * lanes_of<V>() : lanes_of<V>();
    const TestConstants<V> c = test_constants<V>(s);
    Doubts doubts;
    doubts.count = 0;
    int64_t doubted = 0;
    int32_t m = 0;
    for (; m + R <= s.count; m += R) {
        doubted += estimate_group<V, R, Single>(s, c, m, 0, &doubts);
        if (too_doubtful(s, doubted, m + R)) {
            hand_over(s, &doubts);
            return m + R;
        }
    }
    // The last few in one more whole group, which ends with them and tells of their doubts alone:
    // one at a time, each reference's chain of multiply-adds would wait on the one before.
    if (m < s.count && s.count >= R)
        estimate_group<V, R, Single>(s, c, s.count - R, m - (s.count - R), &doubts);
    else
        for (; m < s.count; ++m)
            estimate_group<V, 1, Single>(s, c, m, 0, &doubts);
    hand_over(s, &doubts);
    return s.count;
}

// Six references: twelve accumulators, two vectors of queries and a broadcast fill the sixteen
// registers of AVX2.
__attribute__((target("avx2,fma"), flatten)) int32_t estimate_four(const EstimateScan& s)
{
    return estimate_with<Lanes4, 6>(s);
}

// Six references in float32: twelve accumulators, two vectors of queries and a broadcast, as in
// double, for twice the pairs.
__attribute__((target("avx2,fma"), flatten)) int32_t estimate_single_eight(const EstimateScan& s)
{
    return estimate_with<Lanes4, 6, true>(s);
}

__attribute__((target("avx512f"), flatten)) int32_t estimate_eight(const EstimateScan& s)
{
    return estimate_with<Lanes8, 8>(s);
}

// The same register blocks for the margins alone.
__attribute__((target("avx2,fma"), flatten)) void margins_four(const EstimateScan& s, double* margins)
{
    margins_with<Lanes4, 6>(s, margins);
}

__attribute__((target("avx2,fma"), flatten)) void margins_single_eight(const EstimateScan& s, double* margins)
{
    margins_with<Lanes4, 6, true>(s, margins);
}

__attribute__((target("avx512f"), flatten)) void margins_eight(const EstimateScan& s, double* margins)
{
    margins_with<Lanes8, 8>(s, margins);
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
    return EstimateBounds{(4.0 * n + 32.0) * u, 1.0 + (4.0 * n + 16.0) * u, 16.0 * (n + 1.0) * eta, 0x1p1000};
}

EstimateBounds single_estimate_bounds(int32_t Fea_Dim)
{
    const double n = Fea_Dim;
    const double u = 0x1p-53, v = 0x1p-24, mu = 0x1p-150;
    const double limit = Fea_Dim <= 4096 ? 0x1p100 : -1.0;
    return EstimateBounds{(2.0 * n + 16.0) * v, 1.0 + (4.0 * n + 16.0) * u, 16.0 * (n + 1.0) * mu, limit};
}

namespace {

// The nearest float32 (beyond float32's range an infinity of the same sign, where the norms'
// limit keeps the float32 estimates from serving): the processor's conversion, with no
// conversion out of range in the language's terms. SSE2, which every x86-64 processor has.
float to_single(double value)
{
    return _mm_cvtss_f32(_mm_cvtsd_ss(_mm_setzero_ps(), _mm_set_sd(value)));
}

} // namespace

int32_t single_stride(int32_t Fea_Dim)
{
    return Fea_Dim + Fea_Dim % 2;
}

void round_references_to_single(const double* centred, int32_t count, int32_t Fea_Dim, float* rounded)
{
    const int32_t stride = single_stride(Fea_Dim);
    for (int32_t m = 0; m < count; ++m) {
        const double* from = centred + static_cast<int64_t>(m) * Fea_Dim;
        float* to = rounded + static_cast<int64_t>(m) * stride;
        int32_t k = 0;
        // Two at a time: a tile of references is rounded once for every block that takes it.
        for (; k + 2 <= Fea_Dim; k += 2)
            _mm_storel_pi(reinterpret_cast<__m64*>(to + k), _mm_cvtpd_ps(_mm_loadu_pd(from + k)));
        for (; k < Fea_Dim; ++k)
            to[k] = to_single(from[k]);
        if (stride > Fea_Dim)
            to[Fea_Dim] = 0.0f;
    }
}

void round_block_to_single(const double* block_centred, int32_t Fea_Dim, float* rounded)
{
    // Vector h of pair p holds, in lanes 2 j and 2 j + 1, features 2 p and 2 p + 1 of query
    // (j & 1) + 2 h + 4 (j >> 1): the pairwise sum of the two vectors' lanes then runs in query order.
    const int32_t stride = single_stride(Fea_Dim);
    for (int32_t k = 0; k < stride; k += 2)
        for (int32_t h = 0; h < 2; ++h)
            for (int32_t j = 0; j < 4; ++j) {
                const int32_t w = (j & 1) + 2 * h + 4 * (j >> 1);
                float* to = rounded + static_cast<int64_t>(k) * kQueriesPerBlock + 8 * h + 2 * j;
                for (int32_t e = 0; e < 2; ++e) {
                    const int64_t from = static_cast<int64_t>(k + e) * kQueriesPerBlock + w;
                    to[e] = k + e < Fea_Dim ? to_single(block_centred[from]) : 0.0f;
                }
            }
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
    if (!(reference_norm <= bounds.limit && query_norm <= bounds.limit))
        return false;
    // The band of doubt at most a sixteenth of every lane's largest threshold: references beyond
    // 1.07 times a threshold are then ruled out, and few lie between.
    const double doubt = bounds.band * (reference_norm + query_norm) + bounds.floor;
    for (int32_t w = 0; w < lanes; ++w)
        if (!(16.0 * doubt <= lane_bounds[w]) && lane_bounds[w] != -std::numeric_limits<double>::infinity())
            return false;
    return true;
}

TileEstimates tile_estimates(const EstimateBounds& bounds, const EstimateBounds* single, double reference_norm,
                             double query_norm, const double* lane_bounds, int32_t lanes)
{
    if (single != nullptr && estimates_can_prune(*single, reference_norm, query_norm, lane_bounds, lanes))
        return TileEstimates::Single;
    if (estimates_can_prune(bounds, reference_norm, query_norm, lane_bounds, lanes))
        return TileEstimates::Double;
    return TileEstimates::None;
}

int32_t estimate_references(EstimateLanes lanes, const EstimateScan& scan)
{
    switch (lanes) {
    case EstimateLanes::Eight:
        return estimate_eight(scan);
    case EstimateLanes::Four:
        return scan.single_centred != nullptr ? estimate_single_eight(scan) : estimate_four(scan);
    case EstimateLanes::None:
        break;
    }
    return 0;
}

void estimate_margins(EstimateLanes lanes, const EstimateScan& scan, double* margins)
{
    switch (lanes) {
    case EstimateLanes::Eight:
        margins_eight(scan, margins);
        return;
    case EstimateLanes::Four:
        if (scan.single_centred != nullptr)
            margins_single_eight(scan, margins);
        else
            margins_four(scan, margins);
        return;
    case EstimateLanes::None:
        return;
    }
}
