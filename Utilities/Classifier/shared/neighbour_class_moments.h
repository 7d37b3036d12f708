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

// 0-based column of the sample that a neighbour entry names, or -1 when it names none, with
// past_last = Num_Labelled + 1.0. The range test runs on the double itself, so NaN and huge values
// never reach the integer conversion.
inline int32_t reference_column(double entry, double past_last)
{
    if (!(entry >= 1.0 && entry < past_last))
        return -1;
    return static_cast<int32_t>(entry) - 1;
}

// Mean and variance of every feature over the first Num_Neighbors samples of the target class in
// one query's neighbour column (1-based column numbers of X). `mean` and `var` hold Fea_Dim zeros
// on entry; the sums accumulate in them. Num_Labelled is the number of reference samples that
// have both a feature column in X and a label in y_s: an examined entry outside 1..Num_Labelled
// stops the call, which then returns that entry's 0-based position (the columns are left
// unfinished).
int32_t neighbour_class_moments(const double* X, int32_t Fea_Dim, const double* y_s, int32_t Num_Labelled,
                                const double* neighbours, int32_t Num_X, double target_label,
                                int32_t Num_Neighbors, double* mean, double* var);

// The kernel's own steps, for a caller that already holds one class's matches of a list as 0-based
// columns of X in list order (one pass that splits a list by class finds them for every class at
// once). With the same matches they give the kernel's bits.

// Adds the features of columns[0 .. count - 1] to sums (Fea_Dim entries), each feature's additions
// in that order. Sums grown from 0.0 by successive calls are those of one call over all columns.
void add_sample_features(const double* X, int32_t Fea_Dim, const int32_t* columns, int32_t count, double* sums);

// The moments of the first n matches of a request for Num_Neighbors, from their feature sums: the
// means, then the variances by a second pass over columns[0 .. n - 1] (var holds Fea_Dim zeros on
// entry) with the kernel's rules for fewer than two matches, zero spread and small requests.
// mean may be sums itself.
void moments_of_matches(const double* X, int32_t Fea_Dim, const int32_t* columns, int32_t n, int32_t Num_Neighbors,
                        const double* sums, double* mean, double* var);

// The two steps above with four lanes a vector, for a processor and system with AVX2 (as
// moments_have_avx2 tells); the bits are those of the steps above.
void add_sample_features_avx2(const double* X, int32_t Fea_Dim, const int32_t* columns, int32_t count, double* sums);
void moments_of_matches_avx2(const double* X, int32_t Fea_Dim, const int32_t* columns, int32_t n,
                             int32_t Num_Neighbors, const double* sums, double* mean, double* var);
bool moments_have_avx2();
