// The estimate filter on its own: it never rules out a reference whose exact distance lies below
// the threshold, even a threshold one unit in the last place above it, and it rules out what lies
// well beyond, in the regimes where its bound is tightest.

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "adversarial_pairs.h"
#include "core/distance_estimates.h"
#include "core/reference_distances.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();

// The estimate paths of this processor, read independently of the search's dispatch (its own check
// ties the two together).
std::vector<EstimateLanes> estimate_paths_here()
{
    __builtin_cpu_init();
    std::vector<EstimateLanes> paths;
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        paths.push_back(EstimateLanes::Four);
    if (__builtin_cpu_supports("avx512f"))
        paths.push_back(EstimateLanes::Eight);
    return paths;
}

struct Regime {
    const char* name;
    double offset;
    double spread;
    bool last_bits; // features 1 + a few units in the last place: distances tie or nearly
};

const Regime kRegimes[] = {
    {"standard normal", 0.0, 1.0, false},    {"offset 1e12, spread 1", 1e12, 1.0, false},
    {"offset 1e12, spread 1e-3", 1e12, 1e-3, false}, {"near 1e-150", 0.0, 1e-150, false},
    {"subnormal distances", 0.0, 1e-161, false},     {"near 1e149", 0.0, 1e149, false},
    {"last-bit ties", 1.0, 0x1p-52, true},
};

struct Doubts {
    std::vector<std::pair<int32_t, int32_t>> heard; // (lane, column)
};

void record(void* context, const int32_t* lanes, const int32_t* columns, int32_t count)
{
    for (int32_t e = 0; e < count; ++e)
        static_cast<Doubts*>(context)->heard.push_back({lanes[e], columns[e]});
}

TEST(DistanceEstimates, NeverRuleOutADistanceBelowItsThresholdAndRuleOutWhatLiesFarBeyond)
{
    const std::vector<EstimateLanes> paths = estimate_paths_here();
    if (paths.empty())
        GTEST_SKIP() << "this processor has no estimate path (AVX2 with FMA, or AVX-512F)";
    std::mt19937_64 random(18);
    std::normal_distribution<double> normal;
    int pruned_cases = 0;
    for (const Regime& regime : kRegimes)
        for (int32_t Fea_Dim : {1, 5, 16, 64}) {
            SCOPED_TRACE(std::string(regime.name) + ", " + std::to_string(Fea_Dim) + " features");
            const int32_t Num_Ref = 29;
            auto feature = [&] {
                return regime.last_bits ? regime.offset + regime.spread * static_cast<double>(random() % 4)
                                        : regime.offset + regime.spread * normal(random);
            };
            std::vector<double> X(static_cast<size_t>(Fea_Dim) * Num_Ref), Q(static_cast<size_t>(Fea_Dim) * kQueriesPerBlock);
            for (double& v : X)
                v = feature();
            for (double& v : Q)
                v = feature();
            // A duplicate of a query among the references: distance zero.
            std::copy_n(Q.begin(), Fea_Dim, X.begin() + 3 * Fea_Dim);
            std::vector<double> centre(Fea_Dim, 0.0);
            for (int32_t j = 0; j < Num_Ref; ++j)
                for (int32_t k = 0; k < Fea_Dim; ++k)
                    centre[k] += X[j * Fea_Dim + k] / Num_Ref;
            std::vector<double> centred(X.size()), norms(Num_Ref), block(Q.size()), block_norms(kQueriesPerBlock);
            double largest = 0.0;
            for (int32_t j = 0; j < Num_Ref; ++j) {
                norms[j] = centre_features(&X[j * Fea_Dim], centre.data(), Fea_Dim, &centred[j * Fea_Dim]);
                largest = std::max(largest, norms[j]);
            }
            const double largest_query =
                centre_query_block(Q.data(), Fea_Dim, 0, kQueriesPerBlock, centre.data(), block.data(), block_norms.data());
            const EstimateBounds bounds = estimate_bounds(Fea_Dim);
            std::vector<int32_t> columns(Num_Ref), rows(Num_Ref, 0);
            for (int32_t j = 0; j < Num_Ref; ++j)
                columns[j] = j;
            for (EstimateLanes lanes : paths)
                for (int32_t j = 0; j < Num_Ref; ++j) {
                    double exact[kQueriesPerBlock];
                    for (int32_t w = 0; w < kQueriesPerBlock; ++w)
                        exact[w] = reference_distance(&X[j * Fea_Dim], &Q[w * Fea_Dim], Fea_Dim);
                    // Tightest: each lane's threshold one unit above its exact distance, so every
                    // lane must hear of the reference.
                    double thresholds[kQueriesPerBlock];
                    for (int32_t w = 0; w < kQueriesPerBlock; ++w)
                        thresholds[w] = std::nextafter(exact[w], kInf);
                    Doubts doubts;
                    int32_t lanes_run = 0;
                    const EstimateScan one{&centred[j * Fea_Dim], &norms[j], &columns[j], 1, Fea_Dim, block.data(),
                                           block_norms.data(), thresholds, rows.data(), bounds,
                                           DoubtSink{record, &doubts}, 0, kQueriesPerBlock, &lanes_run};
                    estimate_references(lanes, one);
                    // Each path's dispatch runs the kernel of its own width.
                    ASSERT_EQ(lanes == EstimateLanes::Eight ? 8 : 4, lanes_run);
                    ASSERT_EQ(static_cast<size_t>(kQueriesPerBlock), doubts.heard.size()) << "reference " << j;
                    for (int32_t w = 0; w < kQueriesPerBlock; ++w)
                        ASSERT_EQ(std::make_pair(w, j), doubts.heard[w]);
                    // Half the exact distance: wherever the filter is meant to serve, it rules the
                    // reference out in every lane.
                    for (int32_t w = 0; w < kQueriesPerBlock; ++w)
                        thresholds[w] = exact[w] / 2;
                    if (!estimates_can_prune(bounds, largest, largest_query, thresholds, kQueriesPerBlock))
                        continue;
                    doubts.heard.clear();
                    estimate_references(lanes, one);
                    ASSERT_TRUE(doubts.heard.empty()) << "reference " << j << " lane " << doubts.heard[0].first;
                    ++pruned_cases;
                }
        }
    // The filter served in most regimes (not with distances of zero, subnormal ones or ties).
    EXPECT_GT(pruned_cases, 200);
}

// Pairs climbed against the kernel until their estimates overshoot their exact distances by more
// than 8 units of 2^-53 times the norms' sum (the climb reaches about 13 at 16 features and 37 at
// 64): each must still be heard of at every threshold above its distance. A band of doubt below
// what the proof needs (8 units, say, or none) rules some of them out.
TEST(DistanceEstimates, PairsClimbedToOvershootTheirDistancesAreStillHeardOfAtTheTightestThreshold)
{
    const std::vector<EstimateLanes> paths = estimate_paths_here();
    if (paths.empty())
        GTEST_SKIP() << "this processor has no estimate path (AVX2 with FMA, or AVX-512F)";
    for (EstimateLanes lanes : paths)
        for (int32_t Fea_Dim : {16, 64}) {
            SCOPED_TRACE(std::to_string(Fea_Dim) + " features, path " + std::to_string(static_cast<int>(lanes)));
            double largest = 0.0;
            for (const AdversarialPair& pair : adversarial_pairs(lanes, Fea_Dim, 40, 32, 31)) {
                ASSERT_EQ(pair.distance, reference_distance(pair.reference.data(), pair.query.data(), Fea_Dim));
                ASSERT_LT(largest_threshold_ruled_out(lanes, pair.reference, pair.query), pair.distance);
                largest = std::max(largest, pair.overshoot);
            }
            EXPECT_GT(largest / 0x1p-53, 8.0);
        }
}

// Every pair in doubt (thresholds of +Inf): with a limit the scan stops at the first group past
// its allowance and has told the sink of every doubt before that point and none after it; without
// one it goes to the end.
TEST(DistanceEstimates, TooManyDoubtsStopTheScanWhereTheAllowanceEnds)
{
    const int32_t Fea_Dim = 3, Num_Ref = 500;
    std::mt19937_64 random(5);
    std::normal_distribution<double> normal;
    std::vector<double> centred(Fea_Dim * Num_Ref), norms(Num_Ref), block(Fea_Dim * kQueriesPerBlock),
        block_norms(kQueriesPerBlock, 1.0), thresholds(kQueriesPerBlock, kInf);
    for (double& v : centred)
        v = normal(random);
    for (double& v : block)
        v = normal(random);
    std::vector<int32_t> columns(Num_Ref), rows(Num_Ref, 0);
    for (int32_t j = 0; j < Num_Ref; ++j)
        columns[j] = j;
    for (EstimateLanes lanes : estimate_paths_here())
        for (int32_t pairs_per_doubt : {0, 1, 2, 64})
            for (int32_t lanes_in_use : {1, kQueriesPerBlock}) {
                SCOPED_TRACE(std::to_string(pairs_per_doubt) + " pairs per doubt, " + std::to_string(lanes_in_use) +
                             " lanes");
                Doubts doubts;
                const EstimateScan scan{centred.data(), norms.data(), columns.data(), Num_Ref, Fea_Dim, block.data(),
                                        block_norms.data(), thresholds.data(), rows.data(), estimate_bounds(Fea_Dim),
                                        DoubtSink{record, &doubts}, pairs_per_doubt, lanes_in_use};
                const int32_t done = estimate_references(lanes, scan);
                ASSERT_EQ(static_cast<size_t>(done) * kQueriesPerBlock, doubts.heard.size());
                ASSERT_EQ(done - 1, doubts.heard.back().second);
                if (pairs_per_doubt == 0 || pairs_per_doubt == 1 && lanes_in_use == kQueriesPerBlock) {
                    ASSERT_EQ(Num_Ref, done);
                    continue;
                }
                // Past the allowance (kDoubtsToSpare to spare), and not by a whole group (whose
                // doubts fill at most one 64-bit mask).
                const int64_t allowance = static_cast<int64_t>(done) * lanes_in_use / pairs_per_doubt + kDoubtsToSpare;
                ASSERT_GT(static_cast<int64_t>(doubts.heard.size()), allowance);
                ASSERT_LE(static_cast<int64_t>(doubts.heard.size()), allowance + 64);
                ASSERT_LT(done, Num_Ref);
            }
}

TEST(DistanceEstimates, TheExactScanServesWhereTheBandOfDoubtIsWide)
{
    const EstimateBounds bounds = estimate_bounds(10);
    const double lanes[kQueriesPerBlock] = {1.0, 2.0, -kInf, 3.0, 1.0, 1.0, 1.0, 1.0};
    EXPECT_TRUE(estimates_can_prune(bounds, 10.0, 10.0, lanes, kQueriesPerBlock));
    // Norms far beyond the distances, or near overflow, or not finite.
    EXPECT_FALSE(estimates_can_prune(bounds, 1e14, 10.0, lanes, kQueriesPerBlock));
    EXPECT_FALSE(estimates_can_prune(bounds, 10.0, 0x1p1001, lanes, kQueriesPerBlock));
    EXPECT_FALSE(estimates_can_prune(bounds, kInf, 10.0, lanes, kQueriesPerBlock));
    EXPECT_FALSE(estimates_can_prune(bounds, std::nan(""), 10.0, lanes, kQueriesPerBlock));
    // A lane whose thresholds are all zero (duplicates) leaves nothing to rule out by a margin.
    const double zero[kQueriesPerBlock] = {1.0, 0.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
    EXPECT_FALSE(estimates_can_prune(bounds, 10.0, 10.0, zero, kQueriesPerBlock));
    EXPECT_TRUE(estimates_can_prune(bounds, 10.0, 10.0, zero, 1)); // only the first lane holds a query
}

} // namespace
