#pragma once

// One case's call through the stand-in host: its inputs built as host arrays, the plug-in's entry
// called on them, and what came back. Shared by every program that drives plug-ins with cases.

#include <string>
#include <vector>

#include "case_file.h"
#include "standin_api.h"

// The case format's name of an array kind ("double", "complex", ...).
const char* standin_kind_name(StandinKind kind);

// Builds the case's inputs, in slot order. On failure frees what was built and names the input.
bool build_inputs(const Case& c, std::vector<mxArray*>* inputs, std::string* problem);
void destroy_arrays(const std::vector<mxArray*>& arrays);

// Calls the entry with nlhs outputs on the given inputs; the outputs are copied into the outcome
// and freed, the inputs stay as they are.
Outcome call_entry(StandinEntry entry, int nlhs, const std::vector<mxArray*>& inputs);

// Builds the case's inputs, calls the entry and frees everything. Returns false when an input
// cannot be built.
bool call_case(StandinEntry entry, const Case& c, Outcome* outcome, std::string* problem);
