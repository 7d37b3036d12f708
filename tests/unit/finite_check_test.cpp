// The threaded finiteness check names the value that the plain one names, whatever the threads.

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "core/class_neighbour_lists.h"
#include "core/finite_check.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(FiniteCheck, TheFirstBadValueOnEveryThreadCount)
{
    // Three shares and a few values more, so that shares end inside the values and a bad value
    // can lie in a later share than another.
    const int64_t count = 3 * kValuesPerCheckThread + 5;
    const int64_t share = kValuesPerCheckThread;
    // Each case: the bad values' positions and kinds; the first of them is the answer.
    const std::vector<std::vector<std::pair<int64_t, double>>> cases = {
        {},
        {{0, std::nan("")}},
        {{count - 1, -kInf}},
        {{2 * share + 7, kInf}},
        {{share - 1, kInf}, {share, std::nan("")}},   // at the end of one share and the start of the next
        {{share + 3, -kInf}, {2 * share + 1, kInf}, {count - 2, std::nan("")}},
        {{5, kInf}, {3 * share, std::nan("")}},
    };
    std::vector<double> values(count, -0.0);
    values[1] = 1e308;
    values[2] = -4.9e-324;
    for (size_t c = 0; c < cases.size(); ++c) {
        for (const auto& bad : cases[c])
            values[bad.first] = bad.second;
        const int64_t expected = cases[c].empty() ? -1 : cases[c][0].first;
        ASSERT_EQ(expected, first_non_finite(values.data(), count)) << "case " << c;
        for (int32_t threads : {1, 2, 3, 4, 7, 300})
            EXPECT_EQ(expected, first_non_finite_on_threads(values.data(), count, threads))
                << "case " << c << ", " << threads << " threads";
        for (const auto& bad : cases[c])
            values[bad.first] = 2.0;
    }
    EXPECT_EQ(-1, first_non_finite_on_threads(values.data(), 0, 4));
}

} // namespace
