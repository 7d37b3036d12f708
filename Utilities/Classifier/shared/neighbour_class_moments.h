#pragma once

#include <cstdint>

#include "exact_arithmetic.h"

// Returned when every neighbour entry that was examined named a labelled reference sample.
constexpr int32_t kAllNeighboursValid = -1;

// Where a neighbour index matrix holds an entry that names no labelled reference sample.
struct NeighbourEntry {
    int32_t row;    // 0-based entry in the query's neighbour column, or kAllNeighboursValid
    int32_t column; // 0-based query
};

// Mean and variance of every feature over the first Num_Neighbors samples of the target class in
// one query's neighbour column (1-based column numbers of X). `mean` and `var` hold Fea_Dim zeros
// on entry; the sums accumulate in them. Num_Labelled is the number of reference samples that
// have both a feature column in X and a label in y_s: an examined entry outside 1..Num_Labelled
// stops the call, which then returns that entry's 0-based position (the columns are left
// unfinished).
int32_t neighbour_class_moments(const double* X, int32_t Fea_Dim, const double* y_s, int32_t Num_Labelled,
                                const double* neighbours, int32_t Num_X, double target_label,
                                int32_t Num_Neighbors, double* mean, double* var);
