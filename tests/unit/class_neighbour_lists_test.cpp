// The neighbour search on its own: its lists against the full sorted lists, on every vector path
// that this processor has, and the distances of every path against the plain sum, bit for bit.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adversarial_pairs.h"
#include "shared/class_label.h"
#include "core/class_neighbour_lists.h"
#include "core/search_paths.h"
#include "double_bits.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();

// The paths this processor has, read independently of the search's own dispatch: the compiler's
// view of the processor's features (which includes the operating system's saving of the wide
// registers).
bool has_feature(const char* name)
{
    __builtin_cpu_init();
    if (std::strcmp(name, "avx2") == 0)
        return __builtin_cpu_supports("avx2");
    if (std::strcmp(name, "fma") == 0)
        return __builtin_cpu_supports("fma");
    return __builtin_cpu_supports("avx512f");
}

std::vector<DistanceLanes> paths_here()
{
    std::vector<DistanceLanes> paths{DistanceLanes::Two};
    if (has_feature("avx2"))
        paths.push_back(DistanceLanes::Four);
    if (has_feature("avx512f"))
        paths.push_back(DistanceLanes::Eight);
    return paths;
}

// Every estimate kernel here, and no estimates at all.
std::vector<EstimateKernel> estimates_here()
{
    std::vector<EstimateKernel> all{{EstimateLanes::None, EstimatePrecision::Double}};
    for (EstimateKernel kernel : estimate_kernels_here())
        all.push_back(kernel);
    return all;
}

TEST(ClassNeighbourLists, TheWidestPathsAreThoseTheProcessorReports)
{
    const std::vector<DistanceLanes> exact = paths_here();
    std::vector<EstimateLanes> estimates = estimate_paths_here();
    estimates.insert(estimates.begin(), EstimateLanes::None);
    EXPECT_EQ(exact.back(), widest_distance_lanes());
    EXPECT_EQ(estimates.back(), widest_estimate_lanes());
    // Every named path: this processor has it exactly when the independent read says so. The
    // tests run every path it has; the ones it lacks are named here, never passed over unsaid.
    std::string lacked;
    for (int32_t index = 0; index < kNamedSearchPaths; ++index) {
        const SearchPaths paths = named_search_paths(index);
        const bool has = std::find(exact.begin(), exact.end(), paths.exact) != exact.end() &&
                         std::find(estimates.begin(), estimates.end(), paths.estimates) != estimates.end();
        EXPECT_EQ(has, processor_has(paths)) << search_path_name(index);
        EXPECT_EQ(index, search_path_index(search_path_name(index)));
        if (!has)
            lacked += std::string(lacked.empty() ? "" : ", ") + search_path_name(index);
    }
    EXPECT_EQ(-1, search_path_index("avx3"));
    if (!lacked.empty())
        std::printf("this processor lacks the search paths %s; they are not tested here\n", lacked.c_str());
}

struct Problem {
    std::vector<double> X, y_s, X_t, Classes, self;
    int32_t Fea_Dim = 0, Num_Neighbors = 1, List_Length = 0;
    ClassNeighbourProblem view() const
    {
        ClassNeighbourProblem p{};
        p.X = X.data();
        p.Fea_Dim = Fea_Dim;
        p.Num_Ref = static_cast<int32_t>(y_s.size());
        p.y_s = y_s.data();
        p.X_t = X_t.data();
        p.Num_y_t = Fea_Dim == 0 ? static_cast<int32_t>(self.size()) : static_cast<int32_t>(X_t.size() / Fea_Dim);
        p.Num_Neighbors = Num_Neighbors;
        p.Classes = Classes.data();
        p.Num_Classes = static_cast<int32_t>(Classes.size());
        p.List_Length = std::min(List_Length, available_references(p));
        p.self = self.empty() ? nullptr : self.data();
        return p;
    }
};

std::vector<double> search(const ClassNeighbourProblem& p, DistanceLanes lanes, EstimateKernel estimates, int32_t threads)
{
    std::vector<double> IX(static_cast<size_t>(class_neighbour_rows(p)) * p.Num_y_t, -7.0);
    std::vector<double> workspace(static_cast<size_t>(class_neighbour_workspace_bytes(p, threads)) / sizeof(double) + 1);
    class_neighbour_lists(p, lanes, estimates.lanes, estimates.precision, threads, workspace.data(), IX.data());
    return IX;
}

std::vector<double> search(const Problem& problem, DistanceLanes lanes,
                           EstimateKernel estimates = {EstimateLanes::None, EstimatePrecision::Double}, int32_t threads = 1)
{
    return search(problem.view(), lanes, estimates, threads);
}

// The same lists from one call per block of queries: with a single block each tile of queries
// centres its tiles of references itself, where several blocks have them centred once per call.
std::vector<double> search_block_by_block(const Problem& problem, DistanceLanes lanes, EstimateKernel estimates,
                                          int32_t threads)
{
    const ClassNeighbourProblem p = problem.view();
    std::vector<double> IX;
    for (int32_t first = 0; first < p.Num_y_t; first += kQueriesPerBlock) {
        ClassNeighbourProblem block = p;
        block.X_t = p.X_t + static_cast<int64_t>(first) * p.Fea_Dim;
        block.Num_y_t = std::min(kQueriesPerBlock, p.Num_y_t - first);
        block.self = p.self == nullptr ? nullptr : p.self + first;
        const std::vector<double> lists = search(block, lanes, estimates, threads);
        IX.insert(IX.end(), lists.begin(), lists.end());
    }
    return IX;
}

// The class position of a label in the list, -1 when none: what ClassMoments matches.
int listed_class(const Problem& problem, double label)
{
    for (size_t l = 0; l < problem.Classes.size(); ++l)
        if (same_class(label, problem.Classes[l]))
            return static_cast<int>(l);
    return -1;
}

// Per query: the full list sorted the plain way, cut to the list length, each class's first
// Num_Neighbors of it kept in order; the search must give these entries first, then only rows
// that every class's scan passes by.
void expect_lists_of_full_order(const Problem& problem, const std::vector<double>& IX)
{
    const ClassNeighbourProblem p = problem.view();
    const int32_t rows = class_neighbour_rows(p);
    for (int32_t i = 0; i < p.Num_y_t; ++i) {
        std::vector<std::pair<double, int32_t>> full;
        for (int32_t j = 0; j < p.Num_Ref; ++j)
            if (p.self == nullptr || j != static_cast<int32_t>(p.self[i]) - 1)
                full.push_back({reference_distance(p.X + j * p.Fea_Dim, p.X_t + i * p.Fea_Dim, p.Fea_Dim), j});
        std::stable_sort(full.begin(), full.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        full.resize(p.List_Length);
        std::vector<int32_t> taken(problem.Classes.size(), 0);
        std::vector<double> expected;
        for (const auto& entry : full) {
            const int l = listed_class(problem, problem.y_s[entry.second]);
            if (l >= 0 && taken[l] < p.Num_Neighbors) {
                // Repeated labels in the list are one class.
                for (size_t m = 0; m < problem.Classes.size(); ++m)
                    if (same_class(problem.Classes[m], problem.Classes[l]))
                        ++taken[m];
                expected.push_back(entry.second + 1.0);
            }
        }
        ASSERT_LE(expected.size(), static_cast<size_t>(rows)) << "query " << i;
        const double* column = IX.data() + static_cast<size_t>(i) * rows;
        for (size_t r = 0; r < expected.size(); ++r)
            ASSERT_EQ(bits(expected[r]), bits(column[r])) << "query " << i << " row " << r;
        for (int32_t r = static_cast<int32_t>(expected.size()); r < rows; ++r) {
            const int32_t j = static_cast<int32_t>(column[r]) - 1;
            ASSERT_TRUE(j >= 0 && j < p.Num_Ref && column[r] == j + 1.0) << "query " << i << " row " << r;
            ASSERT_TRUE(p.self == nullptr || j != static_cast<int32_t>(p.self[i]) - 1) << "query " << i;
            const int l = listed_class(problem, problem.y_s[j]);
            ASSERT_TRUE(l < 0 || taken[l] == p.Num_Neighbors) << "query " << i << " row " << r << " filler of class "
                                                              << l << " with " << (l < 0 ? 0 : taken[l]);
        }
    }
}

// The plain search's lists hold the full lists' entries, and every path at every thread count
// gives them bit for bit; returns them.
std::vector<double> expect_full_lists_on_every_path(const Problem& problem, std::initializer_list<int32_t> thread_counts)
{
    const std::vector<double> first = search(problem, DistanceLanes::Two);
    expect_lists_of_full_order(problem, first);
    for (DistanceLanes lanes : paths_here())
        for (EstimateKernel estimates : estimates_here())
            for (int32_t threads : thread_counts) {
                EXPECT_EQ(first, search(problem, lanes, estimates, threads));
                if (problem.Fea_Dim > 0 && problem.X_t.size() > static_cast<size_t>(kQueriesPerBlock) * problem.Fea_Dim)
                    EXPECT_EQ(first, search_block_by_block(problem, lanes, estimates, threads));
            }
    return first;
}

Problem random_problem(std::mt19937_64& random)
{
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<uint64_t>(n)); };
    std::normal_distribution<double> normal;
    Problem problem;
    problem.Fea_Dim = below(4) == 0 ? 0 : 1 + below(below(3) == 0 ? 70 : 5);
    const int32_t num_ref = below(90);
    const int32_t classes = 1 + below(6);
    const bool grid = below(2) == 0;
    for (int32_t e = 0; e < problem.Fea_Dim * num_ref; ++e)
        problem.X.push_back(grid ? below(3) - 1.0 : normal(random));
    if (num_ref > 2 && problem.Fea_Dim > 0)
        std::copy_n(problem.X.begin(), problem.Fea_Dim, problem.X.end() - problem.Fea_Dim);
    for (int32_t j = 0; j < num_ref; ++j)
        problem.y_s.push_back(1 + below(classes) + (below(5) == 0 ? 0.5 : 0.0));
    for (int32_t l = 0; l < classes + below(2); ++l)
        if (below(5) != 0)
            problem.Classes.push_back(1.0 + l);
    if (below(4) == 0 && !problem.Classes.empty())
        problem.Classes.push_back(problem.Classes[0]); // a repeated label
    problem.Num_Neighbors = 1 + below(below(4) == 0 ? 40 : 6);
    if (below(2) == 0 && num_ref > 0) {
        problem.X_t = problem.X;
        for (int32_t j = 0; j < num_ref; ++j)
            problem.self.push_back(j + 1.0);
    } else {
        const int32_t queries = below(20);
        for (int32_t e = 0; e < problem.Fea_Dim * queries; ++e)
            problem.X_t.push_back(grid ? below(3) - 1.0 : normal(random));
    }
    const int32_t available = num_ref - (problem.self.empty() ? 0 : 1);
    problem.List_Length = below(2) == 0 ? available : below(available + 1);
    return problem;
}

TEST(ClassNeighbourLists, RandomProblemsGiveTheFullListsEntriesOnEveryPath)
{
    std::mt19937_64 random(20261218);
    int with_lists = 0;
    for (int n = 0; n < 400; ++n) {
        const Problem problem = random_problem(random);
        if (problem.Fea_Dim == 0)
            continue; // the queries have no columns to count
        SCOPED_TRACE("problem " + std::to_string(n));
        const std::vector<double> first = expect_full_lists_on_every_path(problem, {1, 2, 5});
        with_lists += !first.empty();
    }
    EXPECT_GT(with_lists, 200);
}

// More queries than the threads' least tiles hold in whole blocks: the tiles of queries differ by
// a block, the last block is short, and each thread count cuts them differently. Every path and
// thread count gives the full lists' entries, every query's list its own.
TEST(ClassNeighbourLists, TilesOfQueriesOfUnequalSizesGiveTheFullListsEntriesOnEveryThreadCount)
{
    std::mt19937_64 random(31);
    std::normal_distribution<double> normal;
    Problem problem;
    problem.Fea_Dim = 12;
    const int32_t Num_Ref = 300, queries = 101 * kQueriesPerBlock + 3;
    for (int32_t e = 0; e < problem.Fea_Dim * Num_Ref; ++e)
        problem.X.push_back(normal(random));
    for (int32_t e = 0; e < problem.Fea_Dim * queries; ++e)
        problem.X_t.push_back(normal(random));
    for (int32_t j = 0; j < Num_Ref; ++j)
        problem.y_s.push_back(1.0 + static_cast<double>(random() % 3));
    problem.Classes = {1, 2, 3};
    problem.Num_Neighbors = 4;
    problem.List_Length = Num_Ref;
    // 102 blocks: 4 tiles of 25 or 26 on one thread, 12 of 8 or 9 on three, 28 of 3 or 4 on
    // seven, 64 of 1 or 2 on sixteen.
    expect_full_lists_on_every_path(problem, {1, 3, 7, 16});
}

// References too many to centre once per call: every tile of queries centres each tile of
// references afresh, for float32 estimates and for double ones (tight clusters far apart, which
// float32's band cannot prune). Every path and thread count gives the full lists' entries.
TEST(ClassNeighbourLists, ReferencesTooManyToCentreOnceGiveTheFullListsEntriesOnEveryPath)
{
    std::mt19937_64 random(3131);
    std::normal_distribution<double> normal;
    struct Regime {
        double apart, spread;
    };
    for (const Regime& regime : {Regime{0.0, 1.0}, Regime{1000.0, 1e-3}}) {
        SCOPED_TRACE("clusters " + std::to_string(regime.apart) + " apart, spread " + std::to_string(regime.spread));
        Problem problem;
        problem.Fea_Dim = 16;
        // 200 bytes a reference with the doubles, 72 without: 36 MB and 13 MB.
        const int32_t Num_Ref = 180000, queries = 3 * kQueriesPerBlock, clusters = 6;
        std::vector<double> centres(static_cast<size_t>(clusters) * problem.Fea_Dim);
        for (double& c : centres)
            c = regime.apart * normal(random);
        auto sample = [&](std::vector<double>* into) {
            const double* centre = centres.data() + (random() % clusters) * problem.Fea_Dim;
            for (int32_t k = 0; k < problem.Fea_Dim; ++k)
                into->push_back(centre[k] + regime.spread * normal(random));
        };
        for (int32_t j = 0; j < Num_Ref; ++j)
            sample(&problem.X);
        for (int32_t i = 0; i < queries; ++i)
            sample(&problem.X_t);
        for (int32_t j = 0; j < Num_Ref; ++j)
            problem.y_s.push_back(1.0 + static_cast<double>(random() % 3));
        problem.Classes = {1, 2, 3};
        problem.Num_Neighbors = 5;
        problem.List_Length = Num_Ref;
        expect_full_lists_on_every_path(problem, {1, 4});
    }
}

// Where the estimates' bound is tightest: offsets far beyond the spread, features near the ends of
// the range, distances that tie to the last bit, duplicates; with many tiles of references and of
// queries. Every path and thread count gives the full lists' entries.
TEST(ClassNeighbourLists, HardRegimesGiveTheFullListsEntriesOnEveryPathAndThreadCount)
{
    struct Regime {
        const char* name;
        double offset, spread;
        bool last_bits;
    };
    // Then float32's: features one float32 unit in the last place apart, offsets of 1e6 and 1e9
    // with small spreads, values about its largest and beyond (norms past its limit), and about its
    // subnormals.
    const Regime regimes[] = {{"offset 1e12, spread 1e-3", 1e12, 1e-3, false}, {"near 1e-150", 0.0, 1e-150, false},
                              {"near 1e150", 0.0, 1e150, false},               {"subnormal distances", 0.0, 1e-161, false},
                              {"last-bit ties", 1.0, 0x1p-52, true},           {"standard normal", 0.0, 1.0, false},
                              {"float32 last-bit ties", 1.0, 0x1p-23, true},   {"offset 1e6, spread 1e-3", 1e6, 1e-3, false},
                              {"offset 1e9, spread 1", 1e9, 1.0, false},       {"near 2^50", 0.0, 0x1p50, false},
                              {"near 3e38", 0.0, 3e38, false},                 {"near 1e39", 0.0, 1e39, false},
                              {"float32 subnormal, 1e-41", 0.0, 1e-41, false}, {"near 1e-38", 0.0, 1e-38, false}};
    std::mt19937_64 random(2026);
    std::normal_distribution<double> normal;
    for (const Regime& regime : regimes)
        for (int32_t Fea_Dim : {2, 40, 300}) {
            SCOPED_TRACE(std::string(regime.name) + ", " + std::to_string(Fea_Dim) + " features");
            Problem problem;
            problem.Fea_Dim = Fea_Dim;
            const int32_t Num_Ref = 700, queries = 70;
            auto feature = [&] {
                return regime.last_bits ? regime.offset + regime.spread * static_cast<double>(random() % 3)
                                        : regime.offset + regime.spread * normal(random);
            };
            for (int32_t e = 0; e < Fea_Dim * Num_Ref; ++e)
                problem.X.push_back(feature());
            for (int32_t e = 0; e < Fea_Dim * queries; ++e)
                problem.X_t.push_back(feature());
            // Every tenth reference repeats the one before, every seventh query a reference.
            for (int32_t j = 10; j < Num_Ref; j += 10)
                std::copy_n(problem.X.begin() + (j - 1) * Fea_Dim, Fea_Dim, problem.X.begin() + j * Fea_Dim);
            for (int32_t i = 0; i < queries; i += 7)
                std::copy_n(problem.X.begin() + 5 * i * Fea_Dim, Fea_Dim, problem.X_t.begin() + i * Fea_Dim);
            for (int32_t j = 0; j < Num_Ref; ++j)
                problem.y_s.push_back(1.0 + static_cast<double>(random() % 3));
            problem.Classes = {1, 2, 3};
            problem.Num_Neighbors = 7;
            problem.List_Length = Num_Ref;
            expect_full_lists_on_every_path(problem, {1, 3, 8});
        }
}

// Distances one float32 unit in the last place apart: behind two tiles of far references (so
// that the lists are full and the estimates serve), references at squared distances
// scale^2 (1 + j 2^-23) from the queries in shuffled order, at offsets of 0 to 1e12 and scales at
// which float32, double or only the exact scan serves. Every path and thread count gives the full
// lists' entries.
TEST(ClassNeighbourLists, DistancesOneFloat32UnitApartGiveTheFullListsEntriesOnEveryPath)
{
    std::mt19937_64 random(23);
    std::normal_distribution<double> normal;
    const int32_t Fea_Dim = 16, far_count = 2 * 1024, near_count = 40;
    for (double offset : {0.0, 1e6, 1e12})
        for (double scale : {1.0, 1e-20, 1e20}) {
            SCOPED_TRACE("offset " + std::to_string(offset) + ", scale " + std::to_string(scale));
            Problem problem;
            problem.Fea_Dim = Fea_Dim;
            for (int32_t j = 0; j < far_count; ++j)
                for (int32_t k = 0; k < Fea_Dim; ++k)
                    problem.X.push_back(offset + 40.0 * scale * normal(random));
            std::vector<int32_t> order(near_count);
            for (int32_t j = 0; j < near_count; ++j)
                order[j] = j;
            std::shuffle(order.begin(), order.end(), random);
            for (int32_t j : order) {
                std::vector<double> near(Fea_Dim, offset);
                near[j % Fea_Dim] += scale * std::sqrt(1.0 + j * 0x1p-23);
                problem.X.insert(problem.X.end(), near.begin(), near.end());
            }
            for (int32_t j = 0; j < far_count + near_count; ++j)
                problem.y_s.push_back(1.0 + j % 2);
            for (int32_t i = 0; i < 9; ++i)
                for (int32_t k = 0; k < Fea_Dim; ++k)
                    problem.X_t.push_back(offset);
            problem.Classes = {1, 2};
            problem.Num_Neighbors = 5;
            problem.List_Length = far_count + near_count;
            expect_full_lists_on_every_path(problem, {1, 2});
        }
}

// References within 1e-6 of the unit sphere against queries within 1e-8 of its centre: the
// distances lie closer together than float32's band of doubt but not double's, so the float32
// estimates stop on their doubts and the double ones take the later tiles. Every path and thread
// count gives the full lists' entries.
TEST(ClassNeighbourLists, DistancesCloserThanFloat32sBandGiveTheFullListsEntriesOnEveryPath)
{
    std::mt19937_64 random(61);
    std::normal_distribution<double> normal;
    Problem problem;
    problem.Fea_Dim = 16;
    const int32_t Num_Ref = 5000;
    std::vector<double> point(problem.Fea_Dim);
    for (int32_t j = 0; j < Num_Ref; ++j) {
        double norm = 0.0;
        for (double& v : point) {
            v = normal(random);
            norm += v * v;
        }
        const double radius = 1.0 + 1e-6 * normal(random);
        for (double v : point)
            problem.X.push_back(v * radius / std::sqrt(norm));
        problem.y_s.push_back(1.0 + static_cast<double>(random() % 2));
    }
    for (int32_t e = 0; e < problem.Fea_Dim * 24; ++e)
        problem.X_t.push_back(1e-8 * normal(random));
    problem.Classes = {1, 2};
    problem.Num_Neighbors = 3;
    problem.List_Length = Num_Ref;
    expect_full_lists_on_every_path(problem, {1, 3});
}

// Many classes over several tiles of references (1,024 a tile at 16 features), one neighbour each
// (whose thresholds fall soon enough for the estimates to serve the later tiles), ten (which leave
// most tiles to the exact scan, each class's candidates in a short list) or a hundred (too many for
// that, in a heap): features on a grid of three values, where distances tie by the thousand, and
// normal ones whose references all come again three tiles on, every other one under its own class
// (a tie with a list's farthest, which stays) and the others under another, so that ties fall
// across tiles and across classes; with and without the queries among the references. Every path
// and thread count gives the full lists' entries.
TEST(ClassNeighbourLists, ManyClassesWithTiesAcrossTilesGiveTheFullListsEntriesOnEveryPath)
{
    std::mt19937_64 random(26);
    std::normal_distribution<double> normal;
    const int32_t Fea_Dim = 16, Num_Ref = 6000, again = 3072, classes = 26;
    for (bool grid : {true, false})
        for (bool own : {false, true})
            for (int32_t Num_Neighbors : {1, 10, 100}) {
                SCOPED_TRACE(std::string(grid ? "grid" : "normal") + (own ? ", queries among the references, " : ", ") +
                             std::to_string(Num_Neighbors) + " neighbours");
                Problem problem;
                problem.Fea_Dim = Fea_Dim;
                for (int32_t e = 0; e < Fea_Dim * Num_Ref; ++e)
                    problem.X.push_back(grid ? static_cast<double>(random() % 3) - 1.0 : normal(random));
                for (int32_t j = again; j < Num_Ref; ++j)
                    std::copy_n(problem.X.begin() + (j - again) * Fea_Dim, Fea_Dim, problem.X.begin() + j * Fea_Dim);
                for (int32_t j = 0; j < Num_Ref; ++j)
                    problem.y_s.push_back(j >= again && j % 2 == 0 ? problem.y_s[j - again]
                                                                   : 1.0 + static_cast<double>(random() % classes));
                for (int32_t l = 1; l <= classes; ++l)
                    problem.Classes.push_back(l);
                if (own) {
                    for (int32_t j = 5; j < Num_Ref; j += 97) {
                        problem.X_t.insert(problem.X_t.end(), problem.X.begin() + j * Fea_Dim,
                                           problem.X.begin() + (j + 1) * Fea_Dim);
                        problem.self.push_back(j + 1.0);
                    }
                } else {
                    for (int32_t e = 0; e < Fea_Dim * 35; ++e)
                        problem.X_t.push_back(grid ? static_cast<double>(random() % 3) - 1.0 : normal(random));
                }
                problem.Num_Neighbors = Num_Neighbors;
                problem.List_Length = Num_Ref;
                expect_full_lists_on_every_path(problem, {1, 3, 8});
            }
}

// Where the search decides a class's run of references out of column order (seeds first, each the
// least estimate of a chunk, then the run) and sorts a query's candidates through buckets by
// distance: classes with fewer members than the neighbours asked for, or than the chunks; classes
// that two tiles of references share (1,024 a tile at 16 features), whose second run is seeded
// after the first or left to the estimates in column order; distances that tie across seeds and
// the run (features on a grid); the queries among the references; more neighbours than are
// ranked; and candidates that the buckets cannot spread (all at one distance, one class far beyond
// the rest, overflows to Inf). Every path and thread count gives the full lists' entries.
TEST(ClassNeighbourLists, SeededRunsAndBucketedCandidatesGiveTheFullListsEntriesOnEveryPath)
{
    struct Case {
        const char* name;
        int32_t Num_Ref, classes, Num_Neighbors;
        enum { Normal, Grid, OnePoint, FarFew, Overflowing } features;
        bool own;
    };
    const Case cases[] = {
        {"classes smaller than their lists", 300, 60, 10, Case::Normal, false},
        {"classes shared by tiles", 3000, 4, 10, Case::Normal, false},
        {"ties across seeds and runs", 3000, 5, 8, Case::Grid, false},
        {"queries among the references", 2500, 3, 6, Case::Normal, true},
        {"more neighbours than ranked", 2600, 3, 40, Case::Normal, true},
        {"one point", 1500, 6, 10, Case::OnePoint, false},
        {"one class far beyond the rest", 2000, 8, 10, Case::FarFew, false},
        {"overflows", 800, 6, 10, Case::Overflowing, false},
    };
    std::mt19937_64 random(27);
    std::normal_distribution<double> normal;
    const int32_t Fea_Dim = 16;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Problem problem;
        problem.Fea_Dim = Fea_Dim;
        for (int32_t j = 0; j < c.Num_Ref; ++j)
            problem.y_s.push_back(1.0 + static_cast<double>(random() % c.classes));
        for (int32_t j = 0; j < c.Num_Ref; ++j)
            for (int32_t k = 0; k < Fea_Dim; ++k) {
                const double v = normal(random);
                switch (c.features) {
                case Case::Normal:
                    problem.X.push_back(v);
                    break;
                case Case::Grid:
                    problem.X.push_back(static_cast<double>(random() % 3) - 1.0);
                    break;
                case Case::OnePoint:
                    problem.X.push_back(0.5);
                    break;
                case Case::FarFew:
                    problem.X.push_back(problem.y_s[j] == 1.0 ? 1e6 * v : v);
                    break;
                case Case::Overflowing:
                    problem.X.push_back(1e154 * v);
                    break;
                }
            }
        for (int32_t l = 1; l <= c.classes; ++l)
            problem.Classes.push_back(l);
        const int32_t queries = 13;
        for (int32_t i = 0; i < queries; ++i) {
            const int32_t j = static_cast<int32_t>(random() % c.Num_Ref);
            if (c.own) {
                problem.X_t.insert(problem.X_t.end(), problem.X.begin() + j * Fea_Dim,
                                   problem.X.begin() + (j + 1) * Fea_Dim);
                problem.self.push_back(j + 1.0);
            } else {
                for (int32_t k = 0; k < Fea_Dim; ++k)
                    problem.X_t.push_back(c.features == Case::Grid ? static_cast<double>(random() % 3) - 1.0
                                          : c.features == Case::OnePoint ? 0.5
                                          : c.features == Case::Overflowing ? 1e154 * normal(random)
                                                                            : normal(random));
            }
        }
        problem.Num_Neighbors = c.Num_Neighbors;
        problem.List_Length = c.Num_Ref;
        expect_full_lists_on_every_path(problem, {1, 3});
    }
}

// Class labels near and far apart, negative, at the ends of 32 bits and with fractions, with
// labels of no listed class just outside the listed ones (and NaN, Inf and values beyond 32 bits)
// among the references: each reference finds the class that ClassMoments matches, whether the
// listed labels lie close enough for a table or are counted or searched, with a list limit and
// without. Every path and thread count gives the full lists' entries.
TEST(ClassNeighbourLists, LabelsNearAndFarApartFindTheirClassesOnEveryPath)
{
    struct Labels {
        const char* name;
        std::vector<double> listed, unlisted;
    };
    std::vector<double> many;
    for (int32_t l = 0; l < 20; ++l)
        many.push_back(-9000.0 + 1000.0 * l);
    const Labels cases[] = {
        {"1 to 3", {1, 2, 3}, {0, 4, -1}},
        {"a span of 1024", {0, 1023, 500}, {-1, 1024, 2000}},
        {"a span of 1025", {0, 1024, 500}, {-1, 1025, 1023}},
        {"the ends of 32 bits", {-2147483648.0, 2147483647.0, 0}, {-2147483647.0, 2147483646.0, 1}},
        {"fractions toward zero", {-2.75, 1.5, 3.25}, {-3.5, 0.5, 2.0}},
        {"20 far apart", many, {-8999, 10001, 0.5}},
        {"no class", {std::nan(""), 5e9}, {1, 2}},
    };
    std::mt19937_64 random(31);
    std::normal_distribution<double> normal;
    for (const Labels& labels : cases)
        for (bool limited : {false, true}) {
            SCOPED_TRACE(std::string(labels.name) + (limited ? ", a list limit" : ""));
            Problem problem;
            problem.Fea_Dim = 3;
            const int32_t Num_Ref = 400, queries = 9;
            for (int32_t e = 0; e < problem.Fea_Dim * Num_Ref; ++e)
                problem.X.push_back(normal(random));
            for (int32_t e = 0; e < problem.Fea_Dim * queries; ++e)
                problem.X_t.push_back(normal(random));
            const double beyond[] = {std::nan(""), kInf, -kInf, 3e9};
            for (int32_t j = 0; j < Num_Ref; ++j) {
                const uint64_t draw = random() % 8;
                problem.y_s.push_back(draw < 5   ? labels.listed[random() % labels.listed.size()]
                                      : draw < 7 ? labels.unlisted[random() % labels.unlisted.size()]
                                                 : beyond[random() % 4]);
            }
            problem.Classes = labels.listed;
            problem.Num_Neighbors = 6;
            problem.List_Length = limited ? 25 : Num_Ref;
            expect_full_lists_on_every_path(problem, {1, 3});
        }
}

// Pairs climbed against each estimate kernel, double and float32, and one whose roundings all lean
// one way (leaning_pair), each deciding a list with a threshold just above the pair's distance
// (adversarial_search): every path lists the pair's reference. A band of doubt below what its
// proof needs rules some out. The float32 pairs lie far enough apart that the search takes its
// float32 estimates for them, the leaning double one its double estimates.
TEST(ClassNeighbourLists, PairsWhoseEstimatesOvershootMostAreListedOnEveryPath)
{
    const std::vector<EstimateKernel> estimates = estimates_here();
    if (estimates.size() == 1)
        GTEST_SKIP() << "this processor has no estimate path (AVX2 with FMA, or AVX-512F)";
    std::vector<EstimateKernel> climbed_on{{estimate_paths_here().back(), EstimatePrecision::Double}};
    if (estimates[1].lanes == EstimateLanes::Four)
        climbed_on.push_back({EstimateLanes::Four, EstimatePrecision::Single});
    for (EstimateKernel kernel : climbed_on)
        for (int32_t Fea_Dim : {16, 64}) {
            std::vector<AdversarialPair> pairs = adversarial_pairs(kernel, Fea_Dim, 40, 32, 31);
            pairs.push_back(leaning_pair(kernel, Fea_Dim));
            for (const AdversarialPair& pair : pairs) {
                const bool leaning = &pair == &pairs.back();
                SCOPED_TRACE(std::to_string(Fea_Dim) + " features, " +
                             (kernel.precision == EstimatePrecision::Single ? "float32" : "double") +
                             (leaning ? ", leaning" : ""));
                const AdversarialSearch climbed = adversarial_search(pair);
                Problem problem;
                problem.Fea_Dim = Fea_Dim;
                problem.X = climbed.X;
                problem.y_s.assign(climbed.X.size() / Fea_Dim, 1.0);
                problem.X_t = climbed.X_t;
                problem.Classes = {1};
                problem.List_Length = static_cast<int32_t>(problem.y_s.size());
                const std::vector<double> listed{climbed.listed};
                ASSERT_EQ(listed, search(problem, DistanceLanes::Two));
                if (kernel.precision == EstimatePrecision::Single || leaning) {
                    // The tile goes to the kernel's estimates at the threshold that the class holds (norms
                    // doubled: those of the tile's other references lie near them).
                    const double norm = std::inner_product(pair.reference.begin(), pair.reference.end(),
                                                           pair.reference.begin(), 0.0);
                    const double query_norm = std::inner_product(pair.query.begin(), pair.query.end(),
                                                                 pair.query.begin(), 0.0);
                    const double threshold[1] = {pair.distance};
                    const EstimateBounds single = single_estimate_bounds(Fea_Dim);
                    const bool in_single = kernel.precision == EstimatePrecision::Single;
                    ASSERT_EQ(in_single ? TileEstimates::Single : TileEstimates::Double,
                              tile_estimates(estimate_bounds(Fea_Dim), in_single ? &single : nullptr, 2 * norm,
                                             2 * query_norm, threshold, 1));
                }
                for (DistanceLanes lanes : paths_here())
                    for (EstimateKernel path : estimates)
                        ASSERT_EQ(listed, search(problem, lanes, path));
            }
        }
}

// A few queries against many references: the references' passes and the scan are shared out
// among the threads in slices, whose candidates are merged. Duplicates of a reference in other
// slices tie with it, a rare class lies in one slice only, a query's own column lies inside a
// slice, the class list is long and mostly absent; every path and thread count gives the full
// lists' entries.
TEST(ClassNeighbourLists, FewQueriesAgainstManyReferencesGiveTheFullListsEntriesWhenSliced)
{
    std::mt19937_64 random(34);
    std::normal_distribution<double> normal;
    Problem problem;
    problem.Fea_Dim = 64;
    const int32_t Num_Ref = 1 << 18, queries = 11;
    for (int64_t e = 0; e < static_cast<int64_t>(problem.Fea_Dim) * Num_Ref; ++e)
        problem.X.push_back(normal(random));
    for (int32_t j = 0; j < Num_Ref; ++j)
        problem.y_s.push_back(1.0 + static_cast<double>(random() % 4));
    for (int32_t j : {Num_Ref - 900, Num_Ref - 500, Num_Ref - 3})
        problem.y_s[j] = 25; // a rare class, all in the last slice
    // Copies of reference 10 in later slices, and 80 more of its own class spread over two: more
    // than a list of 70 keeps, so that they tie with its farthest.
    std::vector<int32_t> copies{70000, 140000, 210000};
    for (int32_t j = 150000; j < 246000; j += 1200)
        copies.push_back(j);
    for (int32_t j : copies)
        std::copy_n(problem.X.begin() + 10 * problem.Fea_Dim, problem.Fea_Dim, problem.X.begin() + j * problem.Fea_Dim);
    problem.y_s[10] = 2; // a listed class
    for (size_t c = 3; c < copies.size(); ++c)
        problem.y_s[copies[c]] = 2;
    for (int32_t i = 0; i < queries; ++i)
        for (int32_t k = 0; k < problem.Fea_Dim; ++k)
            problem.X_t.push_back(normal(random));
    // Queries that are references: 10 (with its copies) and one in the middle of a slice.
    for (int32_t i : {0, 1})
        std::copy_n(problem.X.begin() + (i == 0 ? 10 : 100000) * problem.Fea_Dim, problem.Fea_Dim,
                    problem.X_t.begin() + i * problem.Fea_Dim);
    // More classes listed than are counted without a search, most of them with no reference.
    for (int32_t l = 30; l >= 1; --l)
        if (l != 3)
            problem.Classes.push_back(l);
    problem.List_Length = Num_Ref;
    // 11 queries: two tiles of queries, each sliced in two; 5: one tile, in up to four slices, with
    // short lists and long ones (kept in heaps).
    struct Case {
        int32_t in_call, Num_Neighbors;
    };
    for (const Case& c : {Case{11, 5}, Case{5, 5}, Case{5, 70}}) {
        const int32_t in_call = c.in_call;
        problem.Num_Neighbors = c.Num_Neighbors;
        for (bool leave_one_out : {false, true}) {
            SCOPED_TRACE(std::to_string(in_call) + " queries, " + std::to_string(c.Num_Neighbors) + " neighbours, " +
                         (leave_one_out ? "own columns" : "no own columns"));
            problem.X_t.resize(static_cast<size_t>(in_call) * problem.Fea_Dim);
            problem.self.clear();
            if (leave_one_out)
                for (int32_t i = 0; i < in_call; ++i)
                    problem.self.push_back(i == 0 ? 11 : i == 1 ? 100001 : 1.0 + 23456 * i);
            expect_full_lists_on_every_path(problem, {2, 4, 7});
        }
    }
}

// References too many to centre once per call, in two clusters: the tiles of the second block,
// whose queries lie in one of them (100 from the references' centre in every feature), where
// float32's band no longer prunes, take double estimates, centred afresh. The same lists as the
// plain search, as the paths without float32 and as one call per block.
TEST(ClassNeighbourLists, ClustersFarFromTheCentreGiveTheFullListsEntriesOnDoubleEstimates)
{
    std::mt19937_64 random(35);
    std::normal_distribution<double> normal;
    Problem problem;
    problem.Fea_Dim = 64;
    const int32_t Num_Ref = 60000, queries = 13;
    for (int32_t j = 0; j < Num_Ref; ++j)
        for (int32_t k = 0; k < problem.Fea_Dim; ++k)
            problem.X.push_back((j % 2 == 0 ? 100.0 : -100.0) + normal(random));
    for (int32_t j = 0; j < Num_Ref; ++j)
        problem.y_s.push_back(1.0 + static_cast<double>(random() % 5));
    for (int32_t i = 0; i < queries; ++i)
        for (int32_t k = 0; k < problem.Fea_Dim; ++k)
            problem.X_t.push_back((i < kQueriesPerBlock ? 0.0 : 100.0) + normal(random));
    for (int32_t l = 1; l <= 5; ++l)
        problem.Classes.push_back(l);
    problem.Num_Neighbors = 10;
    problem.List_Length = Num_Ref;
    expect_full_lists_on_every_path(problem, {1, 3});
}

TEST(ClassNeighbourLists, VectorPathsSumEveryLaneAsThePlainLoop)
{
    // Features of mixed magnitudes, so that any change in the order of the sum shows.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const int32_t Fea_Dim = 37, Num_Ref = 53, queries = 5;
    std::vector<double> X(Fea_Dim * Num_Ref), Q(Fea_Dim * queries);
    for (double& v : X)
        v = unit(random) * std::pow(10.0, static_cast<int>(random() % 30) - 15);
    for (double& v : Q)
        v = unit(random) * std::pow(10.0, static_cast<int>(random() % 30) - 15);
    std::vector<double> block(Fea_Dim * kQueriesPerBlock);
    interleave_query_block(Q.data(), Fea_Dim, 0, queries, block.data());
    const std::vector<double> never(kQueriesPerBlock, -kInf);
    std::vector<int32_t> columns(Num_Ref);
    for (int32_t j = 0; j < Num_Ref; ++j)
        columns[j] = j;
    const std::vector<int32_t> first_row(Num_Ref, 0);
    // The pairs side by side, as the estimates' doubts are summed: every pair, an odd count.
    std::vector<const double*> references, queries_of_pairs;
    for (int32_t j = 0; j < Num_Ref; ++j)
        for (int32_t i = 0; i < queries; ++i) {
            references.push_back(X.data() + j * Fea_Dim);
            queries_of_pairs.push_back(Q.data() + i * Fea_Dim);
        }
    for (DistanceLanes lanes : paths_here()) {
        // Every count up to a few batches, so that each lane of a last, partial batch shows.
        for (int32_t count : {1, 3, 4, 7, 8, 13, 21, static_cast<int32_t>(references.size())}) {
            std::vector<double> paired(count, -1.0);
            reference_distances(lanes, references.data(), queries_of_pairs.data(), count, Fea_Dim, paired.data());
            for (int32_t e = 0; e < count; ++e)
                ASSERT_EQ(bits(reference_distance(references[e], queries_of_pairs[e], Fea_Dim)), bits(paired[e]))
                    << "pair " << e << " of " << count;
        }
        std::vector<double> rows(kQueriesPerBlock * Num_Ref, -1.0);
        scan_references(lanes, ReferenceScan{X.data(), Fea_Dim, columns.data(), Num_Ref, block.data(), never.data(),
                                             rows.data(), Num_Ref, CandidateSink{nullptr, nullptr}, first_row.data(),
                                             never.data()});
        for (int32_t w = 0; w < kQueriesPerBlock; ++w)
            for (int32_t j = 0; j < Num_Ref; ++j) {
                const int32_t query = std::min(w, queries - 1);
                ASSERT_EQ(bits(reference_distance(X.data() + j * Fea_Dim, Q.data() + query * Fea_Dim, Fea_Dim)),
                          bits(rows[w * Num_Ref + j]))
                    << "lane " << w << " reference " << j;
            }
    }
}

TEST(ClassNeighbourLists, OverflowingDistancesTieAsInfinityInColumnOrder)
{
    // Sample 2 lies at 0; samples 1, 3 and 4 overflow to Inf and tie in column order: class 1 takes
    // 2 and 1, class 2 takes 4 (after 1), and the last row repeats class 1's farthest.
    Problem problem;
    problem.Fea_Dim = 1;
    problem.X = {1e200, -1e200, 2e200, 0.0};
    problem.y_s = {1, 1, 1, 2};
    problem.X_t = {-1e200};
    problem.Classes = {1, 2};
    problem.Num_Neighbors = 2;
    problem.List_Length = 4;
    for (DistanceLanes lanes : paths_here())
        EXPECT_EQ((std::vector<double>{2, 1, 4, 1}), search(problem, lanes));
}

TEST(ClassNeighbourLists, ThreadsUnderAListLimitKeepTheirRowsOfDistancesWithinBounds)
{
    // 2^22 references: a row of their distances for each of a block's 8 queries takes 256 MiB, so
    // under a list limit one thread runs however many are asked for; without one, each thread
    // brings its own lists in the making.
    ClassNeighbourProblem p{};
    p.Fea_Dim = 4;
    p.Num_Ref = 1 << 22;
    p.Num_y_t = 1000;
    p.Num_Neighbors = 5;
    p.Num_Classes = 3;
    p.List_Length = 100;
    EXPECT_EQ(class_neighbour_workspace_bytes(p, 1), class_neighbour_workspace_bytes(p, 64));
    p.List_Length = p.Num_Ref;
    EXPECT_LT(class_neighbour_workspace_bytes(p, 1), class_neighbour_workspace_bytes(p, 4));
}

TEST(ClassNeighbourLists, InputChecksFindTheFirstBadValue)
{
    const std::vector<double> features = {1.0, -0.0, 1e308, kInf, std::nan("")};
    EXPECT_EQ(3, first_non_finite(features.data(), 5));
    EXPECT_EQ(-1, first_non_finite(features.data(), 3));
    const std::vector<double> self = {1, 3, 2.5, 0, 4, std::nan("")};
    EXPECT_EQ(-1, first_bad_self(self.data(), 2, 3));
    EXPECT_EQ(2, first_bad_self(self.data(), 3, 3));
    EXPECT_EQ(3, first_bad_self(self.data() + 1, 3, 3) + 2); // 0 is no column
    EXPECT_EQ(0, first_bad_self(self.data() + 4, 2, 3));     // 4 is beyond 3 columns
    EXPECT_EQ(0, first_bad_self(self.data() + 5, 1, 3));     // NaN
}

} // namespace
