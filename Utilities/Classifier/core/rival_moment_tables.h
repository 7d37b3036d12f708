#pragma once

#include <cstdint>

#include "shared/neighbour_class_moments.h"

// 0-based position of the first query whose label is none of Classes[0..Num_Classes-1], or -1.
// Such a query would have one rival more than the rival tables have blocks.
int32_t first_unlisted_query(const double* y_t, int32_t Num_y_t, const double* Classes, int32_t Num_Classes);

// Own pass, then rival pass, into zero-filled tables of Fea_Dim rows: column i of the own tables
// holds query i's own class (label y_t[i]); column i + Num_y_t*rival_idx of the rival tables holds
// its rival_idx-th listed class that is not its own. Every query must be listed (see above).
NeighbourEntry rival_moment_tables(const double* X, int32_t Fea_Dim, const double* y_s, int32_t Num_Labelled,
                                   const double* y_t, int32_t Num_y_t, const double* IX, int32_t Num_X,
                                   int32_t Num_Neighbors, const double* Classes, int32_t Num_Classes,
                                   double* own_means, double* own_vars, double* rival_means, double* rival_vars);
