// The shared kernel on its own, bit for bit.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "double_bits.h"
#include "shared/neighbour_class_moments.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A failure can print two numbers that look equal, since the stream rounds to six digits while the
// comparison covers all 64 bits. The macro ends in a stream expression, so callers can append more
// text with <<.
#define EXPECT_BITS(expected, actual) EXPECT_EQ(bits(expected), bits(actual)) << (expected) << " vs " << (actual)

struct Moments {
    std::vector<double> mean;
    std::vector<double> var;
    // kAllNeighboursValid, or the zero-based position in the list of the first examined entry that
    // names no sample.
    int32_t status;
};

// One feature per sample unless the caller gives more rows.
Moments run(const std::vector<double>& X, int32_t fea_dim, const std::vector<double>& y_s,
            const std::vector<double>& neighbours, double target, int32_t wanted)
{
    // The zeros matter: a NaN mean or unit variance seen by a test must have been written by the
    // kernel.
    Moments m{std::vector<double>(fea_dim, 0.0), std::vector<double>(fea_dim, 0.0), 0};
    // The sample count comes from the labels, so X must hold fea_dim values for each label.
    const int32_t num_ref = static_cast<int32_t>(y_s.size());
    m.status = neighbour_class_moments(X.data(), fea_dim, y_s.data(), num_ref, neighbours.data(),
                                       static_cast<int32_t>(neighbours.size()), target, wanted, m.mean.data(),
                                       m.var.data());
    return m;
}

// Neighbour lists count samples from 1, so class 1 here is samples 1, 3 and 4, with values 10, 30
// and 40.
const std::vector<double> kX = {10, 20, 30, 40};
const std::vector<double> kLabels = {1, 2, 1, 1};

TEST(NeighbourClassMoments, TakesFirstMatchesAndStopsReading)
{
    // The fourth entry lies behind the stop point: were it read, the NaN would be reported.
    const Moments m = run(kX, 1, kLabels, {3, 2, 1, kNaN}, 1, 2);
    EXPECT_EQ(kAllNeighboursValid, m.status);
    EXPECT_BITS(20.0, m.mean[0]);
    EXPECT_BITS(200.0 + 1e-4, m.var[0]);
}

TEST(NeighbourClassMoments, SixteenRequestedTakesAllInListOrderWithoutAddition)
{
    // The matches arrive as 30, 10, 40. Squared deviations sum to 1400/3, and dividing by 3 - 1
    // gives 700/3. The expected value is one step below that double, so a change in summation
    // order or formula can fail this test.
    const Moments m = run(kX, 1, kLabels, {3, 2, 1, 4}, 1, 16);
    EXPECT_BITS(80.0 / 3.0, m.mean[0]);
    EXPECT_BITS(std::nextafter(700.0 / 3.0, 0.0), m.var[0]);
}

TEST(NeighbourClassMoments, VarianceRules)
{
    struct Row {
        std::vector<double> values; // feature of samples 1.. (all class 1, listed in order)
        int32_t wanted;
        double mean;
        double var;
    };
    const double tiny = 1e-8;
    const double tiny_mean = (1.0 + (1.0 + tiny)) / 2.0;
    // The divisor n - 1 is 1 here, so it is left out. Deviations are taken from the already
    // rounded mean, because the result must agree to the last bit.
    const double tiny_var = ((1.0 - tiny_mean) * (1.0 - tiny_mean) + ((1.0 + tiny) - tiny_mean) * ((1.0 + tiny) - tiny_mean));
    const Row rows[] = {
        {{5, 5, 5}, 15, 5, 1e-4 + 1e-4},            // zero spread, small neighbourhood
        {{5, 5, 5}, 16, 5, 1e-4},                   // zero spread, no addition from 16 on
        {{1, 1 + tiny}, 15, tiny_mean, tiny_var + 1e-4}, // tiny spread stays tiny
        {{1, 1 + tiny}, 16, tiny_mean, tiny_var},
        {{7}, 15, 7, 1.0},                          // one match: variance 1, nothing added
        {{1, 2, 6}, 20, 3, 7.0},                    // 20 asked, 3 found: no addition
        {{1, 2, 6}, 15, 3, 7.0 + 1e-4},
        {{1, 2, 6}, -1, 3, 7.0 + 1e-4},             // negative: every match, -1 <= 15 adds
    };
    for (const Row& r : rows) {
        std::vector<double> labels(r.values.size(), 1.0);
        std::vector<double> list;
        for (size_t k = 0; k < r.values.size(); ++k)
            list.push_back(static_cast<double>(k + 1));
        const Moments m = run(r.values, 1, labels, list, 1, r.wanted);
        EXPECT_BITS(r.mean, m.mean[0]) << "wanted " << r.wanted;
        EXPECT_BITS(r.var, m.var[0]) << "wanted " << r.wanted;
    }
    // Checks the expectation itself: two values 1e-8 apart have variance 1e-16 / 2 = 5e-17.
    // Subtracting a squared mean near 1 would lose this, as doubles there are about 2e-16 apart.
    EXPECT_LT(std::fabs(tiny_var - 5e-17), 1e-17);
}

TEST(NeighbourClassMoments, NoMatchGivesNaNMeansAndUnitVariances)
{
    // Sample 2 has class 2, so the first list has a valid entry but no match; the second has no
    // entries. Both must end the same way.
    for (const std::vector<double>& list : {std::vector<double>{2}, std::vector<double>{}}) {
        const Moments m = run({1, 2, 3, 4, 5, 6, 7, 8}, 2, kLabels, list, 1, 5);
        EXPECT_TRUE(std::isnan(m.mean[0]) && std::isnan(m.mean[1]));
        EXPECT_BITS(1.0, m.var[0]);
        EXPECT_BITS(1.0, m.var[1]);
    }
}

TEST(NeighbourClassMoments, ZeroRequestedTakesAndExaminesNothing)
{
    // Entries 0 and NaN name no sample, so examining even the first would change the status to 0.
    const Moments m = run(kX, 1, kLabels, {0, kNaN, 3}, 1, 0);
    EXPECT_EQ(kAllNeighboursValid, m.status);
    EXPECT_TRUE(std::isnan(m.mean[0]));
    EXPECT_BITS(1.0, m.var[0]);
}

TEST(NeighbourClassMoments, LabelsAndIndicesMatchByTruncation)
{
    // target 2.0 matches 2.0, 2.5 and 2.99 but not 1.99 or 3.0
    const std::vector<double> labels = {2.0, 1.99, 2.5, 3.0, 2.99};
    // The 100s mark samples that must not match. The others give (1 + 2 + 6) / 3 = 3.
    const std::vector<double> values = {1, 100, 2, 100, 6};
    Moments m = run(values, 1, labels, {1, 2, 3, 4, 5}, 2.0, -1);
    EXPECT_BITS(3.0, m.mean[0]);
    // target -0.7 and label 0.4 both truncate to 0; index 2.7 names sample 2
    m = run({1, 9}, 1, {5, 0.4}, {2.7}, -0.7, 1);
    EXPECT_BITS(9.0, m.mean[0]);
}

TEST(NeighbourClassMoments, UnnamedClassesMatchNothing)
{
    // This is 2^32, beyond int32_t; a conversion that wrapped would turn it into class 0. Labels
    // equal the target below, so a plain floating-point comparison would wrongly match the huge
    // and infinite ones.
    const double huge = 4294967296.0;
    for (double target : {kNaN, huge, -huge, std::numeric_limits<double>::infinity()}) {
        const Moments m = run({1, 2}, 1, {target, target}, {1, 2}, target, -1);
        EXPECT_EQ(kAllNeighboursValid, m.status);
        EXPECT_TRUE(std::isnan(m.mean[0])) << target;
    }
}

TEST(NeighbourClassMoments, ReportsFirstExaminedEntryNamingNoSample)
{
    struct Row {
        std::vector<double> list;
        int32_t wanted;
        int32_t status;
    };
    // Four samples exist, so 5 is out of range, 0.5 truncates to 0 and 4.99 to 4. In the last row
    // sample 2 is of another class, so the second match is still being sought when 99 is reached.
    const Row rows[] = {
        {{3, 0}, 5, 1},        {{5}, 5, 0},          {{0.5}, 5, 0},       {{-1}, 5, 0},
        {{kNaN}, 5, 0},        {{1, 2, 4.99}, 5, kAllNeighboursValid},
        {{1, 3, 99}, 2, kAllNeighboursValid}, // behind the stop point
        {{1, 2, 99}, 2, 2},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.status, run(kX, 1, kLabels, r.list, 1, r.wanted).status);
}

TEST(NeighbourClassMoments, NoFeaturesWritesNothing)
{
    // Called directly rather than through run(), whose result vectors would be empty and leave
    // nothing to check for stray writes.
    double mean = 42;
    double var = 43;
    const double y_s[] = {1, 1};
    const double list[] = {1, 2};
    EXPECT_EQ(kAllNeighboursValid, neighbour_class_moments(nullptr, 0, y_s, 2, list, 2, 1, 2, &mean, &var));
    EXPECT_BITS(42.0, mean);
    EXPECT_BITS(43.0, var);
}

TEST(NeighbourClassMoments, NaNAndInfinityFollowIEEE)
{
    const double inf = std::numeric_limits<double>::infinity();
    Moments m = run({1, kNaN, 3}, 1, {1, 1, 1}, {1, 2, 3}, 1, 5);
    EXPECT_TRUE(std::isnan(m.mean[0]) && std::isnan(m.var[0]));
    // The mean is (1 + inf) / 2 = inf, and the deviation inf - inf makes the variance NaN.
    m = run({1, inf}, 1, {1, 1}, {1, 2}, 1, 5);
    EXPECT_BITS(inf, m.mean[0]);
    EXPECT_TRUE(std::isnan(m.var[0]));
}

} // namespace
