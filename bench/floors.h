#pragma once

// The least work each plug-in's numbers need, written as plain loops, to time the plug-ins against.

#include <cstdint>

#include "bench_inputs.h"

// Sums the selected columns of X once into `sums` (one Fea_Dim column per call, zero on entry)
// and scans the labels of the examined entries once; returns how many of them match.
int64_t moment_floor(const BenchInputs& in, const MomentSelection& sel, double* sums);

// The same, plus the arithmetic that moments need beyond one sum: each mean's division, a second
// pass over the same columns for the squared deviations, and each variance's division (n >= 2).
// Plain loops without checks or finishing rules; it shows how much of a kernel's time beyond the
// floor that required arithmetic takes.
int64_t two_pass_floor(const BenchInputs& in, const MomentSelection& sel, double* means, double* vars);

// Every query's squared distance to every reference, the exact way and on the vector path that
// ClassNeighbors takes, each stored; nothing selected. Returns one of the distances.
double distance_floor(const double* X, int32_t Fea_Dim, int32_t Num_Ref, const double* X_t, int32_t Num_y_t);

// As many logarithms and divisions as the scores of in.queries against the tables take: one log
// per prior and per variance read, one division per variance.
double score_floor(const BenchInputs& in, const double* locmeans, const double* locvars);
