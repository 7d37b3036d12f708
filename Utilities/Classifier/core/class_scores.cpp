#include "class_scores.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "shared/cache_prefetch.h"
#include "runtime_log.h"
#include "vector_lanes.h"

double prior_score_term(double prior)
{
    return -2.0 * std::log(prior);
}

double gaussian_score(const double* x, const double* m, const double* v, int32_t Fea_Dim, double start)
{
    double s = start;
    for (int32_t k = 0; k < Fea_Dim; ++k) {
        const double d = x[k] - m[k];
        s = (s + std::log(v[k])) + (d * d) / v[k];
    }
    return s;
}

namespace {

// A bound's features go two at a time, in GCC's vector types (vector_lanes.h): few enough
// running sums to stay in registers.
typedef uint64_t Bits2 __attribute__((vector_size(16)));

struct BoundSums {
    Lanes2 quotients; // (x - m)^2 / w, within 3 roundings of the score's
    Lanes2 size;      // above |ln w| and the quotients: w + 1 / w - 1 > |ln w|
    Lanes2 product;   // the mantissas of a block's variances, each in [1, 2)
    Bits2 exponents;  // the variances' biased binary exponents
    Bits2 signs;      // every variance's bits or-ed: a negative one sets the sign bit
};

// Without a span (kSpan false) `added` holds what adjusted_variances adds to each lane's variance,
// the floor or 0, and the terms are those of the score. With a span, the variance w may be anything
// in [v, v + added], and the terms are the lowest of ln w + d^2 / w there: at u, d^2 clamped to
// that span.
template <bool kSpan>
inline void add_features(const double* x, const double* m, const double* v, Lanes2 added, BoundSums* b)
{
    Lanes2 xs, ms, vs;
    load_lanes(&xs, x);
    load_lanes(&ms, m);
    load_lanes(&vs, v);
    const Lanes2 d = xs - ms;
    const Lanes2 a = d * d;
    Lanes2 u = vs + added, top = u, r, q;
    if (kSpan) {
        r = 1.0 / vs;
        const Lanes2 inside = a >= vs ? Lanes2{} + 1.0 : a * r;
        u = a >= top ? top : (a >= vs ? a : vs);
        q = a >= top ? a * (1.0 / top) : inside;
        b->size = b->size + ((top + r) + a * r);
    } else {
        r = 1.0 / u;
        q = a * r;
        b->size = b->size + ((u + r) + q);
    }
    // |ln w| < w + 1 / w - 1 for w > 0, so the size is above |ln w|, |ln u| and the score's
    // quotients, at most d^2 / v.
    b->quotients = b->quotients + q;
    Bits2 bits;
    __builtin_memcpy(&bits, kSpan ? &vs : &u, sizeof bits);
    b->signs = b->signs | bits;
    __builtin_memcpy(&bits, &u, sizeof bits);
    b->exponents = b->exponents + (bits >> 52);
    bits = (bits & 0x000fffffffffffffull) | 0x3ff0000000000000ull;
    Lanes2 mantissas;
    __builtin_memcpy(&mantissas, &bits, sizeof bits);
    b->product = b->product * mantissas;
}

template <bool kSpan>
ScoreBounds bounds_of(const double* x, const double* m, const double* v, int32_t Fea_Dim, double start, double added)
{
    constexpr double kUnit = std::numeric_limits<double>::epsilon() / 2.0;
    constexpr double kLn2 = 0.6931471805599453;
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr int32_t kLanes = lanes_of<Lanes2>();
    // A product of 64 mantissas stays below 2^64.
    constexpr int32_t kMantissaBlock = 64;
    BoundSums b{Lanes2{} + 0.0, Lanes2{} + 0.0, Lanes2{} + 1.0, Bits2{} + 0, Bits2{} + 0};
    double logs = 0.0;
    const int32_t whole = Fea_Dim - Fea_Dim % kLanes;
    for (int32_t k0 = 0; k0 < whole; k0 += std::min(kMantissaBlock, whole - k0)) {
        const int32_t k1 = k0 + std::min(kMantissaBlock, whole - k0);
        b.product = Lanes2{} + 1.0;
        for (int32_t k = k0; k < k1; k += kLanes)
            add_features<kSpan>(x + k, m + k, v + k, Lanes2{} + added, &b);
        logs = logs + std::log(b.product[0] * b.product[1]);
    }
    // An odd last feature, beside a padding of variance 1 and no deviation.
    if (whole < Fea_Dim) {
        const double xs[kLanes] = {x[whole] - m[whole], 0.0};
        const double zeros[kLanes] = {0.0, 0.0};
        const double vs[kLanes] = {v[whole], 1.0};
        b.product = Lanes2{} + 1.0;
        add_features<kSpan>(xs, zeros, vs, Lanes2{added, 0.0}, &b);
        logs = logs + std::log(b.product[0] * b.product[1]);
    }
    const Bits2 signs = b.signs;
    const double quotients = b.quotients[0] + b.quotients[1];
    const double size = std::fabs(start) + (b.size[0] + b.size[1]);
    const uint64_t exponents = b.exponents[0] + b.exponents[1];
    // Variances from 1e-300 to 1e300 (so normal), finite quotients and start: else nothing is
    // known. Every rounding of the score's 2 Fea_Dim additions, of these sums and of the
    // logarithms is a small part of the size.
    if (((signs[0] | signs[1]) >> 63) != 0 || !(size <= 1e300))
        return ScoreBounds{-kInf, kInf};
    const int64_t padded = whole < Fea_Dim ? whole + kLanes : whole;
    const double binary = static_cast<double>(static_cast<int64_t>(exponents) - 1023 * padded);
    const double estimate = (start + (logs + binary * kLn2)) + quotients;
    const double margin = (8.0 * (static_cast<double>(Fea_Dim) + 64.0) * kUnit + 4e-13) * size;
    return ScoreBounds{estimate - margin, kSpan ? kInf : estimate + margin};
}

} // namespace

void gaussian_score_bounds(const double* x, const double* m, const double* v, int32_t Fea_Dim, double start,
                           const double* floors, int32_t Num_Floors, ScoreBounds* bounds)
{
    // Adding 0 leaves a variance as adjusted_variances leaves it, but for a negative zero, whose
    // score is not finite and whose reciprocal makes the size infinite.
    for (int32_t j = 0; j < Num_Floors; ++j)
        bounds[j] = bounds_of<false>(x, m, v, Fea_Dim, start, floors[j] > 0.0 ? floors[j] : 0.0);
}

double gaussian_score_span_bound(const double* x, const double* m, const double* v, int32_t Fea_Dim, double start,
                                 double added)
{
    return added >= 0.0 ? bounds_of<true>(x, m, v, Fea_Dim, start, added).lower
                        : -std::numeric_limits<double>::infinity();
}

void class_scores(const double* X, int32_t Fea_Dim, int32_t Num_y_t, const double* locmeans, const double* locvars,
                  const double* priors, int32_t Num_Classes, double* expscore)
{
    // No class, no score; queries may still number 2^31 - 1, so skip their loop rather than idle
    // through it.
    if (Num_Classes == 0)
        return;
    const int64_t class_stride = static_cast<int64_t>(Num_y_t) * Fea_Dim;
    for (int32_t i = 0; i < Num_y_t; ++i) {
        const double* x = X + static_cast<int64_t>(i) * Fea_Dim;
        for (int32_t j = 0; j < Num_Classes; ++j) {
            const int64_t column = (static_cast<int64_t>(i) + static_cast<int64_t>(Num_y_t) * j) * Fea_Dim;
            const double* m = locmeans + column;
            const double* v = locvars + column;
            // The next pair's columns (the next class's, or the next query's first) lie far from
            // this pair's, where the hardware does not look ahead; asked for now, they arrive
            // while this pair's logarithms run.
            const bool last_class = j + 1 == Num_Classes;
            if (!last_class || i + 1 < Num_y_t) {
                const int64_t next = last_class ? (static_cast<int64_t>(i) + 1) * Fea_Dim : column + class_stride;
                prefetch_column(locmeans + next, Fea_Dim);
                prefetch_column(locvars + next, Fea_Dim);
            }
            expscore[i + static_cast<int64_t>(Num_y_t) * j] =
                gaussian_score(x, m, v, Fea_Dim, prior_score_term(priors[j]));
        }
    }
}
