#pragma once

#include <cstdint>

#include "shared/exact_arithmetic.h"

// Squared Euclidean distances between queries and reference columns, each summed feature by
// feature in feature order from 0.0 as (x - q) * (x - q), every step one rounded operation. The
// vector paths put one query in each lane, so every lane does exactly the scalar sum and the bits
// do not depend on the path.

// Queries handled together: one block of lanes for every path.
constexpr int32_t kQueriesPerBlock = 8;

// SSE2 (every x86-64), AVX2 and AVX-512F.
enum class DistanceLanes { Two, Four, Eight };

// The widest path that this processor and its operating system support (SSE2 is always there).
DistanceLanes widest_distance_lanes();

// One query's distance to one reference column, the scalar way.
double reference_distance(const double* reference, const double* query, int32_t Fea_Dim);

// The distances of `count` pairs (references[e], queries[e]), each summed as above, on the path
// `lanes`: four pairs side by side, so that their chains of additions overlap, and with AVX2 (the
// wider path too) eight, each four of them in the lanes of one vector.
void reference_distances(DistanceLanes lanes, const double* const* references, const double* const* queries,
                         int32_t count, int32_t Fea_Dim, double* distances);

// The block's queries, feature k of lane w at block_queries[k * kQueriesPerBlock + w].
void interleave_query_block(const double* X_t, int32_t Fea_Dim, int32_t first_query, int32_t queries_in_block,
                            double* block_queries);

// Called for every (lane, reference) whose distance lies below the lane's threshold for that
// reference; it may lower thresholds as it goes.
struct CandidateSink {
    void (*offer)(void* context, int32_t lane, int32_t column, double distance);
    void* context;
};

// The reference columns columns[0 .. count) of X, in that order, against the block: the sink is
// offered each distance below the lane's threshold for that column,
// thresholds[threshold_rows[column] * kQueriesPerBlock + w] (-Inf passes none). bounds[w] is at
// least every row's threshold of lane w: most groups of references are passed by on it alone. When
// rows is given, every distance is also stored at rows[w * row_stride + column].
struct ReferenceScan {
    const double* X;
    int32_t Fea_Dim;
    const int32_t* columns;
    int32_t count;
    const double* block_queries;
    const double* thresholds;
    double* rows;
    int64_t row_stride;
    CandidateSink sink;
    const int32_t* threshold_rows;
    const double* bounds;
    // Where given, the references' features in scan order, the m-th at features[m * Fea_Dim] (a
    // copy of column columns[m] of X, which the scan then need not gather from afar).
    const double* features = nullptr;
    // Whether a distance equal to its threshold is offered too: where the lists hold references
    // that come later in the scan, such a tie may be nearer by its column.
    bool offers_ties = false;
};

void scan_references(DistanceLanes lanes, const ReferenceScan& scan);
