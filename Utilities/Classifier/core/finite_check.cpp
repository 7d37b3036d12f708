#include "finite_check.h"

#include <algorithm>

#include "class_neighbour_lists.h"
#include "worker_threads.h"

namespace {

struct Check {
    const double* values;
    int64_t count;
    int32_t shares;
    int64_t found[kMaxThreads]; // each share's first position, -1 for none
};

int64_t share_start(const Check& c, int32_t t)
{
    return c.count / c.shares * t + std::min<int64_t>(t, c.count % c.shares);
}

void check_share(void* context, int32_t t)
{
    Check* c = static_cast<Check*>(context);
    const int64_t first = share_start(*c, t);
    const int64_t bad = first_non_finite(c->values + first, share_start(*c, t + 1) - first);
    c->found[t] = bad < 0 ? -1 : first + bad;
}

} // namespace

int64_t first_non_finite_on_threads(const double* values, int64_t count, int32_t threads)
{
    Check c{};
    c.values = values;
    c.count = count;
    c.shares = static_cast<int32_t>(std::clamp<int64_t>(count / kValuesPerCheckThread, 1, std::clamp(threads, 1, kMaxThreads)));
    run_on_threads(c.shares, check_share, &c);
    // The shares follow each other in order: the first that found one holds the first position.
    for (int32_t t = 0; t < c.shares; ++t)
        if (c.found[t] >= 0)
            return c.found[t];
    return -1;
}
