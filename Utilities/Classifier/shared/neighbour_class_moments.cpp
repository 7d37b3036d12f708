#include "neighbour_class_moments.h"

#include "class_label.h"

namespace {

// 0-based column of the sample that a neighbour entry names, or -1 when it names none. The range
// test runs on the double itself, so NaN and huge values never reach the integer conversion.
inline int32_t reference_column(double entry, int32_t Num_Ref)
{
    if (!(entry >= 1.0 && entry < static_cast<double>(Num_Ref) + 1.0))
        return -1;
    return static_cast<int32_t>(entry) - 1;
}

inline bool has_target_class(double label, bool target_named, int32_t target)
{
    int32_t id = 0;
    return target_named && decode_class_label(label, &id) && id == target;
}

inline const double* sample_features(const double* X, int32_t Fea_Dim, int32_t column)
{
    return X + static_cast<int64_t>(column) * Fea_Dim;
}

} // namespace

int32_t neighbour_class_moments(const double* X, int32_t Fea_Dim, const double* y_s, int32_t Num_Ref,
                                const double* neighbours, int32_t Num_X, double target_label,
                                int32_t Num_Neighbors, double* mean, double* var)
{
    int32_t target = 0;
    const bool target_named = decode_class_label(target_label, &target);

    // First scan: sums of the matches, up to the Num_Neighbors-th. A request of 0 takes nothing.
    int32_t num_so_far = 0;
    int32_t scan_end = 0;
    if (Num_Neighbors != 0) {
        for (int32_t j = 0; j < Num_X; ++j) {
            const int32_t column = reference_column(neighbours[j], Num_Ref);
            if (column < 0)
                return j;
            scan_end = j + 1;
            if (!has_target_class(y_s[column], target_named, target))
                continue;
            const double* x = sample_features(X, Fea_Dim, column);
            for (int32_t k = 0; k < Fea_Dim; ++k)
                mean[k] = mean[k] + x[k];
            ++num_so_far;
            if (num_so_far == Num_Neighbors)
                break;
        }
    }

    const int32_t n = num_so_far;
    for (int32_t k = 0; k < Fea_Dim; ++k)
        mean[k] = mean[k] / static_cast<double>(n);

    if (n < 2) {
        for (int32_t k = 0; k < Fea_Dim; ++k)
            var[k] = 1.0;
        return kAllNeighboursValid;
    }

    // Second scan over exactly the entries of the first: squared deviations from the finished mean.
    for (int32_t j = 0; j < scan_end; ++j) {
        const int32_t column = reference_column(neighbours[j], Num_Ref);
        if (!has_target_class(y_s[column], target_named, target))
            continue;
        const double* x = sample_features(X, Fea_Dim, column);
        for (int32_t k = 0; k < Fea_Dim; ++k) {
            const double d = x[k] - mean[k];
            var[k] = var[k] + d * d;
        }
    }

    for (int32_t k = 0; k < Fea_Dim; ++k) {
        if (var[k] == 0.0)
            var[k] = 1e-4;
        else
            var[k] = var[k] / static_cast<double>(n - 1);
        if (Num_Neighbors <= 15)
            var[k] = var[k] + 1e-4;
    }
    return kAllNeighboursValid;
}
