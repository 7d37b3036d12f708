#include "plugin_table.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "reference_model.h"

namespace {

int64_t rows(const std::vector<Array>& in, int slot)
{
    return static_cast<int64_t>(in[slot].rows);
}

int64_t columns(const std::vector<Array>& in, int slot)
{
    return static_cast<int64_t>(in[slot].columns);
}

// A table of Fea_Dim rows and one column per (query, class).
OutputShapes class_moments_shapes(const std::vector<Array>& in)
{
    const std::pair<int64_t, int64_t> table{rows(in, 0), columns(in, 2) * rows(in, 4)};
    return {table, table};
}

// Own-class tables of one column per query, rival tables of one per (query, rival class).
OutputShapes rival_moments_shapes(const std::vector<Array>& in)
{
    const int64_t rival = (decoded_count(in[5]) - 1) * rows(in, 1);
    return {{rows(in, 0), rows(in, 1)}, {rows(in, 0), rows(in, 1)}, {rows(in, 0), rival}, {rows(in, 0), rival}};
}

OutputShapes class_score_shapes(const std::vector<Array>& in)
{
    return {{columns(in, 0), decoded_count(in[4])}};
}

// Each query's list: at most Num_Classes*Num_Neighbors rows, at most the list length, which Inf or a
// count of every sample or more makes every sample (but the query itself when self_d names it).
OutputShapes class_neighbors_shapes(const std::vector<Array>& in)
{
    const int64_t available = columns(in, 0) - (in[6].values.empty() || columns(in, 0) == 0 ? 0 : 1);
    const double limit = in[5].values[0];
    const int64_t listed = limit >= static_cast<double>(available) ? available : decoded_count(in[5]);
    return {{std::min(listed, rows(in, 4) * decoded_count(in[3])), columns(in, 2)}};
}

// Winners of one column per (count, floor) pair, scores of one per (class, pair); the same per
// (count, weight, shrinkage floor) triple.
OutputShapes class_grid_scores_shapes(const std::vector<Array>& in)
{
    const int64_t classes = static_cast<int64_t>(in[6].values.size());
    const int64_t counts = static_cast<int64_t>(in[4].values.size());
    const int64_t pairs = counts * static_cast<int64_t>(in[5].values.size());
    const int64_t triples = counts * static_cast<int64_t>(in[8].values.size() * in[9].values.size());
    return {{columns(in, 2), pairs},
            {columns(in, 2), classes * pairs},
            {columns(in, 2), triples},
            {columns(in, 2), classes * triples}};
}

// name, outputs, required outputs, inputs, count inputs, truncated inputs, output shapes, reference
// model, math functions
const std::vector<PluginRow> table = {
    // Every element of Neighbor_Counts_d is a count, checked by the gateway itself.
    {"ClassGridScores", 4, 1, 11, {7}, {1, 3, 4, 10}, class_grid_scores_shapes, reference_class_grid_scores,
     {"log"}},
    {"ClassMoments", 2, 2, 5, {3}, {1, 4}, class_moments_shapes, reference_class_moments, {}},
    // List_Length_d is no Count scalar: it may be Inf.
    {"ClassNeighbors", 1, 1, 8, {3, 7}, {6}, class_neighbors_shapes, reference_class_neighbors, {}},
    {"ClassScore", 1, 1, 5, {4}, {}, class_score_shapes, reference_class_score, {"log"}},
    {"RivalMoments", 4, 4, 7, {4, 5}, {1, 2, 6}, rival_moments_shapes, reference_rival_moments, {}},
};

std::string joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& w : words)
        text += (text.empty() ? "" : ",") + w;
    return text.empty() ? "-" : text;
}

} // namespace

const std::vector<PluginRow>& plugin_table()
{
    return table;
}

const PluginRow& plugin_row(const std::string& name)
{
    for (const PluginRow& row : table)
        if (row.name == name)
            return row;
    std::fprintf(stderr, "%s is not in the plug-in table (host/testhost/plugin_table.cpp)\n", name.c_str());
    std::exit(2);
}

int64_t decoded_count(const Array& count)
{
    const double v = count.values.empty() ? 0.0 : count.values[0];
    return v > -2147483649.0 && v < 2147483648.0 ? static_cast<int64_t>(std::trunc(v)) : INT32_MIN;
}

void write_plugin_table(std::FILE* out)
{
    std::fprintf(out, "# plug-in outputs inputs count-inputs math-functions\n");
    for (const PluginRow& row : table) {
        std::vector<std::string> counts;
        for (int slot : row.count_slots)
            counts.push_back(std::to_string(slot + 1));
        std::fprintf(out, "%s %d %d %s %s\n", row.name.c_str(), row.num_outputs, row.num_inputs,
                     joined(counts).c_str(), joined(row.math_functions).c_str());
    }
}
