#include "reference_model.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/runtime_log.h"
#include "plugin_table.h"

namespace {

// One mean and one variance per feature, that is per row of X. When no sample was taken, the means
// are NaN and the variances 1.
struct Moments {
    std::vector<double> mean;
    std::vector<double> var;
    double listed; // the samples they were taken over
};

// Truncates toward zero, so 2.9 gives 2 and -0.5 gives 0. The cast is undefined outside the 32-bit
// range, so the value must have been range-checked before.
int32_t as_int(double value)
{
    return static_cast<int32_t>(std::trunc(value));
}

// The first `wanted` samples of the target class in list order (all of them when wanted < 0).
Moments moments(const Array& X, const Array& y_s, const double* neighbours, uint64_t count, double target,
                int32_t wanted)
{
    const uint64_t features = X.rows;
    // Holds columns from 0 in list order. A sample the list names twice is taken twice and weighs
    // double.
    std::vector<uint64_t> taken;
    // With wanted 0 nothing is taken. A negative count never meets the break below, so the whole
    // list is read.
    for (uint64_t j = 0; j < count && wanted != 0; ++j) {
        const uint64_t column = static_cast<uint64_t>(as_int(neighbours[j]) - 1);
        if (as_int(y_s.values[column]) == as_int(target))
            taken.push_back(column);
        if (wanted > 0 && taken.size() == static_cast<uint64_t>(wanted))
            break;
    }
    const double n = static_cast<double>(taken.size());
    Moments m{std::vector<double>(features, 0.0), std::vector<double>(features, 0.0), n};
    for (uint64_t k = 0; k < features; ++k) {
        double sum = 0.0;
        for (uint64_t column : taken)
            sum += X.values[column * features + k];
        // With nothing taken this is 0.0 / 0.0, a NaN mean, which later makes the score NaN and
        // keeps the class from winning.
        m.mean[k] = sum / n;
        if (taken.size() < 2) {
            m.var[k] = 1.0;
            continue;
        }
        double squares = 0.0;
        for (uint64_t column : taken) {
            const double d = X.values[column * features + k] - m.mean[k];
            squares += d * d;
        }
        // Samples 1, 2 and 3 have squares 2 and variance 1; with wanted 3 the result is 1.0001.
        // Equal samples get 1e-4 here and 2e-4 after the addition. That addition goes by the count
        // asked for, not by how many were found, so a negative count gets it too.
        double v = squares == 0.0 ? 1e-4 : squares / (n - 1.0);
        if (wanted <= 15)
            v += 1e-4;
        m.var[k] = v;
    }
    return m;
}

// Filled with zeros, which GridTable relies on: 0 in a winner table means that no class won.
Array table(uint64_t rows, uint64_t columns)
{
    Array a;
    a.rows = rows;
    a.columns = columns;
    a.values.assign(rows * columns, 0.0);
    return a;
}

void place(const Moments& m, uint64_t column, Array* means, Array* vars)
{
    for (uint64_t k = 0; k < m.mean.size(); ++k) {
        means->values[column * means->rows + k] = m.mean[k];
        vars->values[column * vars->rows + k] = m.var[k];
    }
}

// A label's class by plain conversion; NaN and values beyond 32 bits name none.
bool names_class(double label, int32_t* id)
{
    // Written as a negated range so that NaN, which fails both comparisons, is refused too. The
    // bounds admit fractions that truncate into range, such as 2147483647.5.
    if (!(label > -2147483649.0 && label < 2147483648.0))
        return false;
    *id = as_int(label);
    return true;
}

// Returns the row of the class, from 0, or -1. When a class is listed twice the first row stands
// for both, and rows that name no class are passed over.
int32_t listed_class(const Array& classes, double label)
{
    int32_t id = 0;
    int32_t listed = 0;
    if (!names_class(label, &id))
        return -1;
    for (uint64_t l = 0; l < classes.rows; ++l)
        if (names_class(classes.values[l], &listed) && listed == id)
            return static_cast<int32_t>(l);
    return -1;
}

// Above -2^31 too, so that the model's own count arithmetic (classes - 1) stays in range.
bool names_int32(double v)
{
    return v > -2147483648.0 && v < 2147483648.0;
}

} // namespace

void reference_class_moments(const Case& c, Outcome* out)
{
    const Array& X = c.inputs[0];
    const Array& y_s = c.inputs[1];
    const Array& IX = c.inputs[2];
    const int32_t wanted = as_int(c.inputs[3].values[0]);
    const Array& classes = c.inputs[4];
    const uint64_t queries = IX.columns;
    Array means = table(X.rows, queries * classes.rows);
    Array vars = means;
    // All queries of one class lie side by side: with 3 queries, query 2 of class row 1 goes to
    // column 2 + 3 * 1 = 5.
    for (uint64_t i = 0; i < queries; ++i)
        for (uint64_t l = 0; l < classes.rows; ++l)
            place(moments(X, y_s, IX.values.data() + i * IX.rows, IX.rows, classes.values[l], wanted), i + queries * l,
                  &means, &vars);
    out->outputs = {means, vars};
}

void reference_rival_moments(const Case& c, Outcome* out)
{
    const Array& X = c.inputs[0];
    const Array& y_t = c.inputs[1];
    const Array& y_s = c.inputs[2];
    const Array& IX = c.inputs[3];
    const int32_t wanted = as_int(c.inputs[4].values[0]);
    const int32_t classes = as_int(c.inputs[5].values[0]);
    const Array& list = c.inputs[6];
    const uint64_t queries = y_t.rows;
    Array own_means = table(X.rows, queries);
    Array own_vars = own_means;
    Array rival_means = table(X.rows, static_cast<uint64_t>(classes - 1) * queries);
    Array rival_vars = rival_means;
    for (uint64_t i = 0; i < queries; ++i) {
        const double* neighbours = IX.values.data() + i * IX.rows; // no element to index when IX has no rows
        place(moments(X, y_s, neighbours, IX.rows, y_t.values[i], wanted), i, &own_means, &own_vars);
        // Counts the rivals apart from l, so the query's own class leaves no gap. With classes 1,
        // 2, 3 and own class 2, class 3 has l = 2 but rank 1. The classes - 1 ranks are filled
        // exactly when the own class is listed once.
        uint64_t rank = 0;
        for (int32_t l = 0; l < classes; ++l) {
            if (as_int(list.values[l]) == as_int(y_t.values[i]))
                continue;
            place(moments(X, y_s, neighbours, IX.rows, list.values[l], wanted), i + queries * rank, &rival_means,
                  &rival_vars);
            ++rank;
        }
    }
    out->outputs = {own_means, own_vars, rival_means, rival_vars};
}

void reference_class_score(const Case& c, Outcome* out)
{
    const Array& X = c.inputs[0];
    const std::vector<double>& means = c.inputs[1].values;
    const std::vector<double>& vars = c.inputs[2].values;
    const std::vector<double>& priors = c.inputs[3].values;
    const int32_t classes = as_int(c.inputs[4].values[0]);
    Array score = table(X.columns, static_cast<uint64_t>(classes));
    for (uint64_t i = 0; i < X.columns; ++i)
        for (int32_t j = 0; j < classes; ++j) {
            // The score is minus twice a Gaussian log-likelihood plus log prior, without its
            // constant, so lower is better. With prior 0.5 and one feature of variance 1 at
            // distance 2, it is 1.386 + 0 + 4 = 5.386.
            double s = -2.0 * std::log(priors[j]);
            for (uint64_t k = 0; k < X.rows; ++k) {
                // The same column order as reference_class_moments writes, i + queries * j, so its
                // tables can be passed in as they are.
                const uint64_t at = k + X.rows * (i + X.columns * j);
                const double d = X.values[k + X.rows * i] - means[at];
                // The logarithm is added before the quotient, in two steps. Adding their sum at
                // once could round differently and break the match by bits.
                const double with_log = s + std::log(vars[at]);
                s = with_log + d * d / vars[at];
            }
            score.values[i + X.columns * j] = s;
        }
    out->outputs = {score};
}

namespace {

// Feature k's mean and sum of squared deviations over the members but `skipped` (none when it is
// members.size()), in member order from 0.0.
void two_passes(const Array& X, const std::vector<uint64_t>& members, size_t skipped, uint64_t k, double* mean,
                double* spread)
{
    const double n = static_cast<double>(members.size() - (skipped < members.size() ? 1 : 0));
    double sum = 0.0;
    for (size_t j = 0; j < members.size(); ++j)
        if (j != skipped)
            sum += X.values[members[j] * X.rows + k];
    *mean = sum / n;
    *spread = 0.0;
    for (size_t j = 0; j < members.size(); ++j)
        if (j != skipped) {
            const double d = X.values[members[j] * X.rows + k] - *mean;
            *spread += d * d;
        }
}

// The moments of class `target` over all its labelled references, and with a left out (`left`
// non-null), as the plug-in takes them: a feature whose downdate term is at most half of a finite
// spread takes the mean and the spread of the others by that downdate, any other feature the two
// passes over the others, the first member with left's bits in every feature left out (the downdate
// again when there is none).
Moments whole_class(const Array& X, const Array& y_s, double target, const double* left)
{
    const uint64_t features = X.rows;
    std::vector<uint64_t> members;
    for (uint64_t r = 0; r < std::min<uint64_t>(X.columns, y_s.values.size()); ++r)
        if (as_int(y_s.values[r]) == as_int(target))
            members.push_back(r);
    double n = static_cast<double>(members.size());
    Moments m{std::vector<double>(features, NAN), std::vector<double>(features, 1.0), n};
    if (members.empty())
        return m;
    size_t left_at = members.size();
    if (left != nullptr)
        for (size_t j = 0; j < members.size() && left_at == members.size(); ++j)
            if (std::memcmp(left, &X.values[members[j] * features], features * sizeof(double)) == 0)
                left_at = j;
    for (uint64_t k = 0; k < features; ++k) {
        double mean = 0.0, spread = 0.0;
        two_passes(X, members, members.size(), k, &mean, &spread);
        if (left != nullptr) {
            const double d = left[k] - mean;
            const double term = d * d * (n / (n - 1.0));
            if (n == 1.0 || (term <= 0.5 * spread && spread < INFINITY) || left_at == members.size()) {
                mean = n == 1.0 ? NAN : mean - d / (n - 1.0);
                spread = spread - term;
            } else {
                two_passes(X, members, left_at, k, &mean, &spread);
            }
        }
        const double size = left != nullptr ? n - 1.0 : n;
        const double var = spread / (size - 1.0);
        m.mean[k] = mean;
        m.var[k] = size <= 1.0 ? 1.0 : var <= 0.0 ? 1e-4 : var;
    }
    return m;
}

// Local moments drawn toward the whole class's by `weight`.
Moments shrunk(const Moments& local, const Moments& whole, double weight)
{
    // With 3 samples and weight 1, w is 0.75. Local mean 4 and variance 2 against whole mean 2 and
    // variance 1 give mean 2 + 0.75 * 2 = 3.5 and variance 1 + 0.75 * (1 + 0.25 * 4) = 2.5. An
    // empty local list gives w = 0 even when the weight is 0 too.
    const double w = local.listed == 0.0 ? 0.0 : local.listed / (local.listed + weight);
    Moments m = local;
    for (size_t k = 0; k < local.mean.size(); ++k) {
        // Local means are NaN when nothing was listed, and 0 times NaN is still NaN, so the
        // difference is set to 0 to leave the whole class's moments unchanged.
        const double d = w == 0.0 ? 0.0 : local.mean[k] - whole.mean[k];
        m.mean[k] = whole.mean[k] + w * d;
        m.var[k] = whole.var[k] + w * ((local.var[k] - whole.var[k]) + (1.0 - w) * (d * d));
    }
    return m;
}

// Scores and winners of one grid, filled query by query: the first lowest score that is not NaN
// wins, none when that score is not finite.
struct GridTable {
    uint64_t queries, classes;
    Array winners, scores;
    // The best score so far per grid column, for the current query only. All classes of a query
    // must be recorded, then finish() called, before the next query begins.
    std::vector<double> lowest;

    GridTable(uint64_t q, uint64_t c, uint64_t columns)
        : queries(q), classes(c), winners(table(q, columns)), scores(table(q, c * columns)), lowest(columns, NAN)
    {
    }
    void record(uint64_t i, uint64_t l, uint64_t g, double s)
    {
        scores.values[i + queries * (l + classes * g)] = s;
        // The strict comparison keeps the earlier class on a tie, given that classes arrive in
        // rising order: scores 5, NaN, 5 make class 1 the winner.
        if (!std::isnan(s) && (std::isnan(lowest[g]) || s < lowest[g])) {
            lowest[g] = s;
            winners.values[i + queries * g] = static_cast<double>(l + 1);
        }
    }
    // A prior of 0 makes a score +Inf, which record() accepts as lowest; here such a winner is set
    // back to 0. The reset to NaN prepares for the next query.
    void finish(uint64_t i)
    {
        for (uint64_t g = 0; g < lowest.size(); ++g)
            if (!std::isfinite(lowest[g]))
                winners.values[i + queries * g] = 0.0;
        std::fill(lowest.begin(), lowest.end(), NAN);
    }
};

// ClassScore of query i against moments, the floor added when above 0.
double floored_score(const Array& X_t, uint64_t i, const Moments& m, double floor, double prior)
{
    double s = -2.0 * std::log(prior);
    for (uint64_t k = 0; k < X_t.rows; ++k) {
        // A floor that is 0, negative or NaN leaves the variance as it is.
        const double v = floor > 0.0 ? m.var[k] + floor : m.var[k];
        const double d = X_t.values[k + X_t.rows * i] - m.mean[k];
        const double with_log = s + std::log(v);
        s = with_log + d * d / v;
    }
    return s;
}

} // namespace

// ClassMoments with Classes 1 .. C for each count, the floor added when above 0, ClassScore; and
// the same moments shrunk toward the whole class's (the query left out of its own class when y_t
// names it) with each weight and shrinkage floor.
void reference_class_grid_scores(const Case& c, Outcome* out)
{
    const Array& X = c.inputs[0];
    const Array& y_s = c.inputs[1];
    const Array& X_t = c.inputs[2];
    const Array& IX = c.inputs[3];
    const std::vector<double>& counts = c.inputs[4].values;
    const std::vector<double>& floors = c.inputs[5].values;
    const std::vector<double>& priors = c.inputs[6].values;
    // The shrinkage grid is scored only when its winners are asked for.
    const std::vector<double> weights = c.nlhs > 2 ? c.inputs[8].values : std::vector<double>{};
    const std::vector<double>& shrinkage_floors = c.inputs[9].values;
    const std::vector<double>& y_t = c.inputs[10].values;
    const uint64_t queries = X_t.columns;
    const uint64_t classes = priors.size();
    const uint64_t K = counts.size();
    GridTable plain(queries, classes, K * floors.size());
    GridTable shrinkage(queries, classes, K * weights.size() * shrinkage_floors.size());
    // Without a pair or a triple no list is read.
    const bool scored = !floors.empty() || (!weights.empty() && !shrinkage_floors.empty());
    // Without shrinkage floors no shrunk moments are scored, so none are made.
    const uint64_t shrunk_weights = shrinkage_floors.empty() ? 0 : weights.size();
    for (uint64_t i = 0; i < queries && scored; ++i) {
        for (uint64_t l = 0; l < classes; ++l) {
            const double target = static_cast<double>(l + 1);
            const bool own =
                !y_t.empty() && y_t[i] >= 1.0 && y_t[i] < classes + 1.0 && as_int(y_t[i]) == as_int(target);
            Moments whole = whole_class(X, y_s, target, nullptr);
            if (own && whole.listed > 0.0)
                whole = whole_class(X, y_s, target, X_t.values.data() + i * X_t.rows);
            for (uint64_t a = 0; a < K; ++a) {
                const Moments m = moments(X, y_s, IX.values.data() + i * IX.rows, IX.rows, target, as_int(counts[a]));
                for (uint64_t b = 0; b < floors.size(); ++b)
                    plain.record(i, l, a + K * b, floored_score(X_t, i, m, floors[b], priors[l]));
                for (uint64_t w = 0; w < shrunk_weights; ++w) {
                    const Moments sm = shrunk(m, whole, weights[w]);
                    for (uint64_t b = 0; b < shrinkage_floors.size(); ++b)
                        shrinkage.record(i, l, a + K * (w + weights.size() * b),
                                         floored_score(X_t, i, sm, shrinkage_floors[b], priors[l]));
                }
            }
        }
        plain.finish(i);
        shrinkage.finish(i);
    }
    out->outputs = {plain.winners, plain.scores, shrinkage.winners, shrinkage.scores};
    // Want_Scores_d 0 leaves the score tables without columns.
    if (!grid_scores_wanted(c.inputs))
        for (size_t k : {1, 3})
            out->outputs[k] = table(queries, 0);
}

// The full list sorted, cut to the list length, each class's first Num_Neighbors kept in order;
// the rows left repeat the farthest entry of a class that has all of them, else name the first
// sample of no listed class that is not the query. The thread count changes nothing.
void reference_class_neighbors(const Case& c, Outcome* out)
{
    const Array& X = c.inputs[0];
    const Array& y_s = c.inputs[1];
    const Array& X_t = c.inputs[2];
    const int64_t wanted = as_int(c.inputs[3].values[0]);
    const Array& classes = c.inputs[4];
    const Array& self = c.inputs[6];
    const int64_t references = static_cast<int64_t>(X.columns);
    const int64_t available = references - (self.values.empty() || references == 0 ? 0 : 1);
    const double limit = c.inputs[5].values[0];
    // The comparison comes before the conversion, so that Inf becomes the full length and is never
    // cast to an integer.
    const int64_t list_length = limit >= static_cast<double>(available) ? available : as_int(limit);
    const int64_t rows = std::min<int64_t>(list_length, static_cast<int64_t>(classes.rows) * wanted);
    Array IX = table(static_cast<uint64_t>(rows), X_t.columns);
    for (uint64_t i = 0; i < X_t.columns; ++i) {
        // Without a self input this is -1, which matches no sample, so none is skipped.
        const int64_t own = self.values.empty() ? -1 : as_int(self.values[i]) - 1;
        std::vector<std::pair<double, int64_t>> full;
        for (int64_t j = 0; j < references; ++j) {
            if (j == own)
                continue;
            double sum = 0.0;
            for (uint64_t k = 0; k < X.rows; ++k) {
                const double d = X.values[j * X.rows + k] - X_t.values[i * X.rows + k];
                sum += d * d;
            }
            full.push_back({sum, j});
        }
        // Only distances are compared and the sort is stable, so samples at equal distance stay in
        // index order.
        std::stable_sort(full.begin(), full.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        full.resize(static_cast<size_t>(list_length));
        std::vector<int64_t> taken(classes.rows, 0);
        std::vector<int64_t> listed;
        for (const auto& entry : full) {
            const int32_t l = listed_class(classes, y_s.values[entry.second]);
            if (l >= 0 && taken[l] < wanted) {
                ++taken[l];
                listed.push_back(entry.second);
            }
        }
        int64_t filler = -1;
        for (int64_t j = 0; j < references && filler < 0; ++j)
            if (j != own && listed_class(classes, y_s.values[j]) < 0)
                filler = j;
        // Walks from the farthest entry back and overrides the fallback above. With wanted 2 and
        // the list A, A, B in 4 rows, B is not full, so the last row repeats the second A; a
        // reader that stops at two of each class never counts it.
        for (auto r = listed.rbegin(); r != listed.rend(); ++r)
            if (taken[listed_class(classes, y_s.values[*r])] == wanted) {
                filler = *r;
                break;
            }
        // Rows run short only when an entry was passed over because its class was unlisted or
        // already full, and either case has set a filler. Adding 1 turns columns into sample
        // numbers.
        for (int64_t r = 0; r < rows; ++r)
            IX.values[i * rows + r] = 1.0 + static_cast<double>(r < static_cast<int64_t>(listed.size()) ? listed[r] : filler);
    }
    out->outputs = {IX};
}

bool reference_outcome(const Case& c, Outcome* expected)
{
    *expected = Outcome{};
    const PluginRow& row = plugin_row(c.plugin);
    if (!takes_arguments(row, c.nlhs, static_cast<int>(c.inputs.size())))
        return false;
    for (const std::vector<int>* slots : {&row.count_slots, &row.truncated_slots})
        for (int k : *slots)
            for (double v : c.inputs[k].values)
                if (!names_int32(v))
                    return false;
    row.reference(c, expected);
    expected->outputs.resize(static_cast<size_t>(c.nlhs));
    return true;
}
