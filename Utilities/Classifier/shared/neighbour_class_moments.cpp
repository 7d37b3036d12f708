#include "neighbour_class_moments.h"

#include <cstring>

#include "cache_prefetch.h"
#include "class_label.h"

namespace {

// How many matches one round of a scan remembers: enough for the usual requests, so the second
// pass needs no second label scan, and small enough for the stack.
constexpr int32_t kRememberedMatches = 64;

// The labels whose truncation names the target class fill one open interval of doubles, so a
// label test is two comparisons, made without short cuts: the labels met in a scan come in random
// order, and a guessed branch on them fails often. NaN lies in no interval.
struct LabelInterval {
    double above; // a label matches when above < label < below
    double below;
};

// The neighbouring double of a nonzero finite value on the side of zero: its bit pattern less one
// (worked out here rather than by the math library, which the moment plug-ins do not link).
double next_toward_zero(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    --bits;
    std::memcpy(&value, &bits, sizeof bits);
    return value;
}

LabelInterval target_interval(double target_label)
{
    int32_t t = 0;
    if (!decode_class_label(target_label, &t))
        return LabelInterval{0.0, 0.0}; // names no class: matches nothing
    const double target = static_cast<double>(t);
    if (t > 0) // t <= label < t + 1
        return LabelInterval{next_toward_zero(target), target + 1.0};
    if (t < 0) // t - 1 < label <= t
        return LabelInterval{target - 1.0, next_toward_zero(target)};
    return LabelInterval{-1.0, 1.0};
}

inline bool in_interval(double label, LabelInterval interval)
{
    return (label > interval.above) & (label < interval.below);
}

inline const double* sample_features(const double* X, int32_t Fea_Dim, int32_t column)
{
    return X + static_cast<int64_t>(column) * Fea_Dim;
}

// One scan of a neighbour column under the stop rule: entries next .. end-1, stopping at the
// Num_Neighbors-th match.
struct NeighbourScan {
    const double* neighbours;
    int32_t end;
    const double* y_s;
    int32_t Num_Labelled;
    LabelInterval target;
    int32_t Num_Neighbors;
    int32_t next;       // entry to examine next
    int32_t num_so_far; // matches so far
    bool stopped;       // the Num_Neighbors-th match was found
};

// Examines entries until kRememberedMatches matches are remembered in `taken` (their columns, in
// scan order), the scan stops or it reaches its end. Returns how many were remembered, or -1 when
// the entry at scan->next names no labelled sample.
int32_t next_matches(NeighbourScan* scan, int32_t* taken)
{
    // Locals, so the stores to `taken` cannot send the compiler back to memory for the state. One
    // bound covers both the stop rule and the room in `taken`.
    // In 64 bits: a count of -2^31 ("every match") less the matches so far is below the 32-bit range.
    const int64_t remaining = static_cast<int64_t>(scan->Num_Neighbors) - scan->num_so_far;
    const bool stops_here = remaining > 0 && remaining <= kRememberedMatches;
    const int32_t limit = stops_here ? static_cast<int32_t>(remaining) : kRememberedMatches;
    const double* neighbours = scan->neighbours;
    const double* y_s = scan->y_s;
    const int32_t end = scan->end;
    // Formed here, since the compiler may not move a floating-point operation out of the test.
    const double past_last = static_cast<double>(scan->Num_Labelled) + 1.0;
    const LabelInterval target = scan->target;
    int32_t j = scan->next;
    int32_t found = 0;
    while (j < end && found < limit) {
        const int32_t column = reference_column(neighbours[j], past_last);
        if (column < 0) {
            scan->next = j;
            return -1;
        }
        ++j;
        taken[found] = column;
        found += in_interval(y_s[column], target);
    }
    scan->next = j;
    scan->num_so_far += found;
    scan->stopped = stops_here && found == limit;
    return found;
}

// Features are summed a block at a time over all the round's columns, the block's running sums
// held in registers rather than stored and reloaded for every column; each feature's additions
// still run in scan order. 16 measured faster than 8 or 32 (bench/).
// The feature positions of the block loops run in 64 bits: the end of a block past a Fea_Dim near
// 2^31 - 1 is still in range.
constexpr int32_t kFeatureBlock = 16;

// Squared deviations of features k_begin .. k_end - 1, blocked as add_sample_features is.
void add_squared_deviations(const double* X, int32_t Fea_Dim, const int32_t* taken, int32_t count, int32_t k_begin,
                            int32_t k_end, const double* mean, double* var)
{
    int64_t k0 = k_begin;
    for (; k0 + kFeatureBlock <= k_end; k0 += kFeatureBlock) {
        double m[kFeatureBlock];
        double sum[kFeatureBlock];
        for (int32_t b = 0; b < kFeatureBlock; ++b) {
            m[b] = mean[k0 + b];
            sum[b] = var[k0 + b];
        }
        for (int32_t t = 0; t < count; ++t) {
            const double* x = sample_features(X, Fea_Dim, taken[t]) + k0;
            for (int32_t b = 0; b < kFeatureBlock; ++b) {
                const double d = x[b] - m[b];
                sum[b] = sum[b] + d * d;
            }
        }
        for (int32_t b = 0; b < kFeatureBlock; ++b)
            var[k0 + b] = sum[b];
    }
    for (int32_t t = 0; t < count; ++t) {
        const double* x = sample_features(X, Fea_Dim, taken[t]);
        for (int64_t k = k0; k < k_end; ++k) {
            const double d = x[k] - mean[k];
            var[k] = var[k] + d * d;
        }
    }
}

// mean may be sums itself.
void divide_sums(const double* sums, double* mean, int32_t k_begin, int32_t k_end, int32_t n)
{
    for (int32_t k = k_begin; k < k_end; ++k)
        mean[k] = sums[k] / static_cast<double>(n);
}

// The zero rule or the division by n - 1, then the small-neighbourhood addition, in a loop of its
// own. The quotient is formed for every feature and the zero rule picks after, so that the
// compiler vectorises the divisions too (n - 1 is at least 1: a zero sum divides to 0, no trap).
void finish_variances(double* var, int32_t k_begin, int32_t k_end, int32_t n, int32_t Num_Neighbors)
{
    const double divisor = static_cast<double>(n - 1);
    for (int32_t k = k_begin; k < k_end; ++k) {
        const double quotient = var[k] / divisor;
        var[k] = var[k] == 0.0 ? 1e-4 : quotient;
    }
    if (Num_Neighbors <= 15)
        for (int32_t k = k_begin; k < k_end; ++k)
            var[k] = var[k] + 1e-4;
}

void sum_features(const double* X, int32_t Fea_Dim, const int32_t* columns, int32_t count, double* sums)
{
    int64_t k0 = 0;
    for (; k0 + kFeatureBlock <= Fea_Dim; k0 += kFeatureBlock) {
        double sum[kFeatureBlock];
        for (int32_t b = 0; b < kFeatureBlock; ++b)
            sum[b] = sums[k0 + b];
        for (int32_t t = 0; t < count; ++t) {
            const double* x = sample_features(X, Fea_Dim, columns[t]) + k0;
            for (int32_t b = 0; b < kFeatureBlock; ++b)
                sum[b] = sum[b] + x[b];
        }
        for (int32_t b = 0; b < kFeatureBlock; ++b)
            sums[k0 + b] = sum[b];
    }
    for (int32_t t = 0; t < count; ++t) {
        const double* x = sample_features(X, Fea_Dim, columns[t]);
        for (int64_t k = k0; k < Fea_Dim; ++k)
            sums[k] = sums[k] + x[k];
    }
}

void finish_moments(const double* X, int32_t Fea_Dim, const int32_t* columns, int32_t n, int32_t Num_Neighbors,
                    const double* sums, double* mean, double* var)
{
    if (n < 2) {
        divide_sums(sums, mean, 0, Fea_Dim, n);
        for (int32_t k = 0; k < Fea_Dim; ++k)
            var[k] = 1.0;
        return;
    }
    // Each block of features is finished before the next, so the divisions of one block overlap
    // the deviations of the next. A block's end is formed only where it lies within Fea_Dim, so no
    // step passes 2^31 - 1.
    for (int32_t k0 = 0, k1 = 0; k0 < Fea_Dim; k0 = k1) {
        k1 = Fea_Dim - k0 < kFeatureBlock ? Fea_Dim : k0 + kFeatureBlock;
        divide_sums(sums, mean, k0, k1, n);
        add_squared_deviations(X, Fea_Dim, columns, n, k0, k1, mean, var);
        finish_variances(var, k0, k1, n, Num_Neighbors);
    }
}

} // namespace

void add_sample_features(const double* X, int32_t Fea_Dim, const int32_t* columns, int32_t count, double* sums)
{
    sum_features(X, Fea_Dim, columns, count, sums);
}

void moments_of_matches(const double* X, int32_t Fea_Dim, const int32_t* columns, int32_t n, int32_t Num_Neighbors,
                        const double* sums, double* mean, double* var)
{
    finish_moments(X, Fea_Dim, columns, n, Num_Neighbors, sums, mean, var);
}

// The same steps, compiled for four lanes: every addition, subtraction, multiplication and division
// is the same one on each feature, in the same order, so the bits are the baseline's.
__attribute__((target("avx2"), flatten)) void add_sample_features_avx2(const double* X, int32_t Fea_Dim,
                                                                       const int32_t* columns, int32_t count,
                                                                       double* sums)
{
    sum_features(X, Fea_Dim, columns, count, sums);
}

__attribute__((target("avx2"), flatten)) void moments_of_matches_avx2(const double* X, int32_t Fea_Dim,
                                                                      const int32_t* columns, int32_t n,
                                                                      int32_t Num_Neighbors, const double* sums,
                                                                      double* mean, double* var)
{
    finish_moments(X, Fea_Dim, columns, n, Num_Neighbors, sums, mean, var);
}

bool moments_have_avx2()
{
    return __builtin_cpu_supports("avx2");
}

int32_t neighbour_class_moments(const double* X, int32_t Fea_Dim, const double* y_s, int32_t Num_Labelled,
                                const double* neighbours, int32_t Num_X, double target_label,
                                int32_t Num_Neighbors, double* mean, double* var)
{
    const LabelInterval target = target_interval(target_label);
    int32_t taken[kRememberedMatches];
    // The output columns are usually far from the cache (a table holds one pair per query and
    // class); asked for now, their lines arrive while the labels are scanned.
    prefetch_column_for_writing(mean, Fea_Dim);
    prefetch_column_for_writing(var, Fea_Dim);

    // First scan: sums of the matches, up to the Num_Neighbors-th, a round of remembered matches
    // at a time. A request of 0 examines nothing.
    NeighbourScan scan{neighbours, Num_X, y_s, Num_Labelled, target, Num_Neighbors, 0, 0,
                       Num_Neighbors == 0};
    int32_t found = 0;
    while (scan.next < scan.end && !scan.stopped) {
        found = next_matches(&scan, taken);
        if (found < 0)
            return scan.next;
        add_sample_features(X, Fea_Dim, taken, found, mean);
    }

    const int32_t n = scan.num_so_far;
    // With fewer than two matches no column is read again; when one round held every match, the
    // remembered columns are those entries' matches.
    if (n < 2 || n == found) {
        moments_of_matches(X, Fea_Dim, taken, n, Num_Neighbors, mean, mean, var);
        return kAllNeighboursValid;
    }

    // Second scan over exactly the entries of the first: squared deviations from the finished mean.
    divide_sums(mean, mean, 0, Fea_Dim, n);
    NeighbourScan again{neighbours, scan.next, y_s, Num_Labelled, target, Num_Neighbors, 0, 0, false};
    while (again.next < again.end && !again.stopped) {
        found = next_matches(&again, taken);
        add_squared_deviations(X, Fea_Dim, taken, found, 0, Fea_Dim, mean, var);
    }
    finish_variances(var, 0, Fea_Dim, n, Num_Neighbors);
    return kAllNeighboursValid;
}
