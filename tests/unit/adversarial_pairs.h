#pragma once

// Near-duplicate pairs of a reference and a query whose fast estimate overshoots their exact
// distance by as much as a hill climb on their last bits can make it, judged by the estimate
// kernel itself: the pairs on which a band of doubt narrower than its proof needs would rule out
// a reference that lies below its threshold.

#include <cstdint>
#include <vector>

#include "estimate_kernels_here.h"

struct AdversarialPair {
    std::vector<double> reference, query; // Fea_Dim features each, centred on the origin
    double distance;                      // the exact squared distance
    double overshoot;                     // by how much the estimate exceeds it, in units of the
                                          // sum of the two squared norms
};

// The kernel's test in either of its forms: the scan's one comparison a pair, or a pair's margin
// against a threshold's limit (estimate_margins, doubt_limit), each with a bound of its own.
enum class TestForm { Scan, Split };

// The largest threshold at which the kernel rules `reference` out for `query` (both
// centred on the origin) in the test's `form`, found by bisection over the nonnegative doubles; -1
// when it rules the reference out at none of them, +Inf when it hears of no doubt even at the
// norms' sum, above any estimate. Where the band of doubt is right, it lies below the exact
// distance; the estimate lies about a band of doubt times the norms' sum above it.
double largest_threshold_ruled_out(EstimateKernel kernel, const std::vector<double>& reference,
                                   const std::vector<double>& query, TestForm form = TestForm::Scan);

// `count` pairs of Fea_Dim features: each query a standard normal point, its reference the query
// moved by about 1e-3 in every feature (0.1 in float32, whose band of doubt prunes only distances
// that far apart; the first feature's scale 8, so that the partial sums are large from the start
// and every rounding weighs), chosen feature by feature: of `steps` nudges of both values in the
// last ten bits of the kernel's precision, the one whose estimate on the features so far
// overshoots most, by the threshold above. The pairs are climbed against `kernel` alone: another
// width sums in another order, so it may overshoot on other pairs.
std::vector<AdversarialPair> adversarial_pairs(EstimateKernel kernel, int32_t Fea_Dim, int32_t count, int32_t steps,
                                               uint64_t seed);

// A pair built so that every rounding of the kernel leans the same way, which the climb above only
// approaches: feature 0 the same large value c in both (so that the partial sums stay in [1, 2),
// above 1 by more than they will fall), every other feature t in the reference and -t in the query,
// with t^2 (k + 0.51) units in the last place of 1 in the kernel's precision. Each norm then rounds
// up and the dot product down by 0.49 of a unit at every such feature, so that the estimate
// overshoots by about 2 (n - 1) u times the norms' sum in double (the proof allows 2 n + 13) and by
// about n v / 2 in float32, whose products share two chains (its feature 0, in double just under
// half a float32 unit above c, loses a little more on its conversion). k is large enough that the
// search takes the estimates for the pair at its own distance. Every feature times `scale`, a power
// of two that keeps every rounding as at 1 (no underflow).
AdversarialPair leaning_pair(EstimateKernel kernel, int32_t Fea_Dim, double scale = 1.0);

// A search that the pair decides: its query against references of one class, in column order a
// reference one unit in the last place of one feature beyond the pair's reference (of all such, the
// one whose exact distance lies nearest above the pair's; where none lies above it, the same with
// 2, 4, ... units) and its antipode, then far ones in antipodal pairs up to two tiles of the
// search's references (128 KiB of features each), then the pair's reference, which the list of one
// neighbour must hold, and its antipode. The first tile's doubts (its threshold +Inf to begin with)
// stop its estimates and give the class the threshold of the reference beyond; after one tile of
// the exact scan the estimates start again, and test the pair's reference at that threshold, one
// step above its distance. The antipodes bring the references' running sum back to zero exactly, so
// the estimates' centre is the origin, as in the climb, and lie far beyond the threshold, as do the
// far ones, so nothing else is left in doubt.
struct AdversarialSearch {
    std::vector<double> X, X_t; // Fea_Dim x references and Fea_Dim x 1
    double listed;              // the pair's reference's column, from 1
};
AdversarialSearch adversarial_search(const AdversarialPair& pair);
