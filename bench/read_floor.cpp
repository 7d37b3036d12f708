// The floor of any pass over a reference set: the fastest of five reads of COUNT doubles, each
// thread summing a contiguous share, on THREADS threads (the plug-ins' own thread start).
//   bench_read_floor COUNT THREADS      prints the seconds of the fastest read

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/worker_threads.h"

namespace {

struct Read {
    const double* values;
    int64_t count;
    int32_t threads;
    double sums[kMaxThreads];
};

// Four sums side by side, so that the additions keep up with the memory.
void read_share(void* context, int32_t t)
{
    Read* r = static_cast<Read*>(context);
    const int64_t first = r->count * t / r->threads;
    const int64_t last = r->count * (t + 1) / r->threads;
    double sum[4] = {0.0, 0.0, 0.0, 0.0};
    int64_t e = first;
    for (; e + 4 <= last; e += 4)
        for (int k = 0; k < 4; ++k)
            sum[k] += r->values[e + k];
    for (; e < last; ++e)
        sum[0] += r->values[e];
    r->sums[t] = sum[0] + sum[1] + sum[2] + sum[3];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_read_floor COUNT THREADS\n");
        return 2;
    }
    Read r{};
    r.count = std::atoll(argv[1]);
    r.threads = std::atoi(argv[2]);
    if (r.count < 1 || r.threads < 1 || r.threads > kMaxThreads) {
        std::fprintf(stderr, "COUNT must be positive and THREADS from 1 to %d\n", kMaxThreads);
        return 2;
    }
    // Written once before the reads, so that none of them pays the pages' first touch.
    std::vector<double> values(static_cast<size_t>(r.count), 1.0);
    r.values = values.data();
    double fastest = 1e300;
    double total = 0.0;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        run_on_threads(r.threads, read_share, &r);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        fastest = seconds < fastest ? seconds : fastest;
        for (int32_t t = 0; t < r.threads; ++t)
            total += r.sums[t];
    }
    // The sums are every value read, five times: a read that was skipped would show.
    if (total != 5.0 * static_cast<double>(r.count)) {
        std::fprintf(stderr, "the reads summed %.17g, not %lld\n", total, static_cast<long long>(5 * r.count));
        return 1;
    }
    std::printf("%.6f\n", fastest);
    return 0;
}
