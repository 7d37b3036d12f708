// The grid core against ClassMoments' and ClassScore's own cores, bit for bit, for every number of
// workers, with the score tables and with the winners alone; the bounds that let the latter skip
// scores; where it stops reading and which bad entry it reports.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fstream>
#endif

#include "core/class_grid_scores.h"
#include "core/class_moment_tables.h"
#include "core/class_scores.h"
#include "double_bits.h"

namespace {

struct Problem {
    int32_t features, references, queries, entries, classes;
    std::vector<double> X, codes, X_t, IX, counts, floors, priors;
};

// Random samples of `classes` classes with codes that now and then name none (0, classes + 1, a
// fraction), lists of random entries with repeats, so that some classes have fewer entries than
// the counts; one query with a NaN feature.
Problem random_problem(uint32_t seed, int32_t classes)
{
    uint64_t state = seed;
    const auto next = [&state]() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33);
    };
    const auto unit = [&next]() { return next() / 4294967296.0; };
    Problem p{7, 90, 37, 60, classes, {}, {}, {}, {}, {3, 1, 20, 16, 15, 2, 3}, {0, 1e-3, 1, -1}, {}};
    for (int32_t k = 0; k < p.features * p.references; ++k)
        p.X.push_back(next() % 5 == 0 ? 0.1 * (next() % 9) : (unit() - 0.5) * 20.0);
    for (int32_t r = 0; r < p.references; ++r)
        p.codes.push_back(next() % 11 == 0 ? (next() % 2) * (classes + 1) : 1 + next() % classes + 0.25 * (next() % 4));
    for (int32_t k = 0; k < p.features * p.queries; ++k)
        p.X_t.push_back((unit() - 0.5) * 20.0);
    p.X_t[3] = std::numeric_limits<double>::quiet_NaN();
    for (int32_t k = 0; k < p.entries * p.queries; ++k)
        p.IX.push_back(1 + next() % p.references);
    for (int32_t c = 0; c < classes; ++c)
        p.priors.push_back(c == 0 ? 1.0 : unit());
    return p;
}

ClassGridProblem grid_of(const Problem& p)
{
    return ClassGridProblem{p.X.data(),      p.features,
                            p.codes.data(),  p.references,
                            p.X_t.data(),    p.queries,
                            p.IX.data(),     p.entries,
                            p.counts.data(), static_cast<int32_t>(p.counts.size()),
                            p.floors.data(), static_cast<int32_t>(p.floors.size()),
                            p.priors.data(), p.classes};
}

struct Results {
    std::vector<double> winners, scores;
    NeighbourEntry bad;
};

Results run_grid(const Problem& p, int32_t threads)
{
    const ClassGridProblem g = grid_of(p);
    const int64_t pairs = static_cast<int64_t>(p.counts.size() * p.floors.size());
    Results r{std::vector<double>(p.queries * pairs), std::vector<double>(p.queries * pairs * p.classes), {}};
    const int32_t workers = class_grid_workers(g, threads);
    std::vector<double> workspace(static_cast<size_t>(class_grid_workspace_bytes(g, workers) / 8 + 1));
    r.bad = class_grid_scores(g, workers, workspace.data(), ClassGridResults{r.winners.data(), r.scores.data()});
    return r;
}

// The chain: ClassMoments' tables at each count, the floor added when above 0, ClassScore's table,
// and the first lowest score that is not NaN, no class when that score is not finite.
Results run_chain(const Problem& p)
{
    const int64_t pairs = static_cast<int64_t>(p.counts.size() * p.floors.size());
    Results r{std::vector<double>(p.queries * pairs), std::vector<double>(p.queries * pairs * p.classes), {}};
    std::vector<double> classes;
    for (int32_t c = 1; c <= p.classes; ++c)
        classes.push_back(c);
    const size_t cells = static_cast<size_t>(p.features) * p.queries * p.classes;
    for (size_t a = 0; a < p.counts.size(); ++a) {
        std::vector<double> means(cells, 0.0), vars(cells, 0.0);
        r.bad = class_moment_tables(p.X.data(), p.features, p.codes.data(), p.references, p.IX.data(), p.entries,
                                    p.queries, static_cast<int32_t>(p.counts[a]), classes.data(), p.classes,
                                    means.data(), vars.data());
        for (size_t b = 0; b < p.floors.size(); ++b) {
            std::vector<double> floored = vars;
            if (p.floors[b] > 0)
                for (double& v : floored)
                    v = v + p.floors[b];
            std::vector<double> table(static_cast<size_t>(p.queries) * p.classes);
            class_scores(p.X_t.data(), p.features, p.queries, means.data(), floored.data(), p.priors.data(),
                         p.classes, table.data());
            const size_t pair = a + p.counts.size() * b;
            for (int32_t i = 0; i < p.queries; ++i) {
                int32_t winner = 0;
                for (int32_t c = 0; c < p.classes; ++c) {
                    const double s = table[i + static_cast<size_t>(p.queries) * c];
                    r.scores[i + p.queries * (c + p.classes * pair)] = s;
                    if (!std::isnan(s) && (winner == 0 || s < table[i + static_cast<size_t>(p.queries) * (winner - 1)]))
                        winner = c + 1;
                }
                const bool finite =
                    winner != 0 && std::isfinite(table[i + static_cast<size_t>(p.queries) * (winner - 1)]);
                r.winners[i + p.queries * pair] = finite ? winner : 0;
            }
        }
    }
    return r;
}

void expect_same_bits(const std::vector<double>& expected, const std::vector<double>& actual)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t e = 0; e < expected.size(); ++e)
        ASSERT_EQ(bits(expected[e]), bits(actual[e])) << "element " << e << ": " << expected[e] << " vs " << actual[e];
}

TEST(ClassGridScores, ChainBitsForEveryWorkerCount)
{
    for (int32_t classes : {1, 3, 26}) {
        const Problem p = random_problem(18u + classes, classes);
        const Results chain = run_chain(p);
        ASSERT_EQ(kAllNeighboursValid, chain.bad.row);
        for (int32_t threads : {1, 2, 3, 8, 64}) {
            const Results grid = run_grid(p, threads);
            EXPECT_EQ(kAllNeighboursValid, grid.bad.row);
            expect_same_bits(chain.scores, grid.scores);
            expect_same_bits(chain.winners, grid.winners);
        }
    }
}

// A call starts no more threads than its work repays: a few hundred queries of one count take a
// few, the whole grid on them more, a large batch every thread asked for; never none, never more
// than asked.
TEST(ClassGridScores, StartsOnlyTheWorkersItsWorkRepays)
{
    const double counts[] = {1, 2, 3, 5, 7, 10, 15, 20, 30, 50};
    const double floors[] = {0, 0.001, 0.003, 0.01, 0.03, 0.1, 0.3, 1};
    const double one_count[] = {7};
    ClassGridProblem g{};
    g.Fea_Dim = 8;
    g.Num_Classes = 2;
    g.Num_y_t = 231;
    g.Neighbor_Counts = one_count;
    g.Num_Counts = 1;
    g.floors = floors;
    g.Num_Floors = 3;
    const int32_t small = class_grid_paying_workers(g, 15);
    EXPECT_GE(small, 1);
    EXPECT_LE(small, 3);
    g.Neighbor_Counts = counts;
    g.Num_Counts = 10;
    g.Num_Floors = 8;
    const int32_t whole = class_grid_paying_workers(g, 15);
    EXPECT_GT(whole, small);
    EXPECT_LT(whole, 15);
    EXPECT_EQ(1, class_grid_paying_workers(g, 1));
    g.Num_y_t = 100000;
    EXPECT_EQ(15, class_grid_paying_workers(g, 15));
    g.Num_y_t = 0;
    EXPECT_EQ(1, class_grid_paying_workers(g, 15));
}

TEST(ClassGridScores, NoClassWhereTheLowestScoreIsNotFinite)
{
    // Three samples of class 1, none of class 2 (NaN scores); queries 2 and NaN.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        double priors[2];
        double winners[2];
    };
    const Row rows[] = {
        {{1, 1}, {1, 0}},   // finite beside NaN: class 1; all NaN: none
        {{0, 1}, {0, 0}},   // +Inf beside NaN: none
        {{inf, 1}, {0, 0}}, // -Inf: none
        {{1, 0}, {1, 0}},   // the class without samples has a zero prior: still NaN, class 1 wins
    };
    for (const Row& row : rows) {
        Problem p{1, 3, 2, 3, 2, {1, 2, 3}, {1, 1, 1}, {2, nan}, {2, 1, 3, 2, 1, 3}, {2}, {0}, {}};
        p.priors.assign(row.priors, row.priors + 2);
        const Results grid = run_grid(p, 2);
        expect_same_bits(run_chain(p).scores, grid.scores);
        expect_same_bits(std::vector<double>(row.winners, row.winners + 2), grid.winners);
    }
}

TEST(ClassGridScores, ReportsTheFirstBadEntryInQueryOrder)
{
    Problem p = random_problem(5, 3);
    // Bad entries early in three lists, in queries of different blocks of the work queue.
    for (int32_t i : {35, 20, 33})
        p.IX[static_cast<size_t>(i) * p.entries + 1] = (i == 20) ? 0.0 : std::numeric_limits<double>::quiet_NaN();
    const Results chain = run_chain(p);
    ASSERT_EQ(20, chain.bad.column);
    for (int32_t threads : {1, 2, 4, 16}) {
        const Results grid = run_grid(p, threads);
        EXPECT_EQ(chain.bad.row, grid.bad.row);
        EXPECT_EQ(chain.bad.column, grid.bad.column);
    }
}

// Winners alone, without the score tables: a class whose bounds lie above another's is never
// scored (score_query), and the winners are still the chain's.
Results run_winners(const Problem& p, int32_t threads)
{
    const ClassGridProblem g = grid_of(p);
    const int64_t pairs = static_cast<int64_t>(p.counts.size() * p.floors.size());
    Results r{std::vector<double>(p.queries * pairs), {}, {}};
    const int32_t workers = class_grid_workers(g, threads);
    std::vector<double> workspace(static_cast<size_t>(class_grid_workspace_bytes(g, workers) / 8 + 1));
    r.bad = class_grid_scores(g, workers, workspace.data(), ClassGridResults{r.winners.data(), nullptr});
    return r;
}

// Classes 1 and 2 hold the same samples with their features in another order, and most queries
// lie on the diagonal, so that the two classes' scores differ by their roundings alone; class 3
// repeats class 1's samples, whose scores are then equal to the bit (the first class wins).
Problem near_ties(uint32_t seed)
{
    uint64_t state = seed;
    const auto unit = [&state]() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33) / 4294967296.0;
    };
    const int32_t features = 6, per_class = 12;
    Problem p{features, 3 * per_class, 60, 3 * per_class, 3, {}, {}, {}, {}, {1, 2, 3, 5, 12}, {0, 1e-3, 0.1, 1},
              {1, 1, 1}};
    std::vector<double> base;
    for (int32_t k = 0; k < features * per_class; ++k)
        base.push_back(unit() * 4.0 - 2.0);
    for (int32_t c = 0; c < 3; ++c)
        for (int32_t s = 0; s < per_class; ++s) {
            for (int32_t k = 0; k < features; ++k)
                p.X.push_back(base[s * features + (c == 1 ? (k + 1) % features : k)]);
            p.codes.push_back(c + 1);
        }
    for (int32_t i = 0; i < p.queries; ++i) {
        const double t = unit() * 3.0 - 1.5;
        for (int32_t k = 0; k < features; ++k)
            p.X_t.push_back(i % 10 == 9 ? unit() * 4.0 - 2.0 : t);
        // The classes' samples side by side, from a place of the query's own.
        for (int32_t e = 0; e < per_class; ++e)
            for (int32_t c = 0; c < 3; ++c)
                p.IX.push_back(1 + c * per_class + (e + i) % per_class);
    }
    return p;
}

TEST(ClassGridScores, WinnersAloneAreTheChainsWinners)
{
    std::vector<Problem> problems;
    for (int32_t classes : {1, 3, 26})
        problems.push_back(random_problem(40u + classes, classes));
    for (uint32_t seed : {1u, 2u, 3u})
        problems.push_back(near_ties(seed));
    for (const Problem& p : problems) {
        const Results chain = run_chain(p);
        for (int32_t threads : {1, 3}) {
            const Results grid = run_winners(p, threads);
            EXPECT_EQ(chain.bad.row, grid.bad.row);
            expect_same_bits(chain.winners, grid.winners);
        }
    }
}

// A grid whose bounds' tables would pass their bound (40,000 classes, most without a sample, times
// 70 settings: 22 MB a worker): its winners alone are scored exactly, in a workspace without the
// tables, and are the winners of the grid that writes its scores.
TEST(ClassGridScores, WinnersAloneOfAGridTooLargeForItsBoundsAreTheTablesWinners)
{
    Problem p = random_problem(61u, 40000);
    p.queries = 2;
    p.X_t.resize(static_cast<size_t>(p.features) * p.queries);
    p.IX.resize(static_cast<size_t>(p.entries) * p.queries);
    p.floors = {0, 1e-3, 1, -1, 0.5, 2, 1e-2, 3, 0.1, 5};
    EXPECT_LT(class_grid_workspace_bytes(grid_of(p), 1), int64_t{16} << 20);
    const Results tables = run_grid(p, 1);
    EXPECT_GT(std::count_if(tables.winners.begin(), tables.winners.end(), [](double w) { return w > 0; }), 0);
    expect_same_bits(tables.winners, run_winners(p, 1).winners);
}

// The winners alone against the same grid with its score tables, both grids, at the edges the
// bounds give up on or must stay sound at: 0 to 130 features (past two blocks of 64; with none and
// priors of 1 every score is -0, its bounds without a margin, and all tie), features scaled from
// 1e-160 to 1e150 (variances subnormal to near overflow), repeated samples (zero spread), a class
// with no samples, priors of 0, floors of 0, -0, NaN, subnormal and +Inf, and near ties: class 2
// holds class 1's samples with their features in another order and class 3 the same samples as
// class 1 (equal scores, the first wins), most queries on the diagonal.
TEST(ClassGridScores, WinnersAloneAreTheTablesWinnersAtTheEdges)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A floor of +Inf leaves every count's scores unbounded, so that no count is skipped; the
    // other floors, without it, let the moments of a count be taken with the next one's.
    const std::vector<double> every_floor{0.0, -0.0, nan, 1e-320, 1e-3, 1.0, inf};
    const std::vector<double> weights{0.0, 2.0, 40.0}, shrinkage_floors{0.0, 1e-3, 0.5};
    const std::vector<double> counts{1, 2, 3, 7, 16};
    int32_t trials = 0;
    for (uint32_t seed = 1; seed <= 120; ++seed) {
        uint64_t state = seed;
        const auto next = [&state]() {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            return static_cast<uint32_t>(state >> 33);
        };
        const auto unit = [&next]() { return next() / 4294967296.0; };
        const int32_t feature_counts[] = {0, 1, 2, 3, 6, 65, 130};
        const int32_t features = feature_counts[seed % 7];
        const int32_t classes = 5, per_class = 10, queries = 12;
        std::vector<double> scale(features);
        for (double& s : scale)
            s = seed % 5 < 2 ? std::pow(10.0, static_cast<double>(static_cast<int32_t>(next() % 311) - 160)) : 1.0;
        std::vector<double> base;
        for (int32_t k = 0; k < features * per_class; ++k)
            base.push_back(next() % 4 == 0 ? 0.5 : unit() * 4.0 - 2.0);
        std::vector<double> X, codes, X_t, IX, y_t, priors;
        // Classes 1 to 3 as above, class 4 random, class 5 without samples.
        for (int32_t c = 0; c < 4; ++c)
            for (int32_t s = 0; s < per_class; ++s) {
                const int32_t from = s < per_class / 2 || seed % 2 == 0 ? s : 0; // repeats
                for (int32_t k = 0; k < features; ++k) {
                    const int32_t at = from * features + (c == 1 ? (k + 1) % features : k);
                    X.push_back((c == 3 ? unit() * 4.0 - 2.0 : base[at]) * scale[k]);
                }
                codes.push_back(c + 1);
            }
        for (int32_t i = 0; i < queries; ++i) {
            const double t = unit() * 3.0 - 1.5;
            for (int32_t k = 0; k < features; ++k)
                X_t.push_back((i % 4 == 3 ? unit() * 4.0 - 2.0 : t) * scale[k]);
            for (int32_t e = 0; e < 4 * per_class; ++e)
                IX.push_back(1 + (e % 4) * per_class + (e / 4 + i) % per_class);
            y_t.push_back(i % 3 == 0 ? 1 + i % 4 : 0);
        }
        for (int32_t c = 0; c < classes; ++c)
            priors.push_back(seed % 4 == 0 ? 1.0 : seed % 4 == 1 && c == 0 ? 0.0 : 0.05 + unit());
        const int32_t num_floors = 6 + static_cast<int32_t>(seed / 2 % 2);
        const ClassGridProblem g{X.data(),      features,   codes.data(),      4 * per_class,    X_t.data(),
                                 queries,       IX.data(),  4 * per_class,     counts.data(),    5,
                                 every_floor.data(), num_floors, priors.data(), classes,         weights.data(),
                                 3,             shrinkage_floors.data(), 3, seed % 2 == 0 ? y_t.data() : nullptr};
        const int64_t pairs = 5 * g.Num_Floors, triples = 5 * 3 * 3;
        std::vector<double> winners(queries * pairs), shrunk_winners(queries * triples);
        std::vector<double> scores(queries * pairs * classes), shrunk_scores(queries * triples * classes);
        std::vector<double> alone(winners.size()), shrunk_alone(shrunk_winners.size());
        const int32_t workers = class_grid_workers(g, 1);
        std::vector<double> workspace(static_cast<size_t>(class_grid_workspace_bytes(g, workers) / 8 + 1));
        class_grid_scores(g, workers, workspace.data(),
                          ClassGridResults{winners.data(), scores.data(), shrunk_winners.data(), shrunk_scores.data()});
        class_grid_scores(g, workers, workspace.data(),
                          ClassGridResults{alone.data(), nullptr, shrunk_alone.data(), nullptr});
        // The tables' winners are their first lowest scores, NaN left out, 0 where not finite.
        for (const auto& [table, written] : {std::pair{&scores, &winners}, std::pair{&shrunk_scores, &shrunk_winners}})
            for (size_t e = 0; e < written->size(); ++e) {
                int32_t first = 0;
                double lowest = nan;
                for (int32_t c = 0; c < classes; ++c) {
                    const double score = (*table)[e % queries + queries * (c + classes * (e / queries))];
                    if (!std::isnan(score) && (first == 0 || score < lowest)) {
                        first = c + 1;
                        lowest = score;
                    }
                }
                ASSERT_EQ(std::isfinite(lowest) ? first : 0, (*written)[e]) << "seed " << seed << ", column " << e;
            }
        ASSERT_NO_FATAL_FAILURE(expect_same_bits(winners, alone)) << "seed " << seed;
        ASSERT_NO_FATAL_FAILURE(expect_same_bits(shrunk_winners, shrunk_alone)) << "seed " << seed;
        // Where the tables' winners are a near tie (classes 1 and 2 within 1e-12).
        for (int64_t e = 0; e < queries * pairs; ++e) {
            const double one = scores[e % queries + queries * (classes * (e / queries))];
            const double two = scores[e % queries + queries * (1 + classes * (e / queries))];
            trials += one != two && std::fabs(one - two) <= 1e-12 * std::fabs(one) ? 1 : 0;
        }
    }
    // The near ties the fixture is for do occur.
    EXPECT_GT(trials, 100);
}

// gaussian_score of the variances with each floor, as the grid adds it.
double floored_score(const std::vector<double>& x, const std::vector<double>& m, const std::vector<double>& v,
                     double start, double floor)
{
    std::vector<double> adjusted(v.size());
    const int32_t features = static_cast<int32_t>(v.size());
    return gaussian_score(x.data(), m.data(), adjusted_variances(v.data(), features, VarianceAdjustment{floor},
                                                                 adjusted.data()),
                          features, start);
}

// The bounds hold the score for every floor, and the span bounds for every floor of their span, at
// any feature count (whole vectors, an odd last feature, past a block of 64) and variances from
// 1e-250 to 1e250; where the terms are of ordinary size they are also tight enough to tell classes
// apart.
TEST(GaussianScoreBounds, HoldTheScore)
{
    uint64_t state = 11;
    const auto unit = [&state]() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33) / 4294967296.0;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double floors[] = {0.0, -1.0, nan, 1e-3, 0.5, 1e100};
    for (int32_t features : {1, 2, 3, 16, 63, 64, 65, 129})
        for (double spread : {0.0, 3.0, 250.0})
            for (int32_t trial = 0; trial < 20; ++trial) {
                std::vector<double> x, m, v;
                for (int32_t k = 0; k < features; ++k) {
                    x.push_back(unit() * 6.0 - 3.0);
                    m.push_back(unit() * 2.0 - 1.0);
                    v.push_back((0.1 + unit()) * std::pow(10.0, spread * (2.0 * unit() - 1.0)));
                }
                const double start = trial % 3 == 0 ? 0.0 : 10.0 * unit() - 2.0;
                ScoreBounds bounds[6];
                gaussian_score_bounds(x.data(), m.data(), v.data(), features, start, floors, 6, bounds);
                // One bound for the floors up to 0.5, one for all.
                const double up_to_half = gaussian_score_span_bound(x.data(), m.data(), v.data(), features, start, 0.5);
                const double up_to_all = gaussian_score_span_bound(x.data(), m.data(), v.data(), features, start, 1e100);
                for (int32_t j = 0; j < 6; ++j) {
                    const double score = floored_score(x, m, v, start, floors[j]);
                    ASSERT_LE(bounds[j].lower, score) << features << " features, floor " << floors[j];
                    ASSERT_GE(bounds[j].upper, score) << features << " features, floor " << floors[j];
                    ASSERT_LE(up_to_all, score) << features << " features, floor " << floors[j];
                    if (!(floors[j] > 0.5))
                        ASSERT_LE(up_to_half, score) << features << " features, floor " << floors[j];
                    if (spread == 0.0 && floors[j] < 1e100)
                        EXPECT_LT(bounds[j].upper - bounds[j].lower, 1e-9 * (features + std::fabs(score)));
                }
                // Tight where the span holds one variance.
                const double unfloored = floored_score(x, m, v, start, 0.0);
                if (spread == 0.0)
                    EXPECT_LT(unfloored - gaussian_score_span_bound(x.data(), m.data(), v.data(), features, start, 0.0),
                              1e-9 * (features + std::fabs(unfloored)));
            }
}

TEST(GaussianScoreBounds, NothingKnownWithoutFiniteTerms)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double x, m, v, start, floor;
    };
    // Each case's values take the third of five features, the others ordinary.
    const Case cases[] = {
        {0.5, 0.0, 0.0, 1.0, 0.0},     {0.5, 0.0, -0.0, 1.0, 0.0},  {0.5, 0.0, -2.0, 1.0, 0.0},
        {0.5, 0.0, nan, 1.0, 0.0},     {0.5, 0.0, inf, 1.0, 0.0},   {0.5, 0.0, 1e-310, 1.0, 0.0},
        {0.5, 0.0, 1e-301, 1.0, 0.0},  {0.5, 0.0, 1e301, 1.0, 0.0}, {nan, 0.0, 1.0, 1.0, 0.0},
        {0.5, inf, 1.0, 1.0, 0.0},     {1e200, 0.0, 1e-200, 1.0, 0.0}, {0.5, 0.0, 1.0, inf, 0.0},
        {0.5, 0.0, 1.0, nan, 0.0},     {0.5, 0.0, 1.0, 1.0, inf},   {0.5, 0.0, -2.0, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        const std::vector<double> x{0.1, -0.2, c.x, 0.3, 0.0}, m{0.0, 0.1, c.m, -0.1, 0.2}, v{1.0, 0.5, c.v, 2.0, 0.25};
        ScoreBounds bounds;
        gaussian_score_bounds(x.data(), m.data(), v.data(), 5, c.start, &c.floor, 1, &bounds);
        EXPECT_EQ(-inf, bounds.lower) << c.x << " " << c.m << " " << c.v << " " << c.start << " " << c.floor;
        EXPECT_EQ(inf, bounds.upper) << c.x << " " << c.m << " " << c.v << " " << c.start << " " << c.floor;
        EXPECT_EQ(-inf, gaussian_score_span_bound(x.data(), m.data(), v.data(), 5, c.start, std::max(c.floor, 0.0)));
    }
    // A span without a size: nothing known.
    const double x[2] = {0.1, 0.2}, m[2] = {0.0, 0.0}, v[2] = {1.0, 1.0};
    for (double added : {-1.0, nan, inf})
        EXPECT_EQ(-inf, gaussian_score_span_bound(x, m, v, 2, 0.0, added)) << added;
}

TEST(ClassGridScores, VarianceFloorAddsOnlyAboveZero)
{
    const double var[2] = {0.5, 2.0};
    double adjusted[2] = {0, 0};
    for (double floor : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(var, adjusted_variances(var, 2, VarianceAdjustment{floor}, adjusted));
    EXPECT_EQ(adjusted, adjusted_variances(var, 2, VarianceAdjustment{0.25}, adjusted));
    EXPECT_EQ(bits(0.75), bits(adjusted[0]));
    EXPECT_EQ(bits(2.25), bits(adjusted[1]));
}

#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
void* idle(void*)
{
    return nullptr;
}

// In a child process whose address space leaves no room for a thread's stack, so that no thread
// starts: the calling thread does every worker's share, and the bits stay the chain's. (The
// sanitizers reserve address space of their own, so their builds leave this out.)
TEST(ClassGridScores, ThreadsThatCannotStartLeaveTheirShare)
{
    const Problem p = random_problem(7, 26);
    const Results chain = run_chain(p);
    const int64_t pairs = static_cast<int64_t>(p.counts.size() * p.floors.size());
    Results grid{std::vector<double>(p.queries * pairs), std::vector<double>(p.queries * pairs * p.classes), {}};
    const ClassGridProblem g = grid_of(p);
    const int32_t workers = class_grid_workers(g, 8);
    ASSERT_EQ(3, workers); // 37 queries: three blocks of the queue
    std::vector<double> workspace(static_cast<size_t>(class_grid_workspace_bytes(g, workers) / 8 + 1));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (1u << 20);
        const rlimit bound{limit, limit};
        // Stacks larger than any that earlier threads left in the C library's cache, so that every
        // new thread needs address space of its own.
        pthread_attr_t larger;
        pthread_attr_init(&larger);
        pthread_attr_setstacksize(&larger, size_t{64} << 20);
        pthread_t probe;
        if (pthread_setattr_default_np(&larger) != 0 || setrlimit(RLIMIT_AS, &bound) != 0 ||
            pthread_create(&probe, nullptr, idle, nullptr) == 0)
            _exit(2);
        const NeighbourEntry bad = class_grid_scores(g, workers, workspace.data(),
                                                     ClassGridResults{grid.winners.data(), grid.scores.data()});
        bool same = bad.row == kAllNeighboursValid;
        for (size_t e = 0; e < grid.scores.size(); ++e)
            same = same && bits(grid.scores[e]) == bits(chain.scores[e]);
        for (size_t e = 0; e < grid.winners.size(); ++e)
            same = same && bits(grid.winners[e]) == bits(chain.winners[e]);
        _exit(same ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(2, WEXITSTATUS(status)) << "the limit did not keep threads from starting";
    EXPECT_EQ(0, WEXITSTATUS(status)) << "other bits with threads that did not start";
}
#endif

} // namespace
