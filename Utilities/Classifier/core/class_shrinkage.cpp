/*
 * Sums labelled columns into a mean, spread and variance for each class, takes one sample back out
 * of those moments, and blends local moments with them. whole_class_moments has to run first,
 * since it fills the tables and the member lists that class_samples turns into a view.
 * moments_leaving_out corrects the stored moments by arithmetic where that is accurate and goes
 * back to the samples through that view where it is not. Full and left-out spreads both become
 * variances in whole_class_variances. The caller owns every table; nothing is allocated here.
 */
#include "class_shrinkage.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

double* column(double* table, int32_t Fea_Dim, int32_t c)
{
    // Widened before multiplying: 50000 features times class 50000 is already beyond 32 bits.
    return table + static_cast<int64_t>(c) * Fea_Dim;
}

double feature_of(ClassSamples s, int32_t j, int32_t k)
{
    return s.X[static_cast<int64_t>(s.columns[j]) * s.Fea_Dim + k];
}

// The position among the samples of the first with x's bits in every feature, or -1.
int32_t position_of(const double* x, ClassSamples s)
{
    // Comparing bytes lets a NaN match itself and keeps 0.0 apart from -0.0, which == would not.
    for (int32_t j = 0; j < s.n; ++j)
        if (std::memcmp(x, s.X + static_cast<int64_t>(s.columns[j]) * s.Fea_Dim, sizeof(double) * s.Fea_Dim) == 0)
            return j;
    return -1;
}

// Feature k's mean and spread over the samples but the one at `skipped`, in the order and the
// steps of whole_class_moments.
void moments_without(ClassSamples s, int32_t skipped, int32_t k, double* mean, double* spread)
{
    double sum = 0.0;
    for (int32_t j = 0; j < s.n; ++j)
        if (j != skipped)
            sum = sum + feature_of(s, j, k);
    // Needs n >= 2; moments_leaving_out skips a class of one before calling.
    const double m = sum / static_cast<double>(s.n - 1);
    double squares = 0.0;
    for (int32_t j = 0; j < s.n; ++j)
        if (j != skipped) {
            const double d = feature_of(s, j, k) - m;
            squares = squares + d * d;
        }
    *mean = m;
    *spread = squares;
}

} // namespace

void whole_class_moments(const double* X, int32_t Fea_Dim, const int32_t* class_of, int32_t Num_Labelled,
                         int32_t Num_Classes, WholeClasses whole)
{
    const int64_t cells = static_cast<int64_t>(Fea_Dim) * Num_Classes;
    std::fill(whole.mean, whole.mean + cells, 0.0);
    std::fill(whole.spread, whole.spread + cells, 0.0);
    std::fill(whole.size, whole.size + Num_Classes, 0);
    for (int32_t r = 0; r < Num_Labelled; ++r) {
        if (class_of[r] < 0)
            continue;
        const double* x = X + static_cast<int64_t>(r) * Fea_Dim;
        // The mean table holds plain sums until the division below.
        double* sum = column(whole.mean, Fea_Dim, class_of[r]);
        for (int32_t k = 0; k < Fea_Dim; ++k)
            sum[k] = sum[k] + x[k];
        ++whole.size[class_of[r]];
    }
    for (int32_t c = 0; c < Num_Classes; ++c) {
        double* mean = column(whole.mean, Fea_Dim, c);
        const double n = static_cast<double>(whole.size[c]);
        for (int32_t k = 0; k < Fea_Dim; ++k)
            mean[k] = whole.size[c] == 0 ? kNaN : mean[k] / n;
    }
    // A second pass, because the deviations need the finished means.
    for (int32_t r = 0; r < Num_Labelled; ++r) {
        if (class_of[r] < 0)
            continue;
        const double* x = X + static_cast<int64_t>(r) * Fea_Dim;
        const double* mean = column(whole.mean, Fea_Dim, class_of[r]);
        double* spread = column(whole.spread, Fea_Dim, class_of[r]);
        for (int32_t k = 0; k < Fea_Dim; ++k) {
            const double d = x[k] - mean[k];
            spread[k] = spread[k] + d * d;
        }
    }
    for (int32_t c = 0; c < Num_Classes; ++c)
        whole_class_variances(column(whole.spread, Fea_Dim, c), Fea_Dim, whole.size[c], column(whole.var, Fea_Dim, c));
    // first[c] moves along class c's part while it is filled and is set back after.
    int32_t start = 0;
    for (int32_t c = 0; c < Num_Classes; ++c) {
        whole.first[c] = start;
        start += whole.size[c];
    }
    // With sizes 2, 0, 3 the starts are 0, 2, 2; filling moves them to 2, 2, 5, and subtracting
    // the sizes restores them. Rising r keeps each part in column order.
    for (int32_t r = 0; r < Num_Labelled; ++r)
        if (class_of[r] >= 0)
            whole.members[whole.first[class_of[r]]++] = r;
    for (int32_t c = 0; c < Num_Classes; ++c)
        whole.first[c] -= whole.size[c];
}

ClassSamples class_samples(const double* X, int32_t Fea_Dim, WholeClasses whole, int32_t c)
{
    return ClassSamples{X, Fea_Dim, whole.members + whole.first[c], whole.size[c]};
}

void whole_class_variances(const double* spread, int32_t Fea_Dim, int32_t n, double* var)
{
    // Zero for n = 1, but that quotient is then discarded for 1. Each spread is read before its
    // variance is written, so var may be the same array as spread. A NaN spread stays NaN.
    const double divisor = static_cast<double>(n) - 1.0;
    for (int32_t k = 0; k < Fea_Dim; ++k) {
        const double v = spread[k] / divisor;
        var[k] = n <= 1 ? 1.0 : v <= 0.0 ? 1e-4 : v;
    }
}

void moments_leaving_out(const double* x, const double* mean, const double* spread, ClassSamples samples,
                         double* left_mean, double* left_var)
{
    const int32_t n = samples.n;
    const double others = static_cast<double>(n) - 1.0;
    const double factor = static_cast<double>(n) / others;
    // Looked for once, at the first feature that needs it.
    constexpr int32_t kNotLookedFor = -2;
    // Differs from the -1 of a failed search, so that a failure is not searched for again.
    int32_t left_at = kNotLookedFor;
    // left_var holds the spread until the variances are taken from it.
    for (int32_t k = 0; k < samples.Fea_Dim; ++k) {
        const double d = x[k] - mean[k];
        const double term = (d * d) * factor;
        left_mean[k] = n == 1 ? kNaN : mean[k] - d / others;
        left_var[k] = spread[k] - term;
        // For samples 1, 2, 6 (mean 3, spread 14), leaving out 2 gives term 1.5 and the downdate
        // 3.5 and 12.5; leaving out 6 gives 13.5, above 7, so 1 and 2 are summed afresh. A NaN
        // fails the comparison and also goes on to the search.
        if (n == 1 || (term <= 0.5 * spread[k] && spread[k] < kInf))
            continue;
        if (left_at == kNotLookedFor)
            left_at = position_of(x, samples);
        if (left_at >= 0)
            moments_without(samples, left_at, k, left_mean + k, left_var + k);
    }
    whole_class_variances(left_var, samples.Fea_Dim, n - 1, left_var);
}

void shrunk_moments(const double* mean, const double* var, int32_t listed, const double* class_mean,
                    const double* class_var, int32_t Fea_Dim, double weight, double* shrunk_mean, double* shrunk_var)
{
    const double n = static_cast<double>(listed);
    // Five neighbours at weight 15 give w = 0.25. The separate zero case avoids 0 / 0 when weight
    // is 0 too.
    const double w = listed == 0 ? 0.0 : n / (n + weight);
    const double rest = 1.0 - w;
    for (int32_t k = 0; k < Fea_Dim; ++k) {
        const double d = w == 0.0 ? 0.0 : mean[k] - class_mean[k];
        shrunk_mean[k] = class_mean[k] + w * d;
        // With w = 0.25, means 2 and 6 and variances 1 and 3, the results are 5 and 3 + 0.25 (-2 +
        // 0.75 * 16) = 5.5. Even at w = 0 var[k] must be finite, since zero times NaN is NaN.
        shrunk_var[k] = class_var[k] + w * ((var[k] - class_var[k]) + rest * (d * d));
    }
}
