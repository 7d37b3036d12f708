#include "class_moment_tables.h"

NeighbourEntry class_moment_tables(const double* X, int32_t Fea_Dim, const double* y_s, int32_t Num_Labelled,
                                   const double* IX, int32_t Num_X, int32_t Num_y_t, int32_t Num_Neighbors,
                                   const double* Classes, int32_t Num_Classes, double* means, double* vars)
{
    // Without a class, or without both neighbour entries and features, nothing is examined or
    // written; queries may still number 2^31 - 1, so skip their loop rather than idle through it.
    if (Num_Classes == 0 || (Num_X == 0 && Fea_Dim == 0))
        return NeighbourEntry{kAllNeighboursValid, 0};
    for (int32_t i = 0; i < Num_y_t; ++i) {
        const double* neighbours = IX + static_cast<int64_t>(i) * Num_X;
        for (int32_t l = 0; l < Num_Classes; ++l) {
            const int64_t offset = (static_cast<int64_t>(i) + static_cast<int64_t>(Num_y_t) * l) * Fea_Dim;
            const int32_t bad = neighbour_class_moments(X, Fea_Dim, y_s, Num_Labelled, neighbours, Num_X, Classes[l],
                                                        Num_Neighbors, means + offset, vars + offset);
            if (bad != kAllNeighboursValid)
                return NeighbourEntry{bad, i};
        }
    }
    return NeighbourEntry{kAllNeighboursValid, 0};
}
