#pragma once

// The limit the estimate filter runs against: its kernel alone (no selection) over every pair of
// references and queries, against OpenBLAS's dgemm and sgemm of the same shape on one thread and
// against the processor's fused multiply-add peak, measured.

#include <cstdint>
#include <string>
#include <vector>

#include "core/distance_estimates.h"

struct EstimateFloorData {
    int32_t Fea_Dim, Num_Ref, Num_y_t;
    std::vector<double> X, X_t;              // as given, for the products
    std::vector<double> centred, norms;      // the references centred
    std::vector<double> blocks, block_norms; // the queries centred, block by block
    std::vector<float> single_centred, single_blocks; // both rounded to float32, as the estimates read them
    std::vector<int32_t> columns, rows;
};

// The references (Fea_Dim x Num_Ref) and queries (Fea_Dim x Num_y_t) centred on the references'
// mean, the queries in blocks as the search lays them out.
EstimateFloorData* make_estimate_floor_data(const double* X, int32_t Fea_Dim, int32_t Num_Ref, const double* X_t,
                                            int32_t Num_y_t);

// Every pair's estimate and its test against thresholds that rule nothing in, on `lanes` in
// `precision` (float32 on AVX2 alone), in the search's order: tiles of 16 blocks of queries, each
// against every tile of references.
double estimate_kernel_seconds(const EstimateFloorData& d, EstimateLanes lanes, EstimatePrecision precision);

// The pairs' fused multiply-adds, one per feature and pair.
double estimate_kernel_products(const EstimateFloorData& d);

// OpenBLAS from `folder` (its libopenblas.so.0), held to one thread; false when it cannot be
// loaded. Then the product of the references' and the queries' features, X' * X_t (Num_Ref x
// Num_y_t), in double and in single precision, timed.
bool load_openblas(const std::string& folder);
double dgemm_seconds(const EstimateFloorData& d);
double sgemm_seconds(const EstimateFloorData& d);

// Fused multiply-adds per second that one core reaches on `lanes` (lanes counted), by a loop of
// independent chains that keeps every multiply-add unit busy.
double fused_multiply_add_peak(EstimateLanes lanes);
