#pragma once

// The plug-ins' results written the plain way, straight from their definitions, for inputs within
// their data model (labels and indices in range). The checker compares every random case with it;
// compiled for each platform, its scores use that platform's own log.

#include "case_file.h"

bool reference_outcome(const Case& c, Outcome* expected);
