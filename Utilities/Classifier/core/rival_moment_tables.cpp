/*
 * Fills the moment tables query by query from the neighbour lists, first for each query's own
 * class, then for the listed classes that differ from it. Both functions match labels through
 * same_class, so 2.7 and 2 are one class and a NaN label matches nothing. first_unlisted_query
 * belongs before the fill, whose rival blocks assume that every query's own class is listed.
 */
#include "rival_moment_tables.h"

#include "shared/class_label.h"

int32_t first_unlisted_query(const double* y_t, int32_t Num_y_t, const double* Classes, int32_t Num_Classes)
{
    for (int32_t i = 0; i < Num_y_t; ++i) {
        bool listed = false;
        for (int32_t c = 0; c < Num_Classes && !listed; ++c)
            listed = same_class(y_t[i], Classes[c]);
        if (!listed)
            return i;
    }
    return -1;
}

NeighbourEntry rival_moment_tables(const double* X, int32_t Fea_Dim, const double* y_s, int32_t Num_Labelled,
                                   const double* y_t, int32_t Num_y_t, const double* IX, int32_t Num_X,
                                   int32_t Num_Neighbors, const double* Classes, int32_t Num_Classes,
                                   double* own_means, double* own_vars, double* rival_means, double* rival_vars)
{
    // The own pass covers all queries before the rival pass starts, which fixes the error that is
    // reported first. Columns written before an early return stay written.
    for (int32_t i = 0; i < Num_y_t; ++i) {
        const double* neighbours = IX + static_cast<int64_t>(i) * Num_X;
        const int64_t offset = static_cast<int64_t>(i) * Fea_Dim;
        const int32_t bad = neighbour_class_moments(X, Fea_Dim, y_s, Num_Labelled, neighbours, Num_X, y_t[i],
                                                    Num_Neighbors, own_means + offset, own_vars + offset);
        if (bad != kAllNeighboursValid)
            return NeighbourEntry{bad, i};
    }
    for (int32_t i = 0; i < Num_y_t; ++i) {
        const double* neighbours = IX + static_cast<int64_t>(i) * Num_X;
        int32_t rival_idx = 0;
        for (int32_t c = 0; c < Num_Classes; ++c) {
            if (same_class(Classes[c], y_t[i]))
                continue;
            // Widened before multiplying, so large tables do not overflow 32 bits. With Num_y_t =
            // 3 and Fea_Dim = 2, query 1's second rival starts at (1 + 3 * 1) * 2 = 8.
            const int64_t offset = (static_cast<int64_t>(i) + static_cast<int64_t>(Num_y_t) * rival_idx) * Fea_Dim;
            const int32_t bad = neighbour_class_moments(X, Fea_Dim, y_s, Num_Labelled, neighbours, Num_X, Classes[c],
                                                        Num_Neighbors, rival_means + offset, rival_vars + offset);
            if (bad != kAllNeighboursValid)
                return NeighbourEntry{bad, i};
            // Advances for rivals only, so skipping the own class leaves no gap: with classes 1,
            // 2, 3 and label 2, class 3 lands in block 1.
            ++rival_idx;
        }
    }
    return NeighbourEntry{kAllNeighboursValid, 0};
}
