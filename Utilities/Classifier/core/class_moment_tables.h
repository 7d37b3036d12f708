#pragma once

#include <cstdint>

#include "shared/neighbour_class_moments.h"

// Fills column i + Num_y_t*l of the zero-filled tables `means` and `vars` (Fea_Dim rows each) with
// the moments of query i (column i of IX, Num_X entries) for class Classes[l]. Reports the first
// entry that names no labelled reference sample; the tables are then unfinished.
NeighbourEntry class_moment_tables(const double* X, int32_t Fea_Dim, const double* y_s, int32_t Num_Labelled,
                                   const double* IX, int32_t Num_X, int32_t Num_y_t, int32_t Num_Neighbors,
                                   const double* Classes, int32_t Num_Classes, double* means, double* vars);
