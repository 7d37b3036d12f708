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

std::string kernel_name(EstimateKernel kernel)
{
    return std::string(kernel.lanes == EstimateLanes::Eight ? "avx512" : "avx2") +
           (kernel.precision == EstimatePrecision::Single ? " float32" : " double");
}

// The pairs that lean on the bound are tested in both forms of the test, which have bounds of their own.
const TestForm kForms[] = {TestForm::Scan, TestForm::Split};

const char* form_name(TestForm form)
{
    return form == TestForm::Scan ? "the scan's test" : "the split test";
}

EstimateBounds bounds_of(EstimateKernel kernel, int32_t Fea_Dim)
{
    return kernel.precision == EstimatePrecision::Single ? single_estimate_bounds(Fea_Dim) : estimate_bounds(Fea_Dim);
}

// The scan on `kernel`, with the float32 copies it reads made from the scan's own centred values.
int32_t run_kernel(EstimateKernel kernel, EstimateScan scan)
{
    std::vector<float> references(static_cast<size_t>(scan.count) * single_stride(scan.Fea_Dim)),
        block(kQueriesPerBlock * single_stride(scan.Fea_Dim));
    if (kernel.precision == EstimatePrecision::Single) {
        round_references_to_single(scan.centred, scan.count, scan.Fea_Dim, references.data());
        round_block_to_single(scan.block_centred, scan.Fea_Dim, block.data());
        scan.single_centred = references.data();
        scan.single_block_centred = block.data();
    }
    return estimate_references(kernel.lanes, scan);
}

struct Regime {
    const char* name;
    double offset;
    double spread;
    bool last_bits; // features 1 + a few units in the last place: distances tie or nearly
};

// Those where the double bound is tightest, then those of float32's: features one float32 unit
// in the last place apart, large offsets with small spreads, centred values about float32's
// largest, and beyond it, and about its subnormals.
const Regime kRegimes[] = {
    {"standard normal", 0.0, 1.0, false},    {"offset 1e12, spread 1", 1e12, 1.0, false},
    {"offset 1e12, spread 1e-3", 1e12, 1e-3, false}, {"near 1e-150", 0.0, 1e-150, false},
    {"subnormal distances", 0.0, 1e-161, false},     {"near 1e149", 0.0, 1e149, false},
    {"last-bit ties", 1.0, 0x1p-52, true},
    {"float32 last-bit ties", 1.0, 0x1p-23, true},    {"offset 1e6, spread 1e-3", 1e6, 1e-3, false},
    {"offset 1e9, spread 1e-2", 1e9, 1e-2, false},    {"near 2^50", 0.0, 0x1p50, false},
    {"near 3e38", 0.0, 3e38, false},                  {"near 1e39", 0.0, 1e39, false},
    {"near 1e-38", 0.0, 1e-38, false},                {"float32 subnormal, 1e-41", 0.0, 1e-41, false},
    {"float32 subnormal, 1e-45", 0.0, 1e-45, false},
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
    const std::vector<EstimateKernel> kernels = estimate_kernels_here();
    if (kernels.empty())
        GTEST_SKIP() << "this processor has no estimate path (AVX2 with FMA, or AVX-512F)";
    std::mt19937_64 random(18);
    std::normal_distribution<double> normal;
    int pruned_cases = 0, pruned_in_float32 = 0;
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
            std::vector<int32_t> columns(Num_Ref), rows(Num_Ref, 0);
            for (int32_t j = 0; j < Num_Ref; ++j)
                columns[j] = j;
            for (EstimateKernel kernel : kernels)
                for (int32_t j = 0; j < Num_Ref; ++j) {
                    SCOPED_TRACE(kernel_name(kernel));
                    const EstimateBounds bounds = bounds_of(kernel, Fea_Dim);
                    // Past the kernel's limit the tile never reaches it (float32 would overflow).
                    if (!(largest <= bounds.limit && largest_query <= bounds.limit))
                        continue;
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
                    run_kernel(kernel, one);
                    // Each path's dispatch runs the kernel of its own width: float32 twice as wide.
                    const bool wide = kernel.lanes == EstimateLanes::Eight || kernel.precision == EstimatePrecision::Single;
                    ASSERT_EQ(wide ? 8 : 4, lanes_run);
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
                    run_kernel(kernel, one);
                    ASSERT_TRUE(doubts.heard.empty()) << "reference " << j << " lane " << doubts.heard[0].first;
                    ++pruned_cases;
                    pruned_in_float32 += kernel.precision == EstimatePrecision::Single;
                }
        }
    // The filter served in most regimes (not with distances of zero, subnormal ones or ties), and
    // float32 in several (717 cases of 2,340 on AVX2).
    EXPECT_GT(pruned_cases - pruned_in_float32, 1200);
    if (kernels.front().lanes == EstimateLanes::Four)
        EXPECT_GT(pruned_in_float32, 500);
}

// Pairs climbed against the kernel until their estimates overshoot their exact distances by more
// than 8 units of the kernel's precision (2^-53, or 2^-24 in float32) times the norms' sum (the
// climb reaches about 13 at 16 features and 37 at 64 in double, 7.4 and 19 in float32, so more
// than 7 there): each must still be heard of at every threshold above its distance, in both forms
// of the test. A band of doubt below what the proof needs (8 units, say, or none) rules some of
// them out.
TEST(DistanceEstimates, PairsClimbedToOvershootTheirDistancesAreStillHeardOfAtTheTightestThreshold)
{
    const std::vector<EstimateKernel> kernels = estimate_kernels_here();
    if (kernels.empty())
        GTEST_SKIP() << "this processor has no estimate path (AVX2 with FMA, or AVX-512F)";
    for (EstimateKernel kernel : kernels)
        for (int32_t Fea_Dim : {16, 64}) {
            SCOPED_TRACE(std::to_string(Fea_Dim) + " features, " + kernel_name(kernel));
            double largest = 0.0;
            for (const AdversarialPair& pair : adversarial_pairs(kernel, Fea_Dim, 40, 32, 31)) {
                ASSERT_EQ(pair.distance, reference_distance(pair.reference.data(), pair.query.data(), Fea_Dim));
                for (TestForm form : kForms)
                    ASSERT_LT(largest_threshold_ruled_out(kernel, pair.reference, pair.query, form), pair.distance)
                        << form_name(form);
                largest = std::max(largest, pair.overshoot);
            }
            const double unit = kernel.precision == EstimatePrecision::Single ? 0x1p-24 : 0x1p-53;
            EXPECT_GT(largest / unit, kernel.precision == EstimatePrecision::Single && Fea_Dim == 16 ? 7.0 : 8.0);
        }
}

// Pairs whose roundings all lean one way (leaning_pair) overshoot near the proof's worst case, in
// double within 5% of it (589 units against 615 at 301 features): each must still be heard of at
// every threshold above its distance, in both forms of the test. A band of doubt below about
// 2 (n - 1) units in double, or n / 2 in float32, in either form rules them out, where the climbed
// pairs above catch only bands below about 13 units at 16 features and 37 at 64 (a double band of
// (n + 8) units in the split form alone fails no other test).
TEST(DistanceEstimates, PairsWhoseRoundingsAllLeanOneWayAreStillHeardOfAtTheTightestThreshold)
{
    const std::vector<EstimateKernel> kernels = estimate_kernels_here();
    if (kernels.empty())
        GTEST_SKIP() << "this processor has no estimate path (AVX2 with FMA, or AVX-512F)";
    // Norms near each precision's limit (2^100 in float32, 2^1000 in double), and far below 1.
    for (double scale : {1.0, 0x1p-40, 0x1p48, 0x1p-450, 0x1p450})
        for (EstimateKernel kernel : kernels)
            for (int32_t Fea_Dim : {5, 16, 64, 301}) {
                const bool single = kernel.precision == EstimatePrecision::Single;
                if (single && std::abs(std::log2(scale)) > 48)
                    continue;
                SCOPED_TRACE(std::to_string(Fea_Dim) + " features, " + kernel_name(kernel) + ", scale 2^" +
                             std::to_string(std::log2(scale)));
                const AdversarialPair pair = leaning_pair(kernel, Fea_Dim, scale);
                ASSERT_EQ(pair.distance, reference_distance(pair.reference.data(), pair.query.data(), Fea_Dim));
                for (TestForm form : kForms)
                    ASSERT_LT(largest_threshold_ruled_out(kernel, pair.reference, pair.query, form), pair.distance)
                        << form_name(form);
                const double unit = single ? 0x1p-24 : 0x1p-53;
                // Measured on AVX2: 9.1, 30.2, 124 and 589 units in double; 3.9, 8.7, 32 and 148 in float32.
                EXPECT_GT(pair.overshoot / unit, single ? 0.45 * Fea_Dim : 1.9 * (Fea_Dim - 1));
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
    for (EstimateKernel kernel : estimate_kernels_here())
        for (int32_t pairs_per_doubt : {0, 1, 2, 64})
            for (int32_t lanes_in_use : {1, kQueriesPerBlock}) {
                SCOPED_TRACE(kernel_name(kernel) + ", " + std::to_string(pairs_per_doubt) + " pairs per doubt, " +
                             std::to_string(lanes_in_use) + " lanes");
                Doubts doubts;
                const EstimateScan scan{centred.data(), norms.data(), columns.data(), Num_Ref, Fea_Dim, block.data(),
                                        block_norms.data(), thresholds.data(), rows.data(), bounds_of(kernel, Fea_Dim),
                                        DoubtSink{record, &doubts}, pairs_per_doubt, lanes_in_use};
                const int32_t done = run_kernel(kernel, scan);
                ASSERT_EQ(static_cast<size_t>(done) * kQueriesPerBlock, doubts.heard.size());
                ASSERT_EQ(done - 1, doubts.heard.back().second);
                if (pairs_per_doubt == 0 || pairs_per_doubt == 1 && lanes_in_use == kQueriesPerBlock) {
                    ASSERT_EQ(Num_Ref, done);
                    // Every pair once, in column order, the last few references (past the last
                    // whole group) too.
                    for (int32_t j = 0; j < Num_Ref; ++j)
                        for (int32_t w = 0; w < kQueriesPerBlock; ++w)
                            ASSERT_EQ(std::make_pair(w, j), doubts.heard[j * kQueriesPerBlock + w]);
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

// Each tile takes float32 where its band still prunes, else double, else the exact scan: norms
// past float32's limit, distances small against the norms or near float32's subnormals, and more
// features than the float32 proof covers go to double; norms near double's overflow to none.
TEST(DistanceEstimates, TilesFallBackFromFloat32ToDoubleToTheExactScan)
{
    struct Case {
        const char* name;
        int32_t Fea_Dim;
        bool single;
        double reference_norm, query_norm, threshold;
        TileEstimates expected;
    };
    // 10 features: the float32 band of doubt at norms of 10 each is 36 x 2^-24 x 20, sixteen times
    // which is 6.9e-4.
    const Case cases[] = {
        {"standard", 10, true, 10.0, 10.0, 1.0, TileEstimates::Single},
        {"float32 not offered", 10, false, 10.0, 10.0, 1.0, TileEstimates::Double},
        {"distances just within float32's band", 10, true, 10.0, 10.0, 1e-3, TileEstimates::Single},
        {"distances within 1e-5 of the norms", 10, true, 10.0, 10.0, 1e-4, TileEstimates::Double},
        {"norms at float32's limit", 10, true, 0x1p100, 1.0, 1e30, TileEstimates::Single},
        {"norms past float32's limit", 10, true, 0x1p101, 1.0, 1e30, TileEstimates::Double},
        {"query norms past float32's limit", 10, true, 1.0, 0x1p101, 1e30, TileEstimates::Double},
        {"distances near float32's subnormals", 10, true, 1e-80, 1e-80, 1e-42, TileEstimates::Double},
        {"distances well above them", 10, true, 1e-80, 1e-80, 1e-39, TileEstimates::Single},
        {"4096 features", 4096, true, 10.0, 10.0, 1.0, TileEstimates::Single},
        {"4097 features", 4097, true, 10.0, 10.0, 1.0, TileEstimates::Double},
        {"norms near double's overflow", 10, true, 0x1p1001, 1.0, 1e300, TileEstimates::None},
        {"distances within 1e-14 of the norms", 10, true, 10.0, 10.0, 1e-13, TileEstimates::None},
    };
    for (const Case& c : cases) {
        const double lanes[kQueriesPerBlock] = {c.threshold, c.threshold, c.threshold, kInf,
                                                -kInf,       c.threshold, c.threshold, c.threshold};
        const EstimateBounds single = single_estimate_bounds(c.Fea_Dim);
        EXPECT_EQ(c.expected, tile_estimates(estimate_bounds(c.Fea_Dim), c.single ? &single : nullptr,
                                             c.reference_norm, c.query_norm, lanes, kQueriesPerBlock))
            << c.name;
    }
}

} // namespace
