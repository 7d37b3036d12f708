// The shrinkage steps on values exact in binary: the whole classes' moments and their rules, a
// sample left out, and the drawing toward the class, bit for bit (NaN and the sign of zero).

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "core/class_shrinkage.h"
#include "double_bits.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST(ClassShrinkage, WholeClassMoments)
{
    // One feature: class 0 is 1, 3, 5, class 1 is 10, 14, class 2 has no sample, and the last
    // reference has no class. Class 0's samples are columns 0, 2, 4.
    const double X[6] = {1, 10, 3, 14, 5, 7};
    const int32_t class_of[6] = {0, 1, 0, 1, 0, -1};
    std::vector<double> mean(3), spread(3), var(3);
    std::vector<int32_t> size(3), members(6), first(3);
    const WholeClasses whole{mean.data(), spread.data(), var.data(), size.data(), members.data(), first.data()};
    whole_class_moments(X, 1, class_of, 6, 3, whole);
    const double expected_mean[3] = {3, 12, kNaN}, expected_spread[3] = {8, 8, 0}, expected_var[3] = {4, 8, 1};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(bits(expected_mean[c]), bits(mean[c])) << c;
        EXPECT_EQ(bits(expected_spread[c]), bits(spread[c])) << c;
        EXPECT_EQ(bits(expected_var[c]), bits(var[c])) << c;
    }
    EXPECT_EQ(3, size[0]);
    EXPECT_EQ(0, size[2]);
    const ClassSamples zero = class_samples(X, 1, whole, 0), one = class_samples(X, 1, whole, 1);
    EXPECT_EQ((std::vector<int32_t>{0, 2, 4}), std::vector<int32_t>(zero.columns, zero.columns + zero.n));
    EXPECT_EQ((std::vector<int32_t>{1, 3}), std::vector<int32_t>(one.columns, one.columns + one.n));
    EXPECT_EQ(0, class_samples(X, 1, whole, 2).n);
}

TEST(ClassShrinkage, VarianceRules)
{
    struct Row {
        double spread;
        int32_t n;
        double var;
    };
    const Row rows[] = {{8, 3, 4}, {0, 2, 1e-4}, {-1, 3, 1e-4}, {kNaN, 3, kNaN}, {5, 1, 1}, {0, 0, 1}};
    for (const Row& row : rows) {
        double var = 0;
        whole_class_variances(&row.spread, 1, row.n, &var);
        EXPECT_EQ(bits(row.var), bits(var)) << row.spread << ", " << row.n;
    }
}

// One class of `values` (one feature) with the sample at `left` left out.
void leave_out(const std::vector<double>& values, int32_t left, double* mean, double* var)
{
    const int32_t n = static_cast<int32_t>(values.size());
    const std::vector<int32_t> class_of(values.size(), 0);
    std::vector<int32_t> members(values.size());
    double class_mean = 0, class_spread = 0, class_var = 0;
    int32_t size = 0, first = 0;
    const WholeClasses whole{&class_mean, &class_spread, &class_var, &size, members.data(), &first};
    whole_class_moments(values.data(), 1, class_of.data(), n, 1, whole);
    moments_leaving_out(&values[left], &class_mean, &class_spread, class_samples(values.data(), 1, whole, 0), mean,
                        var);
}

TEST(ClassShrinkage, LeavingOneOut)
{
    struct Row {
        std::vector<double> values;
        int32_t left;
        double mean, var;
    };
    const Row rows[] = {
        // 1, 3, 5 without 1: 3, 5; without 3, the downdate, exact.
        {{1, 3, 5}, 0, 4, 2},
        {{1, 3, 5}, 1, 3, 8},
        // A sample that holds nearly all the spread: the downdate would cancel to a rounding
        // error (the spread to 0 or below, the mean of a class of two to 0); the others' moments
        // are summed afresh. Equal others have no spread (1e-4); one other has variance 1.
        {{1, 2, 1e9}, 2, 1.5, 0.5},
        {{1e9, 1, 2}, 0, 1.5, 0.5},
        {{4, 4, 4, 7e9}, 3, 4, 1e-4},
        {{0.1, 1e17}, 1, 0.1, 1},
        {{1e17, 0.1}, 0, 0.1, 1},
        // An infinite or NaN sample left out leaves finite others.
        {{1, 2, kInf}, 2, 1.5, 0.5},
        {{kNaN, 1, 2}, 0, 1.5, 0.5},
        // A class of one has no sample left.
        {{7}, 0, kNaN, 1},
        // Where the left-out sample holds at most half the spread the downdate stands: its bits,
        // which differ in the last place from the others' summed afresh (3fe2222222222222,
        // 3fb0369d0369d037).
        {{0.9, 0.3, 0.6, 0.8}, 0, from_bits(0x3fe2222222222221), from_bits(0x3fb0369d0369d036)},
    };
    for (const Row& row : rows) {
        double mean = 0, var = 0;
        leave_out(row.values, row.left, &mean, &var);
        EXPECT_EQ(bits(row.mean), bits(mean)) << row.values.size() << " samples, without " << row.left;
        EXPECT_EQ(bits(row.var), bits(var)) << row.values.size() << " samples, without " << row.left;
    }
}

TEST(ClassShrinkage, LeavingOneOutFeatureByFeature)
{
    // Sample 1 of four leaves feature 0 by the downdate (it sits at the mean) and feature 1 by the
    // others' sums (it holds nearly all the spread).
    const double X[8] = {1, 1, 3, 1e9, 5, 2, 3, 3};
    const int32_t class_of[4] = {0, 0, 0, 0};
    double mean[2], spread[2], var[2], left_mean[2], left_var[2];
    int32_t size = 0, first = 0, members[4];
    const WholeClasses whole{mean, spread, var, &size, members, &first};
    whole_class_moments(X, 2, class_of, 4, 1, whole);
    moments_leaving_out(X + 2, mean, spread, class_samples(X, 2, whole, 0), left_mean, left_var);
    EXPECT_EQ(bits(3.0), bits(left_mean[0]));
    EXPECT_EQ(bits(4.0), bits(left_var[0]));
    EXPECT_EQ(bits(2.0), bits(left_mean[1]));
    EXPECT_EQ(bits(1.0), bits(left_var[1]));
}

TEST(ClassShrinkage, DrawnTowardTheClass)
{
    struct Row {
        double mean, var;
        int32_t listed;
        double class_mean, class_var, weight, shrunk_mean, shrunk_var;
    };
    const Row rows[] = {
        // Half way: w = 1/2, d = -2: the mean 3 - 1, the variance 4 + ((2 - 4) + 2) / 2.
        {1, 2, 2, 3, 4, 2, 2, 4},
        // No neighbour (NaN local mean) or an infinite weight: the class's moments, and -0 + 0
        // is +0.
        {kNaN, 1, 0, -0.0, 4, 2, 0.0, 4},
        {1, 2, 6, 3, 4, kInf, 3, 4},
        // A weight of 0 keeps the local moments: w = 1.
        {1, 2, 6, 3, 4, 0, 1, 2},
    };
    for (const Row& row : rows) {
        double mean = 0, var = 0;
        shrunk_moments(&row.mean, &row.var, row.listed, &row.class_mean, &row.class_var, 1, row.weight, &mean, &var);
        EXPECT_EQ(bits(row.shrunk_mean), bits(mean)) << row.listed << ", " << row.weight;
        EXPECT_EQ(bits(row.shrunk_var), bits(var)) << row.listed << ", " << row.weight;
    }
}

} // namespace
