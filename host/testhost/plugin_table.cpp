#include "plugin_table.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string_view>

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
// (count, weight, shrinkage floor) triple. Score tables not wanted have no columns.
OutputShapes class_grid_scores_shapes(const std::vector<Array>& in)
{
    const int64_t classes = grid_scores_wanted(in) ? static_cast<int64_t>(in[6].values.size()) : 0;
    const int64_t counts = static_cast<int64_t>(in[4].values.size());
    const int64_t pairs = counts * static_cast<int64_t>(in[5].values.size());
    const int64_t triples = counts * static_cast<int64_t>(in[8].values.size() * in[9].values.size());
    return {{columns(in, 2), pairs},
            {columns(in, 2), classes * pairs},
            {columns(in, 2), triples},
            {columns(in, 2), classes * triples}};
}

// The plain data of every row, in the definition's order, and the names alone for the check below:
// written from cmake/plugins.json when the tree was configured (host/plugin_definitions.cmake).
#include "plugin_definitions.inc"

// The code of each row: its output shapes and its reference model.
struct PluginCode {
    std::string_view name;
    OutputShapes (*output_shapes)(const std::vector<Array>& inputs);
    void (*reference)(const Case& c, Outcome* out);
};

constexpr PluginCode plugin_code[] = {
    {"ClassGridScores", class_grid_scores_shapes, reference_class_grid_scores},
    {"ClassMoments", class_moments_shapes, reference_class_moments},
    {"ClassNeighbors", class_neighbors_shapes, reference_class_neighbors},
    {"ClassScore", class_score_shapes, reference_class_score},
    {"RivalMoments", rival_moments_shapes, reference_rival_moments},
};

// Every defined plug-in has its code here, once, and this file holds code for no other: a plug-in
// added to the definition alone, or here alone, stops the build.
constexpr bool definition_and_code_agree()
{
    if (std::size(defined_plugins) != std::size(plugin_code))
        return false;
    for (std::string_view name : defined_plugins) {
        int defined = 0;
        int coded = 0;
        for (std::string_view other : defined_plugins)
            defined += other == name ? 1 : 0;
        for (const PluginCode& code : plugin_code)
            coded += code.name == name ? 1 : 0;
        if (defined != 1 || coded != 1)
            return false;
    }
    return true;
}
static_assert(definition_and_code_agree(), "cmake/plugins.json and plugin_code in host/testhost/plugin_table.cpp "
                                           "must name the same plug-ins, each once");

std::vector<PluginRow> joined_rows()
{
    std::vector<PluginRow> rows;
    for (const PluginDefinition& definition : plugin_definitions)
        for (const PluginCode& code : plugin_code)
            if (code.name == definition.name)
                rows.push_back({definition, code.output_shapes, code.reference});
    return rows;
}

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
    static const std::vector<PluginRow> table = joined_rows();
    return table;
}

const PluginRow& plugin_row(const std::string& name)
{
    for (const PluginRow& row : plugin_table())
        if (row.name == name)
            return row;
    std::fprintf(stderr, "%s is not in the plug-in table (cmake/plugins.json, host/testhost/plugin_table.cpp)\n",
                 name.c_str());
    std::exit(2);
}

bool takes_inputs(const PluginDefinition& plugin, int nrhs)
{
    return nrhs >= plugin.required_inputs && nrhs <= plugin.num_inputs;
}

bool takes_arguments(const PluginDefinition& plugin, int nlhs, int nrhs)
{
    return nlhs >= plugin.required_outputs && nlhs <= plugin.num_outputs && takes_inputs(plugin, nrhs);
}

bool grid_scores_wanted(const std::vector<Array>& inputs)
{
    return inputs.size() < 12 || inputs[11].values.at(0) == 1.0;
}

int64_t decoded_count(const Array& count)
{
    const double v = count.values.empty() ? 0.0 : count.values[0];
    return v > -2147483649.0 && v < 2147483648.0 ? static_cast<int64_t>(std::trunc(v)) : INT32_MIN;
}

void write_plugin_table(std::FILE* out)
{
    std::fprintf(out, "# plug-in outputs inputs count-inputs math-functions\n");
    for (const PluginRow& row : plugin_table()) {
        std::vector<std::string> counts;
        for (int slot : row.count_slots)
            counts.push_back(std::to_string(slot + 1));
        std::fprintf(out, "%s %d %d %s %s\n", row.name.c_str(), row.num_outputs, row.num_inputs,
                     joined(counts).c_str(), joined(row.math_functions).c_str());
    }
}
