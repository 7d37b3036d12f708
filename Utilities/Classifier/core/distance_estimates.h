#pragma once

#include <cstdint>

#include "reference_distances.h"

// A filter in front of the exact distances: for a block of queries against references it forms
// each squared distance the fast way, from norms and a fused dot product of features centred on a
// common point, and passes a (reference, lane) on to the exact sum only when the estimate cannot
// rule out that its exact distance lies below the lane's threshold for the reference. What it
// rules out the exact scan would have passed by too, so the lists do not depend on the filter.

// AVX2 with fused multiply-add, and AVX-512F; none where the processor has neither.
enum class EstimateLanes { None, Four, Eight };

// The widest estimate path that this processor and its operating system support.
EstimateLanes widest_estimate_lanes();

// The constants of the test for Fea_Dim features (see distance_estimates.cpp for the proofs).
struct EstimateBounds {
    double band;   // times the sum of the two norms: the estimate's error
    double margin; // times the threshold: the exact sum's own rounding
    double floor;  // added: every underflow together
    double limit;  // the largest squared norm the test holds for (-1: none)
};
EstimateBounds estimate_bounds(int32_t Fea_Dim);

// The same for dot products of the centred features rounded to float32 and summed in float32:
// a band about 2^28 times as wide, for twice the lanes per vector. Up to 4096 features.
EstimateBounds single_estimate_bounds(int32_t Fea_Dim);

// Whether the estimates are formed in float32 where their band allows, else in double.
enum class EstimatePrecision { Double, Single };

// The float32 copies that the estimates read, each value rounded to the nearest float32, in pairs
// of features: `count` centred references (as centre_features writes them, one after another)
// single_stride(Fea_Dim) apart, the last pair of an odd count padded with zero; and a block's
// centred queries (as centre_query_block writes them) in 8 x single_stride(Fea_Dim) values.
int32_t single_stride(int32_t Fea_Dim);
void round_references_to_single(const double* centred, int32_t count, int32_t Fea_Dim, float* rounded);
void round_block_to_single(const double* block_centred, int32_t Fea_Dim, float* rounded);

// Writes x - centre into centred and returns the squared norm of the result, summed in order.
double centre_features(const double* x, const double* centre, int32_t Fea_Dim, double* centred);

// The block's queries centred, feature k of lane w at block_centred[k * kQueriesPerBlock + w] (the
// lanes beyond the last query repeat it), and their squared norms. Returns the largest norm.
double centre_query_block(const double* X_t, int32_t Fea_Dim, int32_t first_query, int32_t queries_in_block,
                          const double* centre, double* block_centred, double* block_norms);

// Whether the filter can rule anything out for references whose norms reach reference_norm against
// queries whose norms reach query_norm, given each lane's largest threshold (lane_bounds, the
// first `lanes`): the norms must lie within the bounds' limit, and the band of doubt must be small
// against every lane's thresholds. Otherwise the exact scan serves better.
bool estimates_can_prune(const EstimateBounds& bounds, double reference_norm, double query_norm,
                         const double* lane_bounds, int32_t lanes);

// Which estimates serve a tile, by the test above: float32 where `single` is given and its band
// still prunes, else double where that prunes, else none (the exact scan).
enum class TileEstimates { None, Double, Single };
TileEstimates tile_estimates(const EstimateBounds& bounds, const EstimateBounds* single, double reference_norm,
                             double query_norm, const double* lane_bounds, int32_t lanes);

// Called with up to kMostDoubts (lanes[e], columns[e]) pairs, e < count, that the estimates leave in
// doubt, in column order within each lane, from the references tested since the last call; it may
// lower thresholds, which the references tested after it read.
constexpr int32_t kMostDoubts = 256;
struct DoubtSink {
    void (*check)(void* context, const int32_t* lanes, const int32_t* columns, int32_t count);
    void* context;
};

// References k = 0 .. count of a tile: column columns[k] of X, centred at centred[k * Fea_Dim] with
// squared norm norms[k], against the block (centred as above), each tested against the lane's
// threshold of its row: thresholds[threshold_rows[column] * kQueriesPerBlock + w].
//
// A doubt costs an exact sum on top of its estimate, so where the estimates leave too many in doubt
// the exact scan alone is faster. The scan therefore stops after the first group of references
// that takes its doubts beyond one per pairs_per_doubt pairs of the references estimated so far
// (lanes_in_use lanes each), plus kDoubtsToSpare: where the estimates do not pay, what they cost
// beyond the exact scan is about those spare doubts' exact sums. pairs_per_doubt 0: no limit.
constexpr int32_t kDoubtsToSpare = 64;
struct EstimateScan {
    const double* centred;
    const double* norms;
    const int32_t* columns;
    int32_t count;
    int32_t Fea_Dim;
    const double* block_centred;
    const double* block_norms;
    const double* thresholds;
    const int32_t* threshold_rows;
    EstimateBounds bounds;
    DoubtSink sink;
    int32_t pairs_per_doubt;
    int32_t lanes_in_use;
    // Where given, the kernel writes the lanes of its vectors here: every width gives the same
    // bits, so only this shows which kernel a path's dispatch really ran.
    int32_t* lanes_run = nullptr;
    // Where both are given, the dot products come from these float32 copies of centred and
    // block_centred (round_references_to_single, round_block_to_single), and bounds must be
    // single_estimate_bounds. The AVX2 path alone has float32 products; the AVX-512 path forms
    // them in double, which those wider bounds cover too.
    const float* single_centred = nullptr;
    const float* single_block_centred = nullptr;
};

// Returns the references estimated, count unless the doubts stopped the scan: the caller takes
// the rest, from columns[returned], the exact way.
int32_t estimate_references(EstimateLanes lanes, const EstimateScan& scan);

// The test split in two, for a search that decides the pairs in an order of its own: the margin G
// of every (reference, lane) of the scan, at margins[k * kQueriesPerBlock + w] (the scan's
// thresholds, sink and doubt limit unused), and the limit H of a threshold. A pair whose G is at
// least H lies farther than the threshold: its exact distance exceeds it. This form rounds other
// quantities than the scan's one comparison a pair, and has a proof of its own with the same bounds.
void estimate_margins(EstimateLanes lanes, const EstimateScan& scan, double* margins);
inline double doubt_limit(const EstimateBounds& bounds, double threshold)
{
    return threshold * bounds.margin + bounds.floor;
}
