#pragma once

#include <string>

#include "standin_api.h"

// Loads a plug-in file by path and finds its exported mexFunction, as the host's loader does.
// Returns NULL (with the loader's complaint) when either fails. The library stays loaded.
StandinEntry load_plugin(const std::string& path, std::string* problem);
