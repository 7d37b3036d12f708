#pragma once

// The plug-ins' results written the plain way, straight from their definitions, for inputs within
// their data model (labels and indices in range). The checker compares every random case with it;
// compiled for each platform, its scores use that platform's own log.

#include "case_file.h"

// False when the call lies outside the model: other than the plug-in's number of inputs, or a
// count, label or index beyond 32 bits (the plug-in table names those inputs).
bool reference_outcome(const Case& c, Outcome* expected);

// Each plug-in's model, for a call with its number of inputs, every output written; the plug-in
// table names them.
void reference_class_grid_scores(const Case& c, Outcome* out);
void reference_class_moments(const Case& c, Outcome* out);
void reference_class_neighbors(const Case& c, Outcome* out);
void reference_class_score(const Case& c, Outcome* out);
void reference_rival_moments(const Case& c, Outcome* out);
