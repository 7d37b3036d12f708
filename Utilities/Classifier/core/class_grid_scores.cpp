#include "class_grid_scores.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

#include "shared/class_label.h"
#include "class_scores.h"
#include "class_shrinkage.h"
#include "worker_threads.h"
#include "workspace_carving.h"

namespace {

// Queries a worker takes from the queue at a time: few enough to share a batch evenly, enough
// that the queue is seldom touched.
constexpr int32_t kQueriesPerTake = 16;

int64_t blocks_of(int32_t queries)
{
    return (static_cast<int64_t>(queries) + kQueriesPerTake - 1) / kQueriesPerTake;
}

// Regions of the workspace, as byte offsets (workspace_carving.h); each worker's scratch starts on
// a cache line of its own, so that no two workers write one line.
struct Region {
    int64_t offset;
};

struct Plan {
    int64_t total;
    int64_t taken; // entries a list can give: min(Num_X, Num_Classes * largest count)
    // Shared by the workers.
    Region prior_terms, class_of, order, bad, whole_mean, whole_spread, whole_var, whole_size, whole_members,
        whole_first;
    // Of worker 0; worker w's lie `per_worker` bytes further on.
    int64_t per_worker;
    Region sums, mean, var, adjusted, best, best_class, entry_column, entry_class, class_columns, class_count,
        class_start, own_mean, own_var, shrunk_mean, shrunk_var, shrunk_best, shrunk_best_class, lower, ceiling,
        shrunk_lower, shrunk_ceiling, bounds;
    bool bounded; // whether the bounds' tables are held
};

// The most bytes a worker's bounds' tables may take. They grow with the classes times the grid,
// while a call's other tables grow with either alone; a grid too large for them is scored
// exactly, as a call that writes its scores is.
constexpr int64_t kMostBoundBytes = int64_t{16} << 20;

// A region of count elements of `size` bytes at *end, which moves past it.
Region place(int64_t* end, int64_t count, int64_t size)
{
    return Region{carve(end, count, size)};
}

int64_t shrinkage_triples(const ClassGridProblem& p)
{
    return saturated_product(p.Num_Counts, saturated_product(p.Num_Weights, p.Num_Shrinkage_Floors));
}

int32_t largest_count(const ClassGridProblem& p)
{
    int32_t largest = 0;
    for (int32_t i = 0; i < p.Num_Counts; ++i)
        largest = std::max(largest, static_cast<int32_t>(p.Neighbor_Counts[i]));
    return largest;
}

Plan plan_of(const ClassGridProblem& p, int32_t workers)
{
    Plan plan{};
    plan.taken = std::min<int64_t>(p.Num_X, saturated_product(p.Num_Classes, largest_count(p)));
    const int64_t pairs = saturated_product(p.Num_Counts, p.Num_Floors);
    const int64_t triples = shrinkage_triples(p);
    const int64_t class_cells = saturated_product(p.Fea_Dim, p.Num_Classes);
    int64_t end = 0;
    plan.prior_terms = place(&end, p.Num_Classes, sizeof(double));
    plan.class_of = place(&end, p.Num_Labelled, sizeof(int32_t));
    plan.order = place(&end, p.Num_Counts, sizeof(int32_t));
    plan.bad = place(&end, workers, sizeof(NeighbourEntry));
    plan.whole_mean = place(&end, class_cells, sizeof(double));
    plan.whole_spread = place(&end, class_cells, sizeof(double));
    plan.whole_var = place(&end, class_cells, sizeof(double));
    plan.whole_size = place(&end, p.Num_Classes, sizeof(int32_t));
    // The classes' samples, for a query left out of its own class.
    plan.whole_members = place(&end, triples > 0 ? p.Num_Labelled : 0, sizeof(int32_t));
    plan.whole_first = place(&end, p.Num_Classes, sizeof(int32_t));
    const int64_t shared = end;
    end = 0;
    plan.sums = place(&end, p.Fea_Dim, sizeof(double));
    plan.mean = place(&end, p.Fea_Dim, sizeof(double));
    plan.var = place(&end, p.Fea_Dim, sizeof(double));
    plan.adjusted = place(&end, p.Fea_Dim, sizeof(double));
    plan.best = place(&end, pairs, sizeof(double));
    plan.best_class = place(&end, pairs, sizeof(int32_t));
    plan.entry_column = place(&end, plan.taken, sizeof(int32_t));
    plan.entry_class = place(&end, plan.taken, sizeof(int32_t));
    plan.class_columns = place(&end, plan.taken, sizeof(int32_t));
    plan.class_count = place(&end, p.Num_Classes, sizeof(int32_t));
    plan.class_start = place(&end, p.Num_Classes, sizeof(int32_t));
    plan.own_mean = place(&end, p.Fea_Dim, sizeof(double));
    plan.own_var = place(&end, p.Fea_Dim, sizeof(double));
    plan.shrunk_mean = place(&end, p.Fea_Dim, sizeof(double));
    plan.shrunk_var = place(&end, p.Fea_Dim, sizeof(double));
    plan.shrunk_best = place(&end, triples, sizeof(double));
    plan.shrunk_best_class = place(&end, triples, sizeof(int32_t));
    // The bounds of a grid whose winners alone are asked for (see score_query): a query's row of
    // the score tables, which a call that writes them holds Num_y_t times over.
    const int64_t bound_cells = saturated_product(saturated_sum(pairs, triples), saturated_sum(p.Num_Classes, 1));
    plan.bounded = bound_cells <= kMostBoundBytes / static_cast<int64_t>(sizeof(double));
    const int64_t held_pairs = plan.bounded ? pairs : 0, held_triples = plan.bounded ? triples : 0;
    plan.lower = place(&end, saturated_product(held_pairs, p.Num_Classes), sizeof(double));
    plan.ceiling = place(&end, held_pairs, sizeof(double));
    plan.shrunk_lower = place(&end, saturated_product(held_triples, p.Num_Classes), sizeof(double));
    plan.shrunk_ceiling = place(&end, held_triples, sizeof(double));
    plan.bounds = place(&end, std::max(p.Num_Floors, p.Num_Shrinkage_Floors), sizeof(ScoreBounds));
    plan.per_worker = end;
    for (Region* r : {&plan.sums, &plan.mean, &plan.var, &plan.adjusted, &plan.best, &plan.best_class,
                      &plan.entry_column, &plan.entry_class, &plan.class_columns, &plan.class_count,
                      &plan.class_start, &plan.own_mean, &plan.own_var, &plan.shrunk_mean, &plan.shrunk_var,
                      &plan.shrunk_best, &plan.shrunk_best_class, &plan.lower, &plan.ceiling, &plan.shrunk_lower,
                      &plan.shrunk_ceiling, &plan.bounds})
        r->offset = saturated_sum(r->offset, shared);
    plan.total = saturated_sum(shared, saturated_product(plan.per_worker, workers));
    return plan;
}

template <typename T>
T* at(void* base, Region r, int64_t shift = 0)
{
    return reinterpret_cast<T*>(static_cast<char*>(base) + r.offset + shift);
}

// One worker's scratch.
struct Scratch {
    double* sums;
    double* mean;
    double* var;
    double* adjusted;
    double* best;
    int32_t* best_class;
    int32_t* entry_column;
    int32_t* entry_class;
    int32_t* class_columns;
    int32_t* class_count;
    int32_t* class_start;
    double* own_mean; // the whole-class moments of the query's own class without it
    double* own_var;
    double* shrunk_mean;
    double* shrunk_var;
    double* shrunk_best;
    int32_t* shrunk_best_class;
    // Null for a grid whose scores are written, else per class a row of the lower ends of its
    // scores' bounds, and per pair or triple the lowest upper end over the classes.
    double* lower;
    double* ceiling;
    double* shrunk_lower;
    double* shrunk_ceiling;
    ScoreBounds* bounds; // one count's, one per floor
};

// What the workers of one call share.
struct GridRun {
    const ClassGridProblem* p;
    ClassGridResults out;
    const Plan* plan;
    void* workspace;
    const double* prior_terms;
    const int32_t* class_of;
    const int32_t* order; // the grid's counts, smallest first
    int32_t largest;
    WholeClasses whole;   // filled when the shrinkage grid has a triple
    NeighbourEntry* bad;  // per worker, its first bad entry
    // The moments' steps for this processor, all of the same bits.
    decltype(&add_sample_features) add_features;
    decltype(&moments_of_matches) finish_moments;
    int32_t num_blocks;
    std::atomic<int32_t> next_block;
    std::atomic<bool> failed;
};

Scratch scratch_of(const GridRun& run, int32_t worker)
{
    const Plan& plan = *run.plan;
    const int64_t shift = plan.per_worker * worker;
    void* base = run.workspace;
    const bool bound_pairs = plan.bounded && run.out.scores == nullptr && run.p->Num_Floors > 0;
    const bool bound_triples = plan.bounded && run.out.shrunk_scores == nullptr && shrinkage_triples(*run.p) > 0;
    return Scratch{at<double>(base, plan.sums, shift),         at<double>(base, plan.mean, shift),
                   at<double>(base, plan.var, shift),          at<double>(base, plan.adjusted, shift),
                   at<double>(base, plan.best, shift),         at<int32_t>(base, plan.best_class, shift),
                   at<int32_t>(base, plan.entry_column, shift), at<int32_t>(base, plan.entry_class, shift),
                   at<int32_t>(base, plan.class_columns, shift), at<int32_t>(base, plan.class_count, shift),
                   at<int32_t>(base, plan.class_start, shift),   at<double>(base, plan.own_mean, shift),
                   at<double>(base, plan.own_var, shift),        at<double>(base, plan.shrunk_mean, shift),
                   at<double>(base, plan.shrunk_var, shift),     at<double>(base, plan.shrunk_best, shift),
                   at<int32_t>(base, plan.shrunk_best_class, shift),
                   bound_pairs ? at<double>(base, plan.lower, shift) : nullptr,
                   bound_pairs ? at<double>(base, plan.ceiling, shift) : nullptr,
                   bound_triples ? at<double>(base, plan.shrunk_lower, shift) : nullptr,
                   bound_triples ? at<double>(base, plan.shrunk_ceiling, shift) : nullptr,
                   at<ScoreBounds>(base, plan.bounds, shift)};
}

// One pass over a query's list: every class's matches, up to `largest` of them, in list order,
// into class_columns from class_start[c] (class_count[c] of them). The pass ends where every class
// has `largest`, as each class's scan in ClassMoments ends at its last match. Returns the first
// entry that names no labelled reference sample, or kAllNeighboursValid.
int32_t split_by_class(const GridRun& run, const double* list, const Scratch& s)
{
    const ClassGridProblem& p = *run.p;
    const double past_last = static_cast<double>(p.Num_Labelled) + 1.0;
    std::fill(s.class_count, s.class_count + p.Num_Classes, 0);
    int32_t taken = 0;
    int32_t complete = 0;
    for (int32_t j = 0; j < p.Num_X && complete < p.Num_Classes; ++j) {
        const int32_t column = reference_column(list[j], past_last);
        if (column < 0)
            return j;
        const int32_t c = run.class_of[column];
        if (c < 0 || s.class_count[c] == run.largest)
            continue;
        s.entry_column[taken] = column;
        s.entry_class[taken] = c;
        ++taken;
        complete += ++s.class_count[c] == run.largest ? 1 : 0;
    }
    int32_t start = 0;
    for (int32_t c = 0; c < p.Num_Classes; ++c) {
        s.class_start[c] = start;
        start += s.class_count[c];
    }
    // Placed in list order; class_start moves along each class's part and is set back after.
    for (int32_t t = 0; t < taken; ++t)
        s.class_columns[s.class_start[s.entry_class[t]]++] = s.entry_column[t];
    for (int32_t c = 0; c < p.Num_Classes; ++c)
        s.class_start[c] -= s.class_count[c];
    return kAllNeighboursValid;
}

// The first lowest score, NaN left out: the rule of min over a row of scores.
void consider(double score, int32_t c, double* best, int32_t* best_class)
{
    if (*best_class == 0 ? score == score : score < *best) {
        *best = score;
        *best_class = c + 1;
    }
}

// Where a grid's winners alone are asked for, a query's classes are gone through twice: first for
// every score's bounds (gaussian_score_bounds), keeping each pair's or triple's lowest upper end
// over the classes, then for the scores themselves, in class order, where the class's lower end
// is not above that ceiling nor above the lowest score so far. A class left out scores above
// another class's score, so it is never the first lowest, and the winners keep their bits; most of
// a query's logarithms are those of classes far from its winners.

// The scores of one class's moments `mean` and `var` with each floor, from the class's prior term:
// column `first + step*f` of the scores and of the best per query for floor f.
struct FloorScores {
    const double* floors;
    int32_t Num_Floors;
    int64_t first, step;
    double* scores; // the query's first score, or null
    int64_t score_stride; // between a column of scores and the next
    double* best;
    int32_t* best_class;
    double* lower;   // null (every score computed), or the class's row of lower ends, by column
    double* ceiling; // by column
};

bool may_win(const FloorScores& f, int64_t g)
{
    return f.lower == nullptr ||
           !(f.lower[g] > f.ceiling[g] || (f.best_class[g] != 0 && f.lower[g] > f.best[g]));
}

bool any_may_win(const FloorScores& f)
{
    for (int32_t j = 0; j < f.Num_Floors; ++j)
        if (may_win(f, f.first + f.step * j))
            return true;
    return false;
}

void score_floors(const ClassGridProblem& p, const double* x, const double* mean, const double* var, double start,
                  int32_t c, const Scratch& s, const FloorScores& f)
{
    for (int32_t j = 0; j < f.Num_Floors; ++j) {
        const int64_t g = f.first + f.step * j;
        if (!may_win(f, g))
            continue;
        const double* v = adjusted_variances(var, p.Fea_Dim, VarianceAdjustment{f.floors[j]}, s.adjusted);
        const double score = gaussian_score(x, mean, v, p.Fea_Dim, start);
        if (f.scores != nullptr)
            f.scores[f.score_stride * (c + p.Num_Classes * g)] = score;
        consider(score, c, f.best + g, f.best_class + g);
    }
}

// The largest variance a floor adds (adjusted_variances adds only floors above 0).
double largest_addition(const double* floors, int32_t Num_Floors)
{
    double largest = 0.0;
    for (int32_t j = 0; j < Num_Floors; ++j)
        if (floors[j] > largest)
            largest = floors[j];
    return largest;
}

// One bound for all floors first (gaussian_score_span_bound): where it lies above the ceiling so
// far, it stands for the floor's own bounds, which are taken only for the others.
void bound_floors(const ClassGridProblem& p, const double* x, const double* mean, const double* var, double start,
                  const Scratch& s, const FloorScores& f)
{
    const double span = gaussian_score_span_bound(x, mean, var, p.Fea_Dim, start,
                                                  largest_addition(f.floors, f.Num_Floors));
    for (int32_t j = 0; j < f.Num_Floors; ++j) {
        const int64_t g = f.first + f.step * j;
        if (span > f.ceiling[g]) {
            f.lower[g] = span;
            continue;
        }
        gaussian_score_bounds(x, mean, var, p.Fea_Dim, start, f.floors + j, 1, s.bounds);
        f.lower[g] = s.bounds[0].lower;
        f.ceiling[g] = std::min(f.ceiling[g], s.bounds[0].upper);
    }
}

// In the first pass a grid with bounds is bounded and one without is left for the second.
void visit_floors(const ClassGridProblem& p, const double* x, const double* mean, const double* var, double start,
                  int32_t c, const Scratch& s, const FloorScores& f, bool bounding)
{
    if (!bounding)
        score_floors(p, x, mean, var, start, c, s, f);
    else if (f.lower != nullptr)
        bound_floors(p, x, mean, var, start, s, f);
}

// Class c of query i at every pair of the grid and every triple of the shrinkage grid, its whole
// class's moments class_mean and class_var, in the bounding pass or the scoring one. The sums of
// the first n matches are those of the first n' < n grown by the matches between, since each
// feature's additions run in list order from 0.0; the variances depend on the finished mean, so
// each count takes its own second pass. A count where no score may win is skipped, its matches
// added with the next count's.
void score_class(const GridRun& run, int32_t i, int32_t c, const double* class_mean, const double* class_var,
                 const Scratch& s, bool bounding)
{
    const ClassGridProblem& p = *run.p;
    const int32_t* columns = s.class_columns + s.class_start[c];
    const int32_t available = s.class_count[c];
    const double* x = p.X_t + static_cast<int64_t>(i) * p.Fea_Dim;
    const int64_t pairs = static_cast<int64_t>(p.Num_Counts) * p.Num_Floors;
    const int64_t triples = shrinkage_triples(p);
    // Without a shrinkage floor no triple is scored, and the whole classes' moments are not
    // taken.
    const int32_t weights = p.Num_Shrinkage_Floors > 0 ? p.Num_Weights : 0;
    // Without bounds of the shrinkage grid, the first pass leaves its moments alone.
    const bool shrinking = weights > 0 && (!bounding || s.shrunk_lower != nullptr);
    std::fill(s.sums, s.sums + p.Fea_Dim, 0.0);
    int32_t summed = 0;
    for (int32_t o = 0; o < p.Num_Counts; ++o) {
        const int32_t count_index = run.order[o];
        const int32_t count = static_cast<int32_t>(p.Neighbor_Counts[count_index]);
        const int32_t n = std::min(count, available);
        const FloorScores plain{p.floors,
                                p.Num_Floors,
                                count_index,
                                p.Num_Counts,
                                run.out.scores == nullptr ? nullptr : run.out.scores + i,
                                p.Num_y_t,
                                s.best,
                                s.best_class,
                                s.lower == nullptr ? nullptr : s.lower + pairs * c,
                                s.ceiling};
        const auto shrunk = [&](int32_t w) {
            return FloorScores{p.shrinkage_floors,
                               p.Num_Shrinkage_Floors,
                               count_index + static_cast<int64_t>(p.Num_Counts) * w,
                               static_cast<int64_t>(p.Num_Counts) * p.Num_Weights,
                               run.out.shrunk_scores == nullptr ? nullptr : run.out.shrunk_scores + i,
                               p.Num_y_t,
                               s.shrunk_best,
                               s.shrunk_best_class,
                               s.shrunk_lower == nullptr ? nullptr : s.shrunk_lower + triples * c,
                               s.shrunk_ceiling};
        };
        bool wanted = bounding ? plain.lower != nullptr || shrinking : any_may_win(plain);
        for (int32_t w = 0; w < weights && !wanted; ++w)
            wanted = any_may_win(shrunk(w));
        if (!wanted)
            continue;
        run.add_features(p.X, p.Fea_Dim, columns + summed, n - summed, s.sums);
        summed = n;
        std::fill(s.var, s.var + p.Fea_Dim, 0.0);
        run.finish_moments(p.X, p.Fea_Dim, columns, n, count, s.sums, s.mean, s.var);
        visit_floors(p, x, s.mean, s.var, run.prior_terms[c], c, s, plain, bounding);
        for (int32_t w = 0; w < weights && shrinking; ++w) {
            shrunk_moments(s.mean, s.var, n, class_mean, class_var, p.Fea_Dim, p.weights[w], s.shrunk_mean,
                           s.shrunk_var);
            visit_floors(p, x, s.shrunk_mean, s.shrunk_var, run.prior_terms[c], c, s, shrunk(w), bounding);
        }
    }
}

// A lowest score that is not finite (all NaN, +Inf beside NaN, -Inf) makes no class more probable
// than another: no winner.
void write_winners(const double* best, const int32_t* best_class, int64_t columns, int32_t i, int32_t Num_y_t,
                   double* winners)
{
    if (winners == nullptr)
        return;
    for (int64_t g = 0; g < columns; ++g)
        winners[i + Num_y_t * g] =
            best_class[g] != 0 && std::isfinite(best[g]) ? static_cast<double>(best_class[g]) : 0.0;
}

// The class of query i's own code when it has one with samples, its whole-class moments without
// the query put in the scratch; else -1.
int32_t own_class(const GridRun& run, int32_t i, const Scratch& s)
{
    const ClassGridProblem& p = *run.p;
    int32_t code = 0;
    if (p.y_t == nullptr || !decode_class_label(p.y_t[i], &code) || code < 1 || code > p.Num_Classes ||
        run.whole.size[code - 1] == 0)
        return -1;
    const int64_t at_class = static_cast<int64_t>(code - 1) * p.Fea_Dim;
    moments_leaving_out(p.X_t + static_cast<int64_t>(i) * p.Fea_Dim, run.whole.mean + at_class,
                        run.whole.spread + at_class, class_samples(p.X, p.Fea_Dim, run.whole, code - 1), s.own_mean,
                        s.own_var);
    return code - 1;
}

// The class of a list's first entry that names one, or 0 (split_by_class has read the entries up
// to that one).
int32_t nearest_class(const GridRun& run, const double* list)
{
    const double past_last = static_cast<double>(run.p->Num_Labelled) + 1.0;
    for (int32_t j = 0; j < run.p->Num_X; ++j) {
        const int32_t column = reference_column(list[j], past_last);
        if (column < 0)
            return 0;
        if (run.class_of[column] >= 0)
            return run.class_of[column];
    }
    return 0;
}

int32_t score_query(const GridRun& run, int32_t i, const Scratch& s)
{
    const ClassGridProblem& p = *run.p;
    const int32_t bad = split_by_class(run, p.IX + static_cast<int64_t>(i) * p.Num_X, s);
    if (bad != kAllNeighboursValid)
        return bad;
    const int64_t pairs = static_cast<int64_t>(p.Num_Counts) * p.Num_Floors;
    const int64_t triples = shrinkage_triples(p);
    std::fill(s.best_class, s.best_class + pairs, 0);
    std::fill(s.shrunk_best_class, s.shrunk_best_class + triples, 0);
    const int32_t own = triples == 0 ? -1 : own_class(run, i, s);
    const double inf = std::numeric_limits<double>::infinity();
    if (s.ceiling != nullptr)
        std::fill(s.ceiling, s.ceiling + pairs, inf);
    if (s.shrunk_ceiling != nullptr)
        std::fill(s.shrunk_ceiling, s.shrunk_ceiling + triples, inf);
    // The bounds come first for the class of the nearest listed sample, most often the winner, so
    // that the ceilings are low from the start; the scores in class order.
    const int32_t nearest = nearest_class(run, p.IX + static_cast<int64_t>(i) * p.Num_X);
    for (const bool bounding : {true, false}) {
        if (bounding && s.lower == nullptr && s.shrunk_lower == nullptr)
            continue;
        for (int32_t o = 0; o < p.Num_Classes; ++o) {
            const int32_t c = !bounding ? o : o == 0 ? nearest : o <= nearest ? o - 1 : o;
            const int64_t at_class = static_cast<int64_t>(c) * p.Fea_Dim;
            score_class(run, i, c, c == own ? s.own_mean : run.whole.mean + at_class,
                        c == own ? s.own_var : run.whole.var + at_class, s, bounding);
        }
    }
    write_winners(s.best, s.best_class, pairs, i, p.Num_y_t, run.out.winners);
    write_winners(s.shrunk_best, s.shrunk_best_class, triples, i, p.Num_y_t, run.out.shrunk_winners);
    return kAllNeighboursValid;
}

// Takes blocks of queries until none is left or some worker met a bad entry. A worker stops at its
// first bad entry; since blocks are handed out in order and every block taken is finished up to
// such an entry, the first bad entry in query order is the first of some worker. A worker whose
// thread did not start runs after the others on the calling thread and finds the queue empty.
void grid_worker(void* context, int32_t worker)
{
    GridRun& run = *static_cast<GridRun*>(context);
    const Scratch s = scratch_of(run, worker);
    while (!run.failed.load(std::memory_order_relaxed)) {
        const int32_t block = run.next_block.fetch_add(1, std::memory_order_relaxed);
        if (block >= run.num_blocks)
            return;
        const int32_t first = block * kQueriesPerTake;
        const int32_t last = std::min(first + kQueriesPerTake, run.p->Num_y_t);
        for (int32_t i = first; i < last; ++i) {
            const int32_t bad = score_query(run, i, s);
            if (bad != kAllNeighboursValid) {
                run.bad[worker] = NeighbourEntry{bad, i};
                run.failed.store(true, std::memory_order_relaxed);
                return;
            }
        }
    }
}

} // namespace

const double* adjusted_variances(const double* var, int32_t Fea_Dim, VarianceAdjustment adjustment, double* adjusted)
{
    if (!(adjustment.floor > 0.0))
        return var;
    for (int32_t k = 0; k < Fea_Dim; ++k)
        adjusted[k] = var[k] + adjustment.floor;
    return adjusted;
}

int32_t class_grid_workers(const ClassGridProblem& p, int32_t threads)
{
    const int64_t most = std::min<int64_t>(kMaxThreads, blocks_of(p.Num_y_t));
    return static_cast<int32_t>(std::max<int64_t>(1, std::min<int64_t>(threads, most)));
}

int32_t class_grid_paying_workers(const ClassGridProblem& p, int32_t workers)
{
    // Costs in nanoseconds, measured on small grids on one core of an x86-64 server: per
    // neighbour and feature of the moments' passes, per feature of a score, per class of a query,
    // and per thread started and joined. Only their ratios matter, and only roughly.
    constexpr double kPerMomentTerm = 1.5, kPerScoreTerm = 6.0, kPerClass = 170.0, kPerStart = 50000.0;
    double summed = largest_count(p);
    for (int32_t i = 0; i < p.Num_Counts; ++i)
        summed += p.Neighbor_Counts[i];
    const double pairs = static_cast<double>(p.Num_Counts) *
                         (static_cast<double>(p.Num_Floors) + static_cast<double>(p.Num_Weights) * p.Num_Shrinkage_Floors);
    const double per_class = kPerMomentTerm * p.Fea_Dim * summed + kPerScoreTerm * p.Fea_Dim * pairs + kPerClass;
    const double work = static_cast<double>(p.Num_y_t) * p.Num_Classes * per_class;
    const double worth = std::floor(std::sqrt(work / kPerStart));
    return worth >= workers ? workers : std::max<int32_t>(1, static_cast<int32_t>(worth));
}

int64_t class_grid_workspace_bytes(const ClassGridProblem& p, int32_t workers)
{
    return plan_of(p, workers).total;
}

NeighbourEntry class_grid_scores(const ClassGridProblem& p, int32_t workers, void* workspace, ClassGridResults out)
{
    if (p.Num_y_t == 0 || p.Num_Counts == 0 || (p.Num_Floors == 0 && shrinkage_triples(p) == 0))
        return NeighbourEntry{kAllNeighboursValid, 0};
    const Plan plan = plan_of(p, workers);
    double* prior_terms = at<double>(workspace, plan.prior_terms);
    for (int32_t c = 0; c < p.Num_Classes; ++c)
        prior_terms[c] = prior_score_term(p.priors[c]);
    int32_t* class_of = at<int32_t>(workspace, plan.class_of);
    for (int32_t r = 0; r < p.Num_Labelled; ++r) {
        int32_t code = 0;
        const bool named = decode_class_label(p.y_s[r], &code) && code >= 1 && code <= p.Num_Classes;
        class_of[r] = named ? code - 1 : -1;
    }
    int32_t* order = at<int32_t>(workspace, plan.order);
    for (int32_t o = 0; o < p.Num_Counts; ++o)
        order[o] = o;
    const double* neighbor_counts = p.Neighbor_Counts;
    std::sort(order, order + p.Num_Counts,
              [neighbor_counts](int32_t a, int32_t b) {
                  return neighbor_counts[a] < neighbor_counts[b] || (neighbor_counts[a] == neighbor_counts[b] && a < b);
              });
    NeighbourEntry* bad = at<NeighbourEntry>(workspace, plan.bad);
    std::fill(bad, bad + workers, NeighbourEntry{kAllNeighboursValid, 0});
    const WholeClasses whole{at<double>(workspace, plan.whole_mean), at<double>(workspace, plan.whole_spread),
                             at<double>(workspace, plan.whole_var), at<int32_t>(workspace, plan.whole_size),
                             at<int32_t>(workspace, plan.whole_members), at<int32_t>(workspace, plan.whole_first)};
    if (shrinkage_triples(p) > 0)
        whole_class_moments(p.X, p.Fea_Dim, class_of, p.Num_Labelled, p.Num_Classes, whole);

    const bool avx2 = moments_have_avx2();
    GridRun run{&p,
                out,
                &plan,
                workspace,
                prior_terms,
                class_of,
                order,
                largest_count(p),
                whole,
                bad,
                avx2 ? add_sample_features_avx2 : add_sample_features,
                avx2 ? moments_of_matches_avx2 : moments_of_matches,
                static_cast<int32_t>(blocks_of(p.Num_y_t)),
                {0},
                {false}};
    run_on_threads(workers, grid_worker, &run);

    NeighbourEntry first{kAllNeighboursValid, 0};
    for (int32_t w = 0; w < workers; ++w)
        if (bad[w].row != kAllNeighboursValid && (first.row == kAllNeighboursValid || bad[w].column < first.column))
            first = bad[w];
    return first;
}
