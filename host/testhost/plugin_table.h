#pragma once

// What the test programs know of each plug-in, one row each: its argument counts, which inputs are
// Count scalars, the shapes of the outputs of a call that succeeds, the reference model of its
// results and what it takes from the C math library. The fuzzer, the reference model, the random
// cases and (through `mexhost plugins`) the binary check all read this table, so a plug-in that
// is not in it is an error wherever one of them meets it. The plain data of each row comes from
// the plug-ins' definition, cmake/plugins.json; plugin_table.cpp adds the code, by name.

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "case_file.h"

// (rows, columns) of each output, in slot order.
using OutputShapes = std::vector<std::pair<int64_t, int64_t>>;

// A row's plain data, as cmake/plugins.json gives it (which numbers the inputs from 1).
struct PluginDefinition {
    std::string name;
    int num_outputs;
    // The fewest outputs a call may ask for; those after them are written only when asked for.
    int required_outputs;
    int num_inputs;
    // The fewest inputs a call may give; those after them may be left out.
    int required_inputs;
    // Inputs (0-based) whose first element the gateway decodes as a count.
    std::vector<int> count_slots;
    // Inputs (0-based) besides the counts (labels, indices) whose every element the reference
    // model converts to a 32-bit integer by plain truncation; a call with a value beyond that range
    // there is outside the model.
    std::vector<int> truncated_slots;
    // Functions of the C math library that the binary imports.
    std::vector<std::string> math_functions;
};

struct PluginRow : PluginDefinition {
    // Of a call with these inputs that succeeded, every output.
    OutputShapes (*output_shapes)(const std::vector<Array>& inputs);
    // The results written the plain way, for a call within the model.
    void (*reference)(const Case& c, Outcome* out);
};

const std::vector<PluginRow>& plugin_table();

// The row of that plug-in; a name the table does not hold ends the program with a message.
const PluginRow& plugin_row(const std::string& name);

// Whether a call may give that many inputs (required_inputs to num_inputs), and whether it may
// also ask for nlhs outputs (required_outputs to num_outputs).
bool takes_inputs(const PluginDefinition& plugin, int nrhs);
bool takes_arguments(const PluginDefinition& plugin, int nlhs, int nrhs);

// A Count scalar's value as the gateways decode it: truncation, -2^31 outside the 32-bit range.
int64_t decoded_count(const Array& count);

// Whether a successful ClassGridScores call with these inputs fills its score tables: its
// Want_Scores_d (input 12) left out or 1.
bool grid_scores_wanted(const std::vector<Array>& inputs);

// The table as text, one line per plug-in: name, outputs, inputs, count inputs (1-based, or -) and
// math functions (or -), each list joined by commas.
void write_plugin_table(std::FILE* out);
