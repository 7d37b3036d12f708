/*
 * Draws the random inputs of a benchmark and replays in plain loops what the moment scans take
 * from them. One BenchInputs feeds either list of calls, each a query, a target class and an
 * output column. select_moments then walks the query's neighbour list for each call and records
 * how far it read and which columns it took.
 */
#include "bench_inputs.h"

#include <random>

BenchInputs make_bench_inputs(const BenchShape& shape, uint64_t seed)
{
    // One generator serves the draws in turn, so moving or resizing one loop changes every vector
    // drawn after it.
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> feature(-1.0, 1.0);
    std::uniform_int_distribution<int32_t> label(1, shape.Label_Classes);
    std::uniform_int_distribution<int32_t> reference(1, shape.Num_Ref);

    BenchInputs in;
    in.shape = shape;
    in.X.resize(static_cast<size_t>(shape.Fea_Dim) * shape.Num_Ref);
    for (double& x : in.X)
        x = feature(random);
    for (int32_t c = 0; c < shape.Num_Ref; ++c)
        in.y_s.push_back(label(random));
    for (int32_t i = 0; i < shape.Num_y_t; ++i)
        in.y_t.push_back(label(random));
    in.IX.resize(static_cast<size_t>(shape.Num_X) * shape.Num_y_t);
    for (double& idx : in.IX)
        idx = reference(random);
    for (int32_t l = 0; l < shape.Num_Classes; ++l) {
        in.Classes.push_back(l + 1);
        in.priors.push_back(1.0 / shape.Num_Classes);
    }
    in.queries.resize(static_cast<size_t>(shape.Fea_Dim) * shape.Num_y_t);
    for (double& x : in.queries)
        x = feature(random);
    return in;
}

std::vector<MomentCall> class_moment_calls(const BenchInputs& in)
{
    std::vector<MomentCall> calls;
    const BenchShape& s = in.shape;
    for (int32_t i = 0; i < s.Num_y_t; ++i)
        for (int32_t l = 0; l < s.Num_Classes; ++l)
            calls.push_back({i, in.Classes[l], i + static_cast<int64_t>(s.Num_y_t) * l});
    return calls;
}

std::vector<MomentCall> rival_moment_calls(const BenchInputs& in)
{
    // The benchmark's labels are whole numbers, so they compare as doubles.
    std::vector<MomentCall> calls;
    const BenchShape& s = in.shape;
    for (int32_t i = 0; i < s.Num_y_t; ++i)
        calls.push_back({i, in.y_t[i], i});
    for (int32_t i = 0; i < s.Num_y_t; ++i) {
        int32_t rival = 0;
        for (int32_t l = 0; l < s.Num_Classes; ++l) {
            if (in.Classes[l] == in.y_t[i])
                continue;
            // The own columns fill 0 .. Num_y_t - 1, and each rival block follows with one column
            // per query. With 1,000 queries, query 2 and rival 1 land in 1000 + 2 + 1000 = 2002.
            calls.push_back({i, in.Classes[l], s.Num_y_t + i + static_cast<int64_t>(s.Num_y_t) * rival});
            ++rival;
        }
    }
    return calls;
}

MomentSelection select_moments(const BenchInputs& in, const std::vector<MomentCall>& calls)
{
    const BenchShape& s = in.shape;
    MomentSelection sel;
    sel.calls = calls;
    for (const MomentCall& call : calls) {
        const double* list = in.IX.data() + static_cast<int64_t>(call.query) * s.Num_X;
        sel.first.push_back(static_cast<int64_t>(sel.taken.size()));
        int32_t taken = 0;
        int32_t j = 0;
        // Reads up to and including the Num_Neighbors-th match, so a request of 0 reads nothing.
        // For labels 2, 1, 1, 2, target 1 and one neighbour wanted, j ends at 2 and taken at 1.
        while (j < s.Num_X && taken != s.Num_Neighbors) {
            const int32_t column = static_cast<int32_t>(list[j]) - 1;
            ++j;
            if (in.y_s[column] == call.target) {
                sel.taken.push_back(column);
                ++taken;
            }
        }
        sel.examined.push_back(j);
        sel.count.push_back(taken);
    }
    return sel;
}
