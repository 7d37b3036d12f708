// Calls every case of a case file many times through the stand-in host, first serially and then
// from several threads at once, each thread in its own order:
//   - every call, failed or not, leaves no array behind (checked after each serial call, and once
//     all threads are done), and some calls fail after creating their outputs, so that this is
//     seen to hold where it matters;
//   - every call gives exactly what the first serial call of its case gave: outputs bit for bit,
//     error identifier and message, and the host activity of the calling thread.
//
//   repeated_calls PLUGIN_DIR EXTENSION CASES THREADS ROUNDS

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "case_call.h"
#include "case_file.h"
#include "plugin_loader.h"

namespace {

// The outcome as the test host writes it, so that two outcomes compare as text, bits included.
std::string written(const std::string& name, const Outcome& outcome)
{
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    write_result(out, name, outcome);
    std::fclose(out);
    std::string result(text, size);
    std::free(text);
    return result;
}

struct Call {
    const Case* c;
    StandinEntry entry;
    std::string expected;
};

// One round over the calls, starting at `first`; returns how many calls differed from the serial ones.
int round_from(const std::vector<Call>& calls, size_t first)
{
    int differing = 0;
    for (size_t n = 0; n < calls.size(); ++n) {
        const Call& call = calls[(first + n) % calls.size()];
        Outcome outcome;
        std::string problem;
        if (!call_case(call.entry, *call.c, &outcome, &problem) || written(call.c->name, outcome) != call.expected) {
            if (differing == 0)
                std::fprintf(stderr, "case %s differs from its serial call\n", call.c->name.c_str());
            ++differing;
        }
    }
    return differing;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: repeated_calls PLUGIN_DIR EXTENSION CASES THREADS ROUNDS\n");
        return 2;
    }
    const std::string plugin_dir = argv[1];
    const std::string extension = argv[2];
    const int threads = std::atoi(argv[4]);
    const int rounds = std::atoi(argv[5]);
    std::vector<Case> cases;
    std::string problem;
    if (!read_cases(argv[3], &cases, &problem)) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 2;
    }

    // Serial calls: the expected outcomes, and the arrays alive around each call.
    std::map<std::string, StandinEntry> entries;
    std::vector<Call> calls;
    int failed_after_creating = 0;
    int succeeded = 0;
    const long long live_at_start = mxStandinLiveArrays();
    for (const Case& c : cases) {
        StandinEntry& entry = entries[c.plugin];
        if (entry == nullptr)
            entry = load_plugin(plugin_dir + "/" + c.plugin + extension, &problem);
        std::vector<mxArray*> inputs;
        if (entry == nullptr || !build_inputs(c, &inputs, &problem)) {
            std::fprintf(stderr, "case %s: %s\n", c.name.c_str(), problem.c_str());
            return 2;
        }
        const long long live_before = mxStandinLiveArrays();
        const Outcome outcome = call_entry(entry, c.nlhs, inputs);
        if (mxStandinLiveArrays() != live_before) {
            std::fprintf(stderr, "case %s left %lld arrays behind\n", c.name.c_str(),
                         mxStandinLiveArrays() - live_before);
            return 1;
        }
        destroy_arrays(inputs);
        failed_after_creating += outcome.failed && outcome.created > 0;
        succeeded += !outcome.failed;
        calls.push_back(Call{&c, entry, written(c.name, outcome)});
    }
    if (failed_after_creating == 0 || succeeded == 0) {
        std::fprintf(stderr, "the cases need calls that succeed and calls that fail after creating outputs\n");
        return 1;
    }

    // The same calls from several threads at once, each in its own order.
    std::atomic<int> differing{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int r = 0; r < rounds; ++r)
                differing += round_from(calls, (static_cast<size_t>(t) * 7919 + r) % calls.size());
        });
    for (std::thread& worker : workers)
        worker.join();
    if (mxStandinLiveArrays() != live_at_start) {
        std::fprintf(stderr, "%lld arrays left alive\n", mxStandinLiveArrays() - live_at_start);
        return 1;
    }
    std::printf("%zu cases: %d succeeded, %d failed after creating outputs; %d threads x %d rounds: %lld calls, "
                "%d differed\n",
                cases.size(), succeeded, failed_after_creating, threads, rounds,
                static_cast<long long>(threads) * rounds * static_cast<long long>(cases.size()), differing.load());
    return differing.load() == 0 ? 0 : 1;
}
