// The prefetch hints at the longest column a 32-bit size allows.

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

#include <gtest/gtest.h>

#include "shared/cache_prefetch.h"

namespace {

// 2^31 - 1 doubles, in a range of addresses reserved with no memory behind it: a hint never
// faults, so none is needed. The last step of a line lies past 2^31 - 1; the sanitizer build
// (signed overflow is fatal there) ends this test if a position overflows its type.
TEST(CachePrefetch, LongestColumnKeepsItsPositionsInRange)
{
    const size_t bytes = static_cast<size_t>(INT32_MAX) * sizeof(double);
    void* range = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(MAP_FAILED, range);
    prefetch_column(static_cast<const double*>(range), INT32_MAX);
    prefetch_column_for_writing(static_cast<double*>(range), INT32_MAX);
    EXPECT_EQ(0, munmap(range, bytes));
}

} // namespace
