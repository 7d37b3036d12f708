// The working memory of a threaded call: fewer threads when the system holds too little for all,
// none when it holds too little for one.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "core/threaded_workspace.h"

namespace {

// A system that gives at most `limit` bytes at a time, keeping the sizes asked for in *asked.
auto limited_system(size_t limit, std::vector<size_t>* asked)
{
    return [limit, asked](size_t bytes) -> void* {
        asked->push_back(bytes);
        return bytes <= limit ? std::malloc(bytes) : nullptr;
    };
}

// 1000 bytes shared and 100 per thread, from a system that gives at most `limit` bytes.
struct Plan {
    size_t limit;
    std::vector<size_t> asked;
    ThreadedWorkspace take(int32_t threads)
    {
        return threaded_workspace(
            threads, [](int32_t t) { return 1000 + 100 * static_cast<int64_t>(t); }, limited_system(limit, &asked));
    }
};

TEST(ThreadedWorkspace, FewerThreadsBeforeNone)
{
    struct Row {
        size_t limit;
        int32_t threads, granted;
        std::vector<size_t> asked;
    };
    const Row rows[] = {
        // Enough for all; then for 3 of 15 (halving: 15, 7, 3); then for one alone.
        {1000000, 15, 15, {2500}},
        {1400, 15, 3, {2500, 1700, 1300}},
        {1100, 8, 1, {1800, 1400, 1200, 1100}},
        // A request below one thread is one thread.
        {1000000, 0, 1, {1100}},
    };
    for (const Row& row : rows) {
        Plan plan{row.limit, {}};
        const ThreadedWorkspace w = plan.take(row.threads);
        ASSERT_NE(nullptr, w.memory) << row.limit;
        EXPECT_EQ(row.granted, w.threads) << row.limit;
        EXPECT_EQ(1000 + 100 * row.granted, w.bytes) << row.limit;
        EXPECT_EQ(row.asked, plan.asked) << row.limit;
        std::free(w.memory);
    }
    // Too little for one thread: no memory, and the bytes that one thread needs.
    Plan plan{1099, {}};
    const ThreadedWorkspace w = plan.take(4);
    EXPECT_EQ(nullptr, w.memory);
    EXPECT_EQ(1, w.threads);
    EXPECT_EQ(1100, w.bytes);
    EXPECT_EQ((std::vector<size_t>{1400, 1200, 1100}), plan.asked);
}

TEST(ThreadedWorkspace, RefusedSizeNotAskedAgain)
{
    // A plan that caps the threads at 2 itself: 8 and 4 ask for the same size, asked once.
    std::vector<size_t> asked;
    const ThreadedWorkspace w = threaded_workspace(
        8, [](int32_t t) { return static_cast<int64_t>(t < 2 ? t : 2) * 100; }, limited_system(100, &asked));
    ASSERT_NE(nullptr, w.memory);
    EXPECT_EQ(1, w.threads);
    EXPECT_EQ((std::vector<size_t>{200, 100}), asked);
    std::free(w.memory);
    // An empty workspace still takes a byte, since malloc(0) may give null.
    asked.clear();
    const ThreadedWorkspace empty =
        threaded_workspace(3, [](int32_t) { return int64_t{0}; }, limited_system(SIZE_MAX, &asked));
    EXPECT_NE(nullptr, empty.memory);
    EXPECT_EQ((std::vector<size_t>{1}), asked);
    std::free(empty.memory);
}

} // namespace
