// The threads of a search: every share runs once, on as many threads as asked for.

#include <atomic>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "core/worker_threads.h"

namespace {

struct Tally {
    std::vector<std::atomic<int>> runs;
    explicit Tally(int32_t count) : runs(count) {}
};

void count_run(void* context, int32_t t)
{
    static_cast<Tally*>(context)->runs[t].fetch_add(1);
}

TEST(WorkerThreads, EveryShareRunsOnce)
{
    for (int32_t count : {1, 2, 7, kMaxThreads}) {
        Tally tally(count);
        run_on_threads(count, count_run, &tally);
        for (int32_t t = 0; t < count; ++t)
            ASSERT_EQ(1, tally.runs[t].load()) << count << " threads, share " << t;
    }
}

} // namespace
