// Writes a deterministic batch of random cases within the plug-ins' data model, each checked against
// the reference model. Every host runs the same batch, so their results also compare bit for bit.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "case_file.h"
#include "plugin_table.h"

namespace {

struct Random {
    uint64_t state;
    uint64_t next()
    {
        uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // Feature values: ordinary numbers, repeats (zero spread), subnormals, which a flush-to-zero
    // floating-point mode would change, and tenths, whose sums round (0.1 + 0.2 + 0.3 is not
    // 0.3 + 0.2 + 0.1), so that any other order of addition changes bits.
    double feature()
    {
        switch (below(8)) {
        case 0:
            return 3.0;
        case 1:
            return (unit() - 0.5) * 1e-308;
        case 2:
        case 3:
            return 0.1 * (1 + below(9));
        default:
            return (unit() - 0.5) * 20.0;
        }
    }
    // Mostly a few features; one time in three 16 to 40, which the moment kernel sums in blocks
    // of 16 with a remainder.
    int features(int few) { return below(3) == 0 ? 16 + below(25) : below(few); }
    // A label whose truncation is one of 1..classes, sometimes with a fractional part.
    double label(int classes) { return (1 + below(classes)) + (below(3) == 0 ? 0.25 * below(4) : 0.0); }
};

Array input(int rows, int columns, std::vector<double> values)
{
    Array a;
    a.rows = static_cast<uint64_t>(rows);
    a.columns = static_cast<uint64_t>(columns);
    a.values = std::move(values);
    return a;
}

// A case whose expectations the test host computes with its reference model, asking for every output
// (a case may then ask for fewer, where the plug-in allows it).
Case reference_case(const std::string& name, const char* plugin)
{
    Case c;
    c.name = name;
    c.plugin = plugin;
    c.nlhs = plugin_row(plugin).num_outputs;
    c.expect_reference = true;
    return c;
}

std::vector<double> fill(int count, Random& r, double (Random::*make)())
{
    std::vector<double> v;
    for (int k = 0; k < count; ++k)
        v.push_back((r.*make)());
    return v;
}

struct References {
    int features, samples, classes;
    std::vector<double> X, labels;
};

References references(Random& r)
{
    References ref{r.features(4), 1 + r.below(12), 1 + r.below(4), {}, {}};
    ref.X = fill(ref.features * ref.samples, r, &Random::feature);
    for (int c = 0; c < ref.samples; ++c)
        ref.labels.push_back(r.label(ref.classes));
    return ref;
}

std::vector<double> neighbour_lists(Random& r, int entries, int queries, int samples)
{
    std::vector<double> list;
    for (int k = 0; k < entries * queries; ++k)
        list.push_back(1 + r.below(samples) + (r.below(4) == 0 ? 0.5 : 0.0));
    return list;
}

double wanted(Random& r)
{
    const double choices[] = {-1, 1, 2, 3, 5, 15, 16, 2.9, 15.9};
    return choices[r.below(9)];
}

Case class_moments_case(int n, Random& r)
{
    const References ref = references(r);
    const int entries = r.below(9);
    const int queries = r.below(5);
    const int listed = r.below(5);
    Case c = reference_case("random_class_moments_" + std::to_string(n), "ClassMoments");
    c.inputs.push_back(input(ref.features, ref.samples, ref.X));
    c.inputs.push_back(input(ref.samples, 1, ref.labels));
    c.inputs.push_back(input(entries, queries, neighbour_lists(r, entries, queries, ref.samples)));
    c.inputs.push_back(input(1, 1, {wanted(r)}));
    std::vector<double> classes;
    for (int k = 0; k < listed; ++k)
        classes.push_back(r.label(ref.classes + 1));
    c.inputs.push_back(input(listed, 1, classes));
    return c;
}

Case rival_moments_case(int n, Random& r)
{
    const References ref = references(r);
    const int entries = r.below(9);
    const int queries = r.below(5);
    const int listed = 1 + r.below(4);
    std::vector<double> classes;
    for (int k = 0; k < listed; ++k)
        classes.push_back(r.label(ref.classes));
    std::vector<double> query_labels;
    for (int i = 0; i < queries; ++i)
        query_labels.push_back(classes[r.below(listed)]);
    Case c = reference_case("random_rival_moments_" + std::to_string(n), "RivalMoments");
    c.inputs.push_back(input(ref.features, ref.samples, ref.X));
    c.inputs.push_back(input(queries, 1, query_labels));
    c.inputs.push_back(input(1, ref.samples, ref.labels));
    c.inputs.push_back(input(entries, queries, neighbour_lists(r, entries, queries, ref.samples)));
    c.inputs.push_back(input(1, 1, {wanted(r)}));
    c.inputs.push_back(input(1, 1, {static_cast<double>(listed)}));
    classes.push_back(99); // never read: beyond Num_Classes
    c.inputs.push_back(input(listed + 1, 1, classes));
    return c;
}

// Leave-one-out or separate queries, list limits below, at and beyond the samples (Inf), classes
// absent from the references or from the list, repeated feature values for exact ties, and thread
// counts from one to more than the queries.
Case class_neighbors_case(int n, Random& r)
{
    const References ref = references(r);
    const bool leave_one_out = r.below(3) == 0;
    const int queries = leave_one_out ? ref.samples : r.below(5);
    const int available = ref.samples - (leave_one_out ? 1 : 0);
    const double list_lengths[] = {INFINITY, static_cast<double>(r.below(available + 1)),
                                   static_cast<double>(available + 3), r.below(available + 1) + 0.5};
    const double counts[] = {1, 2, 3, 5, 16, 2.9};
    const int listed = r.below(4);
    Case c = reference_case("random_class_neighbors_" + std::to_string(n), "ClassNeighbors");
    c.inputs.push_back(input(ref.features, ref.samples, ref.X));
    c.inputs.push_back(input(ref.samples, 1, ref.labels));
    c.inputs.push_back(
        input(ref.features, queries, leave_one_out ? ref.X : fill(ref.features * queries, r, &Random::feature)));
    c.inputs.push_back(input(1, 1, {counts[r.below(6)]}));
    std::vector<double> classes;
    for (int k = 0; k < listed; ++k)
        classes.push_back(r.label(ref.classes + 1));
    c.inputs.push_back(input(listed, 1, classes));
    c.inputs.push_back(input(1, 1, {list_lengths[r.below(4)]}));
    std::vector<double> self;
    for (int i = 0; leave_one_out && i < queries; ++i)
        self.push_back(i + 1);
    c.inputs.push_back(input(1, static_cast<int>(self.size()), self));
    const double threads[] = {1, 2, 3, 64, 1.5};
    c.inputs.push_back(input(1, 1, {threads[r.below(5)]}));
    return c;
}

Case class_score_case(int n, Random& r)
{
    const int features = r.features(5);
    const int queries = r.below(5);
    const int classes = r.below(4);
    const int cells = features * queries * classes;
    Case c = reference_case("random_class_score_" + std::to_string(n), "ClassScore");
    c.inputs.push_back(input(features, queries, fill(features * queries, r, &Random::feature)));
    c.inputs.push_back(input(features, queries * classes, fill(cells, r, &Random::feature)));
    std::vector<double> vars;
    for (int k = 0; k < cells; ++k)
        vars.push_back(r.below(10) == 0 ? 1e-4 : r.unit() * 10.0 + 1e-300);
    c.inputs.push_back(input(1, cells, vars));
    std::vector<double> priors;
    for (int j = 0; j < classes; ++j)
        priors.push_back(r.below(5) == 0 ? 1.0 : r.unit());
    c.inputs.push_back(input(1, classes, priors));
    c.inputs.push_back(input(1, 1, {classes + (r.below(2) ? 0.5 : 0.0)}));
    return c;
}

// Fewer than `most` values, each one of the `number` choices.
std::vector<double> drawn(Random& r, int most, const double* choices, int number)
{
    std::vector<double> values;
    for (int k = r.below(most); k > 0; --k)
        values.push_back(choices[r.below(number)]);
    return values;
}

// Grids of counts in any order with repeats, on both sides of 15/16, floors of 0, above 0 and
// below (which add nothing), lists of random entries (short for some classes), classes that no
// reference carries, one to four threads, shrinkage weights from 0 to Inf with and without own
// classes, one to four outputs.
Case class_grid_scores_case(int n, Random& r)
{
    const References ref = references(r);
    const int entries = r.below(9);
    const int queries = r.below(6);
    const int classes = r.below(5);
    const double count_choices[] = {1, 2, 3, 5, 15, 16};
    const double floor_choices[] = {0, 1e-3, 1, -1};
    const std::vector<double> counts = drawn(r, 4, count_choices, 6);
    const std::vector<double> floors = drawn(r, 3, floor_choices, 4);
    std::vector<double> priors;
    for (int j = 0; j < classes; ++j)
        priors.push_back(r.below(5) == 0 ? 1.0 : r.unit());
    const double weight_choices[] = {0, 0.5, 2, 30, INFINITY};
    const std::vector<double> weights = drawn(r, 3, weight_choices, 5);
    const std::vector<double> shrinkage_floors = drawn(r, 3, floor_choices, 4);
    // Own classes for some calls, codes that name none among them.
    std::vector<double> own;
    if (r.below(2) == 0)
        for (int i = 0; i < queries; ++i)
            own.push_back(static_cast<double>(r.below(classes + 2)));
    const int outputs = 1 + r.below(4);
    Case c = reference_case("random_class_grid_scores_" + std::to_string(n), "ClassGridScores");
    c.nlhs = outputs;
    c.inputs.push_back(input(ref.features, ref.samples, ref.X));
    c.inputs.push_back(input(1, ref.samples, ref.labels));
    c.inputs.push_back(input(ref.features, queries, fill(ref.features * queries, r, &Random::feature)));
    c.inputs.push_back(input(entries, queries, neighbour_lists(r, entries, queries, ref.samples)));
    c.inputs.push_back(input(1, static_cast<int>(counts.size()), counts));
    c.inputs.push_back(input(static_cast<int>(floors.size()), 1, floors));
    c.inputs.push_back(input(1, classes, priors));
    c.inputs.push_back(input(1, 1, {static_cast<double>(1 + r.below(4))}));
    c.inputs.push_back(input(1, static_cast<int>(weights.size()), weights));
    c.inputs.push_back(input(static_cast<int>(shrinkage_floors.size()), 1, shrinkage_floors));
    c.inputs.push_back(input(1, static_cast<int>(own.size()), own));
    return c;
}

std::set<std::string> plugins_written;

// A case that gives its plug-in a number of inputs outside the table's ends the program: the
// generator has not caught up with the plug-in.
void write_checked(const Case& c)
{
    plugins_written.insert(c.plugin);
    const PluginRow& row = plugin_row(c.plugin);
    if (!takes_inputs(row, static_cast<int>(c.inputs.size()))) {
        std::fprintf(stderr, "%s: %zu inputs, but %s takes %d to %d\n", c.name.c_str(), c.inputs.size(),
                     c.plugin.c_str(), row.required_inputs, row.num_inputs);
        std::exit(2);
    }
    write_case(stdout, c);
}

} // namespace

int main()
{
    Random r{20261218};
    std::printf("# Random cases from generate_cases; each is checked against the reference model.\n");
    for (int n = 0; n < 150; ++n) {
        write_checked(class_moments_case(n, r));
        write_checked(rival_moments_case(n, r));
        write_checked(class_score_case(n, r));
    }
    // A sequence of its own, so that the cases above stay as they were.
    Random neighbours{20261219};
    for (int n = 0; n < 150; ++n)
        write_checked(class_neighbors_case(n, neighbours));
    Random grids{20261220};
    for (int n = 0; n < 150; ++n)
        write_checked(class_grid_scores_case(n, grids));
    for (const PluginRow& row : plugin_table())
        if (plugins_written.count(row.name) == 0) {
            std::fprintf(stderr, "no random cases for %s\n", row.name.c_str());
            return 2;
        }
    return 0;
}
