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
    // reference has no class.
    const double X[6] = {1, 3, 5, 10, 14, 7};
    const int32_t class_of[6] = {0, 0, 0, 1, 1, -1};
    std::vector<double> mean(3), spread(3), var(3);
    std::vector<int32_t> size(3);
    whole_class_moments(X, 1, class_of, 6, 3, WholeClasses{mean.data(), spread.data(), var.data(), size.data()});
    const double expected_mean[3] = {3, 12, kNaN}, expected_spread[3] = {8, 8, 0}, expected_var[3] = {4, 8, 1};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(bits(expected_mean[c]), bits(mean[c])) << c;
        EXPECT_EQ(bits(expected_spread[c]), bits(spread[c])) << c;
        EXPECT_EQ(bits(expected_var[c]), bits(var[c])) << c;
    }
    EXPECT_EQ(3, size[0]);
    EXPECT_EQ(0, size[2]);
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

TEST(ClassShrinkage, LeavingOneOut)
{
    // 1, 3, 5 without 1: 3, 5 (mean 4, spread 8 - 4 * 3/2 = 2, variance 2); a class of one
    // sample has none left.
    double mean = 0, var = 0;
    const double x = 1, class_mean = 3, class_spread = 8;
    moments_leaving_out(&x, &class_mean, &class_spread, 1, 3, &mean, &var);
    EXPECT_EQ(bits(4.0), bits(mean));
    EXPECT_EQ(bits(2.0), bits(var));
    const double alone = 7, zero = 0;
    moments_leaving_out(&alone, &alone, &zero, 1, 1, &mean, &var);
    EXPECT_EQ(bits(kNaN), bits(mean));
    EXPECT_EQ(bits(1.0), bits(var));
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
