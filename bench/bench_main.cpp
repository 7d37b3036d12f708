// The numeric cores and the plug-ins (through the Linux test host), each timed back to back with the
// floors of its work, then the tables: medians over repetitions that run interleaved, the ratios
// taken pair by pair, so a drift of the machine's speed moves a figure and its floor alike.
//
//   bench_plugins [--results_file=PATH] [--openblas_dir=FOLDER] [Google Benchmark flags]

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdarg>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "bench_inputs.h"
#include "core/class_moment_tables.h"
#include "core/class_neighbour_lists.h"
#include "core/class_scores.h"
#include "core/rival_moment_tables.h"
#include "core/search_paths.h"
#include "estimate_floor.h"
#include "floors.h"
#include "host_call.h"

namespace {

// With the 64 features of reference_shape, X takes 64 x 5,000 x 8 bytes = 2.56 MB at this size and
// 64 x 400,000 x 8 bytes = 204.8 MB at the next. The report's two column groups follow this pair
// in the same order.
constexpr int32_t kInCache = 5000;
constexpr int32_t kBeyondCache = 400000;
// An odd count, so the median is one of the measured repetitions and not the mean of the two
// middle ones. The report text prints this number too, so both change together.
constexpr int kRepetitions = 15;
// The report divides by this again through ns_per_call, so changing it leaves the printed
// nanoseconds per call comparable.
constexpr int kTinyCallsPerTiming = 1000;
// The neighbour search: N = Q = 10,000 with 5 classes and 10 neighbours per class, full lists; a
// run takes a good part of a second, so fewer repetitions.
constexpr int32_t kSearchSize = 10000;
// With 10 neighbours per class this gives lists of 5 x 10 = 50 rows per query, the figure the
// report text states. That text is fixed, so it has to be edited when these constants change.
constexpr int32_t kSearchClasses = 5;
constexpr int32_t kSearchNeighbors = 10;
constexpr int kSearchRepetitions = 5;

// 64 features, 1,000 queries, lists of 500, 10 classes, 10 neighbours wanted.
BenchShape reference_shape(int32_t Num_Ref)
{
    // The values are positional, in the order of BenchShape's fields. The last three tens are
    // Num_Classes, Label_Classes and Num_Neighbors, so inserting or swapping a field there would
    // compile and quietly change the workload.
    return BenchShape{Num_Ref, 64, 1000, 500, 10, 10, 10};
}

// Everything a shape's benchmarks share, made on first use and kept for the run.
struct ShapeData {
    // The inputs come first because the selections, the tables and the host calls are all derived
    // from them. The benchmarks receive the struct as const and keep references to its members, so
    // an instance must stay at one address until the run ends.
    BenchInputs in;
    MomentSelection class_selection;
    MomentSelection rival_selection;
    std::vector<double> locmeans; // ClassMoments' tables, the input of ClassScore
    std::vector<double> locvars;
    HostCall class_moments;
    HostCall rival_moments;
    HostCall class_score;
};

size_t table_cells(const BenchShape& s)
{
    // The cast on the first factor makes the whole product size_t arithmetic. For the reference
    // shape it is 64 x 1,000 x 10 = 640,000 doubles per table.
    return static_cast<size_t>(s.Fea_Dim) * s.Num_y_t * s.Num_Classes;
}

// Adds into means and vars and does not clear them, so both must hold table_cells(s) zeros on
// entry. It serves as the setup for ClassScore's input and as the timed body of the ClassMoments
// kernel benchmark.
void build_tables(const BenchInputs& in, double* means, double* vars)
{
    const BenchShape& s = in.shape;
    class_moment_tables(in.X.data(), s.Fea_Dim, in.y_s.data(), s.Num_Ref, in.IX.data(), s.Num_X, s.Num_y_t,
                        s.Num_Neighbors, in.Classes.data(), s.Num_Classes, means, vars);
}

ShapeData* make_shape_data(const BenchShape& s)
{
    // The seed depends on Num_Ref alone, so the scaling rows, which all keep 5,000 references,
    // start their generators from the same seed. The seven empty braces stand for the remaining
    // members, filled below in dependency order.
    ShapeData* d = new ShapeData{make_bench_inputs(s, 20261218u + static_cast<uint64_t>(s.Num_Ref)), {}, {}, {}, {},
                                 {}, {}, {}};
    const BenchInputs& in = d->in;
    d->class_selection = select_moments(in, class_moment_calls(in));
    d->rival_selection = select_moments(in, rival_moment_calls(in));
    // The tables must be zeroed and then built before the class_score call is put together further
    // down, since its second and third arguments are made from them.
    d->locmeans.assign(table_cells(s), 0.0);
    d->locvars.assign(table_cells(s), 0.0);
    build_tables(in, d->locmeans.data(), d->locvars.data());

    const double count = s.Num_Neighbors;
    const double classes = s.Num_Classes;
    // X, y_s, IX, Num_Neighbors_d and Classes are handed to both moment plug-ins, and
    // Num_Classes_d to RivalMoments and ClassScore. These arrays therefore have more than one
    // user, and no single call may change or free them.
    mxArray* X = host_matrix(in.X.data(), s.Fea_Dim, s.Num_Ref);
    mxArray* y_s = host_matrix(in.y_s.data(), s.Num_Ref, 1);
    mxArray* IX = host_matrix(in.IX.data(), s.Num_X, s.Num_y_t);
    mxArray* Num_Neighbors_d = host_matrix(&count, 1, 1);
    mxArray* Num_Classes_d = host_matrix(&classes, 1, 1);
    mxArray* Classes = host_matrix(in.Classes.data(), s.Num_Classes, 1);
    d->class_moments =
        HostCall{load_bench_plugin(BENCH_PLUGIN_DIR, "ClassMoments"), {X, y_s, IX, Num_Neighbors_d, Classes}, 2};
    d->rival_moments = HostCall{load_bench_plugin(BENCH_PLUGIN_DIR, "RivalMoments"),
                                {X, host_matrix(in.y_t.data(), s.Num_y_t, 1), y_s, IX, Num_Neighbors_d,
                                 Num_Classes_d, Classes},
                                4};
    // The tables go in as two-dimensional matrices with one column per query and class pair: 1,000
    // x 10 = 10,000 columns of 64 rows for the reference shape.
    const size_t pairs = static_cast<size_t>(s.Num_y_t) * s.Num_Classes;
    d->class_score = HostCall{load_bench_plugin(BENCH_PLUGIN_DIR, "ClassScore"),
                              {host_matrix(in.queries.data(), s.Fea_Dim, s.Num_y_t),
                               host_matrix(d->locmeans.data(), s.Fea_Dim, pairs),
                               host_matrix(d->locvars.data(), s.Fea_Dim, pairs),
                               host_matrix(in.priors.data(), s.Num_Classes, 1), Num_Classes_d},
                              1};
    return d;
}

const ShapeData& shape_data(const BenchShape& s)
{
    // Building a shape is expensive, and Google Benchmark enters a benchmark function many times:
    // for every repetition and while it searches for an iteration count. The static map makes each
    // shape once, and the unique_ptr keeps its address fixed while other shapes are added.
    static std::map<std::vector<int32_t>, std::unique_ptr<ShapeData>> made;
    // All seven fields belong in the key, because leaving one out would hand a benchmark the data
    // of another shape. Scaling rows that equal the reference, such as Num_X 500 and Fea_Dim 64,
    // find the same entry as the 5,000-reference benchmarks.
    const std::vector<int32_t> key = {s.Num_Ref,       s.Fea_Dim, s.Num_y_t, s.Num_X, s.Num_Classes, s.Label_Classes,
                                      s.Num_Neighbors};
    std::unique_ptr<ShapeData>& d = made[key];
    if (!d)
        d.reset(make_shape_data(s));
    return *d;
}

template <class Work>
double seconds_of(Work work)
{
    // steady_clock never goes backwards when the system time is adjusted, so a difference of two
    // readings is a valid duration. Whatever should stay out of the figure has to happen before
    // the caller gets here.
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void zero(std::vector<double>* table)
{
    std::fill(table->begin(), table->end(), 0.0);
}

// Output tables of one shape's moment calls, zeroed before every timed run (the kernel adds into
// them): the kernel's (RivalMoments' own block first, its rival blocks behind) and the floors'.
struct MomentTables {
    // Kernel and floor write to separate tables of equal size, so neither run adds onto the
    // results of the other. The runs hold a pointer to this struct, which must outlive them.
    std::vector<double> means, vars, floor_means, floor_vars;
    explicit MomentTables(const BenchShape& s)
        : means(table_cells(s)), vars(table_cells(s)), floor_means(table_cells(s)), floor_vars(table_cells(s))
    {
    }
    void zero_all()
    {
        for (std::vector<double>* t : {&means, &vars, &floor_means, &floor_vars})
            zero(t);
    }
};

// Seconds of one run of each thing a benchmark times; what a run needs set up is done untimed.
using TimedRun = std::function<double()>;

TimedRun class_moments_kernel(const ShapeData& d, MomentTables* t)
{
    return [&d, t] {
        // Clearing comes before the clock starts. Without it the second run would add its sums
        // onto those of the first, and inside the timed part it would be charged to the kernel.
        t->zero_all();
        return seconds_of([&] { build_tables(d.in, t->means.data(), t->vars.data()); });
    };
}

TimedRun rival_moments_kernel(const ShapeData& d, MomentTables* t)
{
    return [&d, t] {
        const BenchShape& s = d.in.shape;
        const BenchInputs& in = d.in;
        // Offset of the rival blocks: the own block holds one column per query, 64 x 1,000 =
        // 64,000 doubles for the reference shape. Of the 640,000 in the table, 576,000 remain
        // behind it, which is room for Num_Classes - 1 = 9 further blocks.
        const int64_t own = static_cast<int64_t>(s.Fea_Dim) * s.Num_y_t;
        t->zero_all();
        return seconds_of([&] {
            rival_moment_tables(in.X.data(), s.Fea_Dim, in.y_s.data(), s.Num_Ref, in.y_t.data(), s.Num_y_t,
                                in.IX.data(), s.Num_X, s.Num_Neighbors, in.Classes.data(), s.Num_Classes,
                                t->means.data(), t->vars.data(), t->means.data() + own, t->vars.data() + own);
        });
    };
}

// The floor of a moment plug-in's scans; with two_pass, the arithmetic of the second pass too.
TimedRun moment_floor_run(const ShapeData& d, bool rival, bool two_pass, MomentTables* t)
{
    return [&d, rival, two_pass, t] {
        const MomentSelection& sel = rival ? d.rival_selection : d.class_selection;
        // Declared outside the timed lambda so that the count survives it and can be checked once
        // the clock has stopped.
        int64_t matches = 0;
        t->zero_all();
        const double seconds = seconds_of([&] {
            matches = two_pass ? two_pass_floor(d.in, sel, t->floor_means.data(), t->floor_vars.data())
                               : moment_floor(d.in, sel, t->floor_means.data());
        });
        // The floor scans what the plug-in scans: every examined label is counted, every taken one
        // matches.
        int64_t taken = 0;
        for (int32_t c : sel.count)
            taken += c;
        // A floor that did different work would make every ratio against it meaningless, so the
        // program ends here with status 1 instead of printing a table. The check runs after each
        // floor run and is not part of the returned seconds.
        if (matches != taken) {
            std::fprintf(stderr, "the floor's label scan disagrees with the selection\n");
            std::exit(1);
        }
        return seconds;
    };
}

TimedRun class_score_kernel(const ShapeData& d, std::vector<double>* expscore)
{
    // The pointer is captured by value and the buffer belongs to score_bench, so this run may be
    // called only while that function is active. It needs Num_y_t x Num_Classes doubles.
    return [&d, expscore] {
        const BenchShape& s = d.in.shape;
        return seconds_of([&] {
            class_scores(d.in.queries.data(), s.Fea_Dim, s.Num_y_t, d.locmeans.data(), d.locvars.data(),
                         d.in.priors.data(), s.Num_Classes, expscore->data());
        });
    };
}

TimedRun class_score_floor(const ShapeData& d)
{
    return [&d] {
        double sink = 0.0;
        const double seconds = seconds_of([&] { sink = score_floor(d.in, d.locmeans.data(), d.locvars.data()); });
        // Makes the compiler treat the sum as used. Otherwise it could drop the arithmetic that
        // produces it, and the floor would come out too small.
        benchmark::DoNotOptimize(sink);
        return seconds;
    };
}

TimedRun plugin_call(const HostCall& call)
{
    // Only a reference is captured, so the HostCall must outlive the returned run. The callers
    // pass members of data held in static storage, never a temporary.
    return [&call] { return timed_host_call(call); };
}

// The name becomes part of two counter names, NAME_us and per_NAME. The report looks these up as
// text, so renaming a reference here means renaming it in tables() too.
struct Reference {
    std::string name;
    TimedRun run;
};

// Times `work` and, right after it in the same iteration, each reference: the counters give each
// reference's time and work's ratio to it, averaged over the iterations, so every ratio compares
// two runs a few milliseconds apart however the machine's speed drifts.
void paired(benchmark::State& state, const TimedRun& work, const std::vector<Reference>& references)
{
    std::vector<double> reference_seconds(references.size(), 0.0);
    std::vector<double> ratios(references.size(), 0.0);
    bool work_first = true;
    for (auto _ : state) {
        // Alternately first and last, so that neither side always meets the caches the other left.
        std::vector<double> reference(references.size());
        // Exactly one of the two conditional calls runs work in an iteration. With references
        // floor and two_pass_floor the order is work, floor, two-pass in the first iteration and
        // floor, two-pass, work in the second.
        const double seconds = work_first ? work() : 0.0;
        for (size_t r = 0; r < references.size(); ++r)
            reference[r] = references[r].run();
        const double work_seconds = work_first ? seconds : work();
        work_first = !work_first;
        // Only the time of work is reported as the iteration's time, which is why the benchmarks
        // are registered with UseManualTime. The references cost wall time but do not count
        // towards the minimum time.
        state.SetIterationTime(work_seconds);
        for (size_t r = 0; r < references.size(); ++r) {
            reference_seconds[r] += reference[r];
            // Ratios are formed per iteration and then averaged, not taken from the totals. With
            // work 2 and 6 against a floor of 1 and 2 the ratios are 2 and 3, so the counter shows
            // 2.5, whereas the totals would give 8 / 3 = 2.67.
            ratios[r] += work_seconds / reference[r];
        }
    }
    for (size_t r = 0; r < references.size(); ++r) {
        // kAvgIterations makes the library divide the sum by the number of iterations, so totals
        // are stored here. The factor 1e6 turns seconds into the microseconds the counter name
        // promises.
        state.counters[references[r].name + "_us"] =
            benchmark::Counter(reference_seconds[r] * 1e6, benchmark::Counter::kAvgIterations);
        state.counters["per_" + references[r].name] = benchmark::Counter(ratios[r], benchmark::Counter::kAvgIterations);
    }
}

enum class Moments { Class, Rival };

void moments_bench(benchmark::State& state, BenchShape s, Moments which, bool plugin)
{
    // On the first call for a shape this builds all its data, ahead of the timing loop in paired
    // and so outside every figure.
    const ShapeData& d = shape_data(s);
    const bool rival = which == Moments::Rival;
    MomentTables tables(s);
    // The plug-in call does not use the local tables, while the kernel and both floors do. The
    // floors are the same for kernel and plug-in, so the two rows of the report can be compared
    // directly.
    const TimedRun work = plugin ? plugin_call(rival ? d.rival_moments : d.class_moments)
                                 : rival ? rival_moments_kernel(d, &tables) : class_moments_kernel(d, &tables);
    paired(state, work,
           {{"floor", moment_floor_run(d, rival, false, &tables)},
            {"two_pass_floor", moment_floor_run(d, rival, true, &tables)}});
}

void score_bench(benchmark::State& state, BenchShape s, bool plugin)
{
    const ShapeData& d = shape_data(s);
    std::vector<double> expscore(static_cast<size_t>(s.Num_y_t) * s.Num_Classes);
    paired(state, plugin ? plugin_call(d.class_score) : class_score_kernel(d, &expscore),
           {{"floor", class_score_floor(d)}});
}

void scaling_bench(benchmark::State& state, BenchShape s)
{
    // No floor is run here: the scaling table compares rows of the same quantity with each other,
    // so the plain call time is enough.
    const TimedRun call = plugin_call(shape_data(s).class_moments);
    for (auto _ : state)
        state.SetIterationTime(call());
}

// Normal features, labels 1..5 drawn uniformly, queries from the same distribution.
struct SearchData {
    // The problem p holds raw pointers into the four input vectors above it. Once p is set those
    // vectors must not grow, and the struct must not be copied, or the pointers would refer to the
    // wrong storage.
    std::vector<double> X, y_s, X_t, Classes;
    ClassNeighbourProblem p;
    std::vector<double> workspace, IX;
    HostCall call;
};

SearchData* make_search_data(int32_t Fea_Dim)
{
    SearchData* d = new SearchData{};
    // One generator feeds X, then X_t, then the labels, so the order of these loops is part of
    // what makes the data repeatable. The feature count enters the seed, giving the 10- and
    // 64-feature searches separate streams.
    std::mt19937_64 random(20261218u + static_cast<uint64_t>(Fea_Dim));
    std::normal_distribution<double> normal;
    const size_t cells = static_cast<size_t>(Fea_Dim) * kSearchSize;
    for (size_t e = 0; e < cells; ++e)
        d->X.push_back(normal(random));
    for (size_t e = 0; e < cells; ++e)
        d->X_t.push_back(normal(random));
    // The remainder lies in 0..4, so labels run from 1 to 5: a draw with remainder 2 becomes label
    // 3. They match the values put into Classes below.
    for (int32_t j = 0; j < kSearchSize; ++j)
        d->y_s.push_back(1.0 + static_cast<double>(random() % kSearchClasses));
    for (int32_t l = 1; l <= kSearchClasses; ++l)
        d->Classes.push_back(l);
    // Filled in only now, after the last push_back, because a growing vector may move its elements
    // and leave the stored pointers dangling.
    d->p = ClassNeighbourProblem{d->X.data(), Fea_Dim, kSearchSize, d->y_s.data(), d->X_t.data(), kSearchSize,
                                 kSearchNeighbors, d->Classes.data(), kSearchClasses, kSearchSize, nullptr};
    // The size is asked for in bytes for one thread, and the division rounds down, so one more
    // double covers a remainder: 100 bytes would give 12 + 1 = 13 doubles, or 104 bytes. A run
    // with more threads would have to ask again with that number.
    d->workspace.resize(static_cast<size_t>(class_neighbour_workspace_bytes(d->p, 1)) / sizeof(double) + 1);
    d->IX.resize(static_cast<size_t>(class_neighbour_rows(d->p)) * kSearchSize);
    static const double wanted = kSearchNeighbors;
    static const double whole = INFINITY;
    static const double one_thread = 1;
    // The last argument asks for one thread, matching the 1 that search_bench passes to the
    // kernel, so the plug-in and kernel rows are on equal terms.
    d->call = HostCall{load_bench_plugin(BENCH_PLUGIN_DIR, "ClassNeighbors"),
                       {host_matrix(d->X.data(), Fea_Dim, kSearchSize), host_matrix(d->y_s.data(), 1, kSearchSize),
                        host_matrix(d->X_t.data(), Fea_Dim, kSearchSize), host_matrix(&wanted, 1, 1),
                        host_matrix(d->Classes.data(), kSearchClasses, 1), host_matrix(&whole, 1, 1),
                        host_matrix(nullptr, 0, 0), host_matrix(&one_thread, 1, 1)},
                       1};
    return d;
}

SearchData& search_data(int32_t Fea_Dim)
{
    static std::map<int32_t, std::unique_ptr<SearchData>> made;
    std::unique_ptr<SearchData>& d = made[Fea_Dim];
    if (!d)
        d.reset(make_search_data(Fea_Dim));
    return *d;
}

void search_bench(benchmark::State& state, int32_t Fea_Dim, bool plugin)
{
    SearchData& d = search_data(Fea_Dim);
    // Builds a run for one estimate precision, with everything else the same. Runs of both
    // precisions write to the same workspace and IX, which works because paired executes them one
    // after another.
    auto run = [&d](EstimatePrecision precision) -> TimedRun {
        return [&d, precision] {
            return seconds_of([&] {
                class_neighbour_lists(d.p, widest_distance_lanes(), widest_estimate_lanes(), precision, 1,
                                      d.workspace.data(), d.IX.data());
            });
        };
    };
    // This floor is rebuilt on the search's own X and X_t, so it covers the same 10,000 x 10,000 =
    // 100 million pairs as the search it is compared with.
    const TimedRun floor = [&d] {
        double sink = 0.0;
        const double seconds =
            seconds_of([&] { sink = distance_floor(d.X.data(), d.p.Fea_Dim, kSearchSize, d.X_t.data(), kSearchSize); });
        benchmark::DoNotOptimize(sink);
        return seconds;
    };
    // The plug-in is measured against the distance floor only. The kernel is also paired with its
    // own double-precision run, which yields the per_double ratio shown in the last row of the
    // search table.
    if (plugin)
        paired(state, plugin_call(d.call), {{"floor", floor}});
    else
        paired(state, run(widest_search_paths().precision), {{"floor", floor}, {"double", run(EstimatePrecision::Double)}});
}

// Data where the estimates can prune nothing, 16 features, 200,000 references of 5 classes, 2,000
// queries, 10 neighbours per class: references on the unit sphere against queries at the origin
// (every distance 1 to its last bits), or 20 distinct points repeated 10,000 times against normal
// queries (ties by the thousand at every threshold). The default paths against the exact scan
// forced alone.
constexpr int32_t kUnprunableFeatures = 16;
constexpr int32_t kUnprunableReferences = 200000;
constexpr int32_t kUnprunableQueries = 2000;

SearchData* make_unprunable_data(bool sphere)
{
    // The call member stays empty for this data, since unprunable_bench times the kernel alone and
    // never goes through the host.
    SearchData* d = new SearchData{};
    std::mt19937_64 random(sphere ? 31u : 32u);
    std::normal_distribution<double> normal;
    const int32_t F = kUnprunableFeatures;
    std::vector<double> point(F);
    for (int32_t j = 0; j < kUnprunableReferences; ++j) {
        if (sphere || j < 20) {
            double norm = 0.0;
            for (double& v : point) {
                v = normal(random);
                norm += v * v;
            }
            // Dividing by the length puts the point on the unit sphere: components 3 and 4 with
            // zeros elsewhere have norm 25 and become 0.6 and 0.8. In the other data set the draws
            // are stored unscaled.
            for (double& v : point)
                d->X.push_back(sphere ? v / std::sqrt(norm) : v);
        } else {
            d->X.insert(d->X.end(), d->X.begin() + (j % 20) * F, d->X.begin() + (j % 20 + 1) * F);
        }
        // The label is drawn separately for every reference, so equal points can belong to
        // different classes.
        d->y_s.push_back(1.0 + static_cast<double>(random() % kSearchClasses));
    }
    for (int32_t e = 0; e < F * kUnprunableQueries; ++e)
        d->X_t.push_back(sphere ? 0.0 : normal(random));
    for (int32_t l = 1; l <= kSearchClasses; ++l)
        d->Classes.push_back(l);
    d->p = ClassNeighbourProblem{d->X.data(), F, kUnprunableReferences, d->y_s.data(), d->X_t.data(),
                                 kUnprunableQueries, kSearchNeighbors, d->Classes.data(), kSearchClasses,
                                 kUnprunableReferences, nullptr};
    d->workspace.resize(static_cast<size_t>(class_neighbour_workspace_bytes(d->p, 1)) / sizeof(double) + 1);
    d->IX.resize(static_cast<size_t>(class_neighbour_rows(d->p)) * kUnprunableQueries);
    return d;
}

void unprunable_bench(benchmark::State& state, bool sphere)
{
    static std::map<bool, std::unique_ptr<SearchData>> made;
    std::unique_ptr<SearchData>& data = made[sphere];
    if (!data)
        data.reset(make_unprunable_data(sphere));
    SearchData& d = *data;
    // Here the lanes vary and the precision is fixed, the reverse of search_bench.
    // EstimateLanes::None is the run without estimates, so per_exact shows what the estimates cost
    // when they save nothing: 1.2 means 20 percent slower than the exact scan.
    auto run = [&d](EstimateLanes estimates) -> TimedRun {
        return [&d, estimates] {
            return seconds_of([&] {
                class_neighbour_lists(d.p, widest_distance_lanes(), estimates, EstimatePrecision::Single, 1, d.workspace.data(),
                                      d.IX.data());
            });
        };
    };
    paired(state, run(widest_estimate_lanes()), {{"exact", run(EstimateLanes::None)}});
}

// The estimate kernel alone on the 64-feature search's data (every pair, no selection), against
// OpenBLAS's dgemm and sgemm of X' * X_t on one thread, when the bench was given OpenBLAS.
bool openblas_loaded = false;

void estimate_floor_bench(benchmark::State& state, EstimatePrecision precision)
{
    SearchData& s = search_data(64);
    // Made once and shared by the Double and Single benchmarks, which therefore work on identical
    // pairs. Being static, it can be used in the lambdas below without a capture.
    static std::unique_ptr<EstimateFloorData> d(make_estimate_floor_data(s.X.data(), 64, kSearchSize, s.X_t.data(), kSearchSize));
    const TimedRun kernel = [precision] { return estimate_kernel_seconds(*d, widest_estimate_lanes(), precision); };
    std::vector<Reference> products;
    // Without OpenBLAS the list stays empty. paired then records the kernel's time and no ratio,
    // and the report prints its shorter row.
    if (openblas_loaded)
        products = {{"dgemm", [] { return dgemm_seconds(*d); }}, {"sgemm", [] { return sgemm_seconds(*d); }}};
    paired(state, kernel, products);
    // A plain value without an averaging flag: it is the amount of work in one kernel run, which
    // the report divides by the kernel's seconds to get a rate.
    state.counters["products"] = estimate_kernel_products(*d);
}

// Tiny inputs: X 2 x 3, three labels, one list of two, one class. An iteration is
// kTinyCallsPerTiming calls, since one lasts well under a microsecond; outputs are freed between them.
struct TinyCalls {
    HostCall class_moments;
    HostCall class_score;
    HostCall empty;
};

const TinyCalls& tiny_calls()
{
    // The list entries 1 and 2 both point to references labelled 1, the one class asked for, so
    // both wanted neighbours are present. In the score call the query equals the mean, the
    // variances are 1 and so is the prior.
    static const TinyCalls calls = [] {
        const double X[] = {1, 2, 3, 4, 5, 6};
        const double y_s[] = {1, 1, 2};
        const double IX[] = {1, 2};
        const double one[] = {1};
        const double two[] = {2};
        const double locvars[] = {1, 1};
        std::vector<mxArray*> moments = {host_matrix(X, 2, 3), host_matrix(y_s, 3, 1), host_matrix(IX, 2, 1),
                                         host_matrix(two, 1, 1), host_matrix(one, 1, 1)};
        std::vector<mxArray*> score = {host_matrix(X, 2, 1), host_matrix(X, 2, 1), host_matrix(locvars, 2, 1),
                                       host_matrix(one, 1, 1), host_matrix(one, 1, 1)};
        // The empty plug-in gets the same five arrays as ClassMoments, so the arguments of that
        // pair are identical. It is also the reference for ClassScore.
        return TinyCalls{HostCall{load_bench_plugin(BENCH_PLUGIN_DIR, "ClassMoments"), moments, 2},
                         HostCall{load_bench_plugin(BENCH_PLUGIN_DIR, "ClassScore"), score, 1},
                         HostCall{load_bench_plugin(BENCH_EMPTY_DIR, "EmptyMex"), moments, 2}};
    }();
    return calls;
}

TimedRun tiny_calls_run(const HostCall& call)
{
    return [&call] {
        double total = 0.0;
        // Adds up the seconds that each call reports, so the loop itself is not measured by a
        // clock around it.
        for (int c = 0; c < kTinyCallsPerTiming; ++c)
            total += timed_host_call(call);
        return total;
    };
}

void tiny_bench(benchmark::State& state, HostCall TinyCalls::*which)
{
    paired(state, tiny_calls_run(tiny_calls().*which), {{"empty", tiny_calls_run(tiny_calls().empty)}});
}

// Collects the medians of every benchmark, by name: "NAME" its time in microseconds, "NAME:COUNTER"
// its counters.
class MedianCollector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> medians;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        // The base class still prints the usual console table; collecting the medians comes on top
        // of that.
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Mean, standard deviation and single repetitions are passed over, so each benchmark
            // leaves one entry per figure.
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median")
                continue;
            // function_name is the name given at registration, without suffixes such as the
            // repetition count that the library appends to the full name. The lookups in tables()
            // rely on that.
            const std::string& name = run.run_name.function_name;
            // The adjusted time is in the run's own unit, so dividing by the unit's multiplier
            // gives seconds and 1e6 gives microseconds. The map thus stays in microseconds even if
            // the registered unit changes.
            medians[name] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e6;
            for (const auto& counter : run.counters)
                medians[name + ":" + counter.first] = counter.second.value;
        }
    }
};

template <class... Args>
void add_repeated(int repetitions, const std::string& name, Args&&... args)
{
    // Manual time makes the library use what SetIterationTime was given, and the aggregates are
    // what MedianCollector reads. At least two repetitions are needed, since the library computes
    // no median for a single one.
    benchmark::RegisterBenchmark(name.c_str(), std::forward<Args>(args)...)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(repetitions)
        ->ReportAggregatesOnly(true)
        ->MinTime(0.05);
}

template <class... Args>
void add(const std::string& name, Args&&... args)
{
    add_repeated(kRepetitions, name, std::forward<Args>(args)...);
}

// The quantity and value form both the benchmark's name and the row's first two cells.
struct ScalingRow {
    std::string quantity;
    int32_t value;
    BenchShape shape;
};

// One quantity of the reference batch varied at a time.
void vary(std::vector<ScalingRow>* rows, const char* quantity, int32_t BenchShape::*field,
          std::initializer_list<int32_t> values)
{
    for (int32_t v : values) {
        // Each row starts from a fresh reference shape, so changes do not accumulate: the Fea_Dim
        // rows again have Num_X 500 although the rows before them went up to 32,000.
        BenchShape s = reference_shape(kInCache);
        s.*field = v;
        rows->push_back({quantity, v, s});
    }
}

std::vector<ScalingRow> scaling_rows()
{
    // Called once to register the benchmarks and once to print them. Rows of one quantity must
    // stay together with the baseline first, because the report takes the first row of each group
    // as its base.
    std::vector<ScalingRow> rows;
    vary(&rows, "Num_X", &BenchShape::Num_X, {125, 500, 2000, 8000, 32000});
    vary(&rows, "Fea_Dim", &BenchShape::Fea_Dim, {16, 64, 256});
    // The labels keep ten classes; the class list asks for the first 1, 2, 5 or 10 of them.
    vary(&rows, "Num_Classes", &BenchShape::Num_Classes, {1, 2, 5, 10});
    vary(&rows, "Num_y_t", &BenchShape::Num_y_t, {250, 1000, 4000});
    return rows;
}

std::string size_name(int32_t Num_Ref)
{
    return std::to_string(Num_Ref);
}

void register_all()
{
    // The names built here are the keys tables() looks up, such as ClassMoments.kernel/5000. A
    // name changed on one side only would show up as zeros in the report, not as an error.
    for (int32_t n : {kInCache, kBeyondCache}) {
        const BenchShape s = reference_shape(n);
        const std::string N = size_name(n);
        add("ClassMoments.kernel/" + N, moments_bench, s, Moments::Class, false);
        add("ClassMoments.plugin/" + N, moments_bench, s, Moments::Class, true);
        add("RivalMoments.kernel/" + N, moments_bench, s, Moments::Rival, false);
        add("RivalMoments.plugin/" + N, moments_bench, s, Moments::Rival, true);
    }
    const BenchShape s = reference_shape(kInCache);
    add("ClassScore.kernel", score_bench, s, false);
    add("ClassScore.plugin", score_bench, s, true);
    add("tiny.ClassMoments", tiny_bench, &TinyCalls::class_moments);
    add("tiny.ClassScore", tiny_bench, &TinyCalls::class_score);
    for (const ScalingRow& row : scaling_rows())
        add("scaling." + row.quantity + "/" + std::to_string(row.value), scaling_bench, row.shape);
    for (int32_t features : {10, 64}) {
        add_repeated(kSearchRepetitions, "ClassNeighbors.kernel/" + std::to_string(features), search_bench, features,
                     false);
        add_repeated(kSearchRepetitions, "ClassNeighbors.plugin/" + std::to_string(features), search_bench, features,
                     true);
    }
    // These benchmarks exist only where the processor has an estimate path. tables() repeats both
    // conditions before it prints the matching rows, so they have to change together.
    if (widest_estimate_lanes() != EstimateLanes::None)
        add_repeated(kSearchRepetitions, "floor.estimates", estimate_floor_bench, EstimatePrecision::Double);
    if (widest_estimate_lanes() == EstimateLanes::Four)
        add_repeated(kSearchRepetitions, "floor.estimates32", estimate_floor_bench, EstimatePrecision::Single);
    add_repeated(kSearchRepetitions, "ClassNeighbors.unprunable/sphere", unprunable_bench, true);
    add_repeated(kSearchRepetitions, "ClassNeighbors.unprunable/repeated", unprunable_bench, false);
}

// Appends printf-formatted text to the report.
void say(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void say(std::string* out, const char* format, ...)
{
    // One call can add at most 2,047 characters, as vsnprintf cuts off the rest. Long passages are
    // therefore spread over several calls.
    char line[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    *out += line;
}

std::string tables(const std::map<std::string, double>& medians)
{
    // A benchmark that did not run, for instance because a filter left it out, reads as 0 here, so
    // the table keeps its shape.
    auto t = [&](const std::string& name) {
        const auto found = medians.find(name);
        return found == medians.end() ? 0.0 : found->second;
    };
    std::string out;
    say(&out, "### C++: kernels and plug-ins against their floors\n\n");
    say(&out, "The whole batch (1,000 queries, 64 features, lists of 500, 10 classes, Num_Neighbors 10), "
              "in microseconds. Floor: one plain loop summing the selected columns once plus one plain "
              "scan of the examined labels. Two-pass floor: the floor plus the means' divisions, the "
              "second pass over the same columns and the variances' divisions, as plain loops. Every "
              "iteration times the figure and then its floors; a ratio is the median over %d interleaved "
              "repetitions of those back-to-back ratios, a time the median of the times.\n\n",
        kRepetitions);
    say(&out, "| figure | N = 5,000: us | floor | / floor | / two-pass floor | N = 400,000: us | floor | "
              "/ floor | / two-pass floor | target |\n");
    say(&out, "|---|---:|---:|---:|---:|---:|---:|---:|---:|---|\n");
    for (const std::string plugin : {"ClassMoments", "RivalMoments"}) {
        for (const std::string what : {"kernel", "plugin"}) {
            say(&out, "| %s %s |", plugin.c_str(), what == "kernel" ? "kernel" : "plug-in, test host");
            for (int32_t n : {kInCache, kBeyondCache}) {
                const std::string name = plugin + "." + what + "/" + size_name(n);
                say(&out, " %.0f | %.0f | %.2f | %.2f |", t(name), t(name + ":floor_us"), t(name + ":per_floor"),
                    t(name + ":per_two_pass_floor"));
            }
            say(&out, " %s |\n", what == "kernel" ? "<= 1.5 x floor" : "");
        }
    }
    say(&out, "\n| figure | us | floor (the same logs and divisions) | / floor | target |\n");
    say(&out, "|---|---:|---:|---:|---|\n");
    for (const std::string what : {"kernel", "plugin"}) {
        const std::string name = "ClassScore." + what;
        say(&out, "| ClassScore %s | %.0f | %.0f | %.2f | %s |\n", what == "kernel" ? "kernel" : "plug-in, test host",
            t(name), t(name + ":floor_us"), t(name + ":per_floor"), what == "kernel" ? "<= 1.15" : "");
    }

    say(&out, "\n### C++: a call on tiny inputs against an empty plug-in, through the test host\n\n");
    say(&out, "The stand-in host does next to nothing for a call, so this shows the frame's own cost "
              "(checks, reads, outputs created); the target is set against a real host's call, in Octave "
              "below.\n\n");
    say(&out, "| call | ns per call | empty plug-in, ns | ratio |\n|---|---:|---:|---:|\n");
    // Converts microseconds for a whole batch of calls to nanoseconds for one: 350 us for 1,000
    // calls is 350 x 1e3 / 1,000 = 350 ns.
    const double ns_per_call = 1e3 / kTinyCallsPerTiming;
    // The names carry the prefix "tiny." of five characters, which the + 5 below skips when
    // printing.
    for (const std::string name : {"tiny.ClassMoments", "tiny.ClassScore"})
        say(&out, "| %s | %.0f | %.0f | %.2f |\n", name.c_str() + 5, t(name) * ns_per_call,
            t(name + ":empty_us") * ns_per_call, t(name + ":per_empty"));
    say(&out, "\n### C++: ClassNeighbors against its floor\n\n");
    say(&out, "N = Q = 10,000 (normal features), 5 classes, Num_Neighbors 10, full lists (50 rows per query), "
              "milliseconds for all queries, on the vector path this processor takes (%s). Floor: every "
              "exact distance alone, on the same path, each stored, nothing selected. Medians of %d "
              "interleaved repetitions of back-to-back pairs.\n\n",
        widest_distance_lanes() == DistanceLanes::Eight  ? "AVX-512F, 8 lanes"
        : widest_distance_lanes() == DistanceLanes::Four ? "AVX2, 4 lanes"
                                                         : "SSE2, 2 lanes",
        kSearchRepetitions);
    say(&out, "| figure | 10 features: ms | floor | / floor | 64 features: ms | floor | / floor | target |\n");
    say(&out, "|---|---:|---:|---:|---:|---:|---:|---|\n");
    for (const std::string what : {"kernel", "plugin"}) {
        say(&out, "| ClassNeighbors %s |", what == "kernel" ? "search" : "plug-in, test host");
        for (int32_t features : {10, 64}) {
            const std::string name = "ClassNeighbors." + what + "/" + std::to_string(features);
            say(&out, " %.1f | %.1f | %.2f |", t(name) / 1e3, t(name + ":floor_us") / 1e3, t(name + ":per_floor"));
        }
        say(&out, " %s |\n", what == "kernel" ? "<= 1.5 x floor" : "");
    }
    // The same search with its estimates held to double, run side by side with the default.
    say(&out, "| ClassNeighbors search, estimates in double alone |");
    // The default search is the benchmark's main time, so the double run comes from its counters.
    // A ratio below 1 means the default is the faster one, and the empty cells fill the floor
    // columns' remainder.
    for (int32_t features : {10, 64}) {
        const std::string name = "ClassNeighbors.kernel/" + std::to_string(features);
        say(&out, " %.1f | default / this: %.2f | |", t(name + ":double_us") / 1e3, t(name + ":per_double"));
    }
    say(&out, " default never slower |\n");
    say(&out, "\nWhere the estimates can prune nothing (16 features, 200,000 references, 2,000 queries, 5 classes, "
              "Num_Neighbors 10): the search on its default paths against the exact scan forced alone, "
              "milliseconds, one thread.\n\n");
    say(&out, "| data | default paths: ms | exact scan alone: ms | ratio | target |\n|---|---:|---:|---:|---|\n");
    for (const std::string data : {"sphere", "repeated"}) {
        const std::string name = "ClassNeighbors.unprunable/" + data;
        say(&out, "| %s | %.1f | %.1f | %.2f | <= 1.2 |\n",
            data == "sphere" ? "references on the unit sphere, queries at the origin"
                             : "20 distinct points repeated 10,000 times, normal queries",
            t(name) / 1e3, t(name + ":exact_us") / 1e3, t(name + ":per_exact"));
    }
    if (widest_estimate_lanes() != EstimateLanes::None) {
        // Measured here, after the benchmarks have finished, and used for every fraction below. As
        // an example, 6e9 products in 0.5 s are 12 G a second, which against a peak of 24 G gives
        // 0.50.
        const double peak = fused_multiply_add_peak(widest_estimate_lanes());
        const double kernel = t("floor.estimates") / 1e6;
        say(&out, "\nThe estimate kernel alone (every pair of the 64-feature case above, N = Q = 10,000: "
                  "its fused products and its test, no selection, on the %s path) against OpenBLAS's dgemm "
                  "and sgemm of X' * X_t on one thread (writing the %d x %d product), milliseconds; the "
                  "kernel's fused multiply-adds per second against the peak that a loop of independent "
                  "ones reaches on this core, measured in the same run (%.1f G lane operations a "
                  "second).\n\n",
            widest_estimate_lanes() == EstimateLanes::Eight ? "AVX-512F" : "AVX2", kSearchSize, kSearchSize,
            peak / 1e9);
        say(&out, "| figure | ms | dgemm: ms | / dgemm | sgemm: ms | / sgemm | fraction of the peak | target |\n");
        say(&out, "|---|---:|---:|---:|---:|---:|---:|---|\n");
        if (openblas_loaded)
            say(&out, "| estimate kernel alone | %.1f | %.1f | %.2f | %.1f | %.2f | %.2f | >= 0.5 of the peak |\n",
                kernel * 1e3, t("floor.estimates:dgemm_us") / 1e3, t("floor.estimates:per_dgemm"),
                t("floor.estimates:sgemm_us") / 1e3, t("floor.estimates:per_sgemm"),
                t("floor.estimates:products") / kernel / peak);
        else
            say(&out, "| estimate kernel alone | %.1f | (no OpenBLAS given) | | | | %.2f | >= 0.5 of the peak |\n",
                kernel * 1e3, t("floor.estimates:products") / kernel / peak);
        // Float32 lanes are twice as many per vector: its peak is twice double's.
        if (widest_estimate_lanes() == EstimateLanes::Four) {
            // The product count is taken from the double benchmark: both use the same data, and
            // estimate_kernel_products takes no precision, so the number is the same for each.
            const double single = t("floor.estimates32") / 1e6;
            if (openblas_loaded)
                say(&out, "| estimate kernel alone, float32 | %.1f | %.1f | %.2f | %.1f | %.2f | %.2f of float32's | |\n",
                    single * 1e3, t("floor.estimates32:dgemm_us") / 1e3, t("floor.estimates32:per_dgemm"),
                    t("floor.estimates32:sgemm_us") / 1e3, t("floor.estimates32:per_sgemm"),
                    t("floor.estimates:products") / single / (2 * peak));
            else
                say(&out, "| estimate kernel alone, float32 | %.1f | (no OpenBLAS given) | | | | %.2f of float32's | |\n",
                    single * 1e3, t("floor.estimates:products") / single / (2 * peak));
        }
    }
    say(&out, "\n### C++: ClassMoments plug-in scaling (test host, N = 5,000)\n\n");
    say(&out, "One quantity varies from the reference batch above; time relative to its first row, "
              "and per unit of the varied quantity relative to the same. Times include the creation "
              "of the zero-filled outputs by the host.\n\n");
    say(&out, "| varied | value | time (us) | relative | per unit, relative |\n|---|---:|---:|---:|---:|\n");
    std::string quantity;
    double base = 0.0;
    int32_t base_value = 0;
    for (const ScalingRow& row : scaling_rows()) {
        const double time = t("scaling." + row.quantity + "/" + std::to_string(row.value));
        // The first row of a new quantity becomes the base for those after it, so its own relative
        // time is 1.00.
        if (row.quantity != quantity) {
            quantity = row.quantity;
            base = time;
            base_value = row.value;
        }
        char per_unit[32] = "";
        // For Num_X the cell stays empty: a scan reads only the examined entries of a list, so
        // time need not follow list length. Elsewhere, 100 us at 250 queries and 400 us at 1,000
        // give 4.00 relative and (400 / 1,000) / (100 / 250) = 1.00 per unit.
        if (row.quantity != "Num_X")
            std::snprintf(per_unit, sizeof per_unit, "%.2f", (time / row.value) / (base / base_value));
        say(&out, "| %s | %d | %.0f | %.2f | %s |\n", row.quantity.c_str(), row.value, time, time / base, per_unit);
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    std::string results_file;
    std::vector<char*> args;
    // Placed ahead of the user's arguments, so the same flag given on the command line is parsed
    // later and wins. Interleaving mixes the repetitions of different benchmarks, which spreads
    // slow phases of the machine over all of them.
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.push_back(argv[0]);
    args.push_back(&interleave[0]);
    for (int a = 1; a < argc; ++a) {
        // Both prefixes are 15 characters long, hence the same number in the comparison and in the
        // offset to the value. These two options are kept out of args because the library would
        // reject them as unknown.
        if (std::strncmp(argv[a], "--results_file=", 15) == 0)
            results_file = argv[a] + 15;
        else if (std::strncmp(argv[a], "--openblas_dir=", 15) == 0)
            openblas_loaded = load_openblas(argv[a] + 15);
        else
            args.push_back(argv[a]);
    }
    int count = static_cast<int>(args.size());
    // Removes the flags the library recognises and lowers count accordingly, so whatever is left
    // after the program name is unknown. A mistyped flag then ends the program before any input
    // has been generated.
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    register_all();
    MedianCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    const std::string report = tables(collector.medians);
    // The report goes to standard output first, so the results of a long run are not lost if the
    // file cannot be written.
    std::printf("\n%s", report.c_str());
    if (!results_file.empty()) {
        FILE* file = std::fopen(results_file.c_str(), "w");
        // The tests run from left to right, so nothing is written to a file that did not open.
        // fclose is checked as well, because buffered text may reach the disk only then and a full
        // disk would show up there.
        if (file == nullptr || std::fputs(report.c_str(), file) < 0 || std::fclose(file) != 0) {
            std::fprintf(stderr, "cannot write %s\n", results_file.c_str());
            return 1;
        }
    }
    return 0;
}
