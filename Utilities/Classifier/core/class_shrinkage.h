#pragma once

#include <cstdint>

// Shrinkage: every local Gaussian drawn toward the Gaussian of its whole class, as if the class's
// mean and variance counted as `weight` samples beside the local neighbours. Each step is one
// rounded operation in the order written, so the results are those of the same formulas applied
// elementwise to whole tables.

// Moment tables of the whole classes, Fea_Dim x Num_Classes each, and their sizes.
struct WholeClasses {
    double* mean;   // NaN for a class without samples
    double* spread; // sum of squared deviations from the mean
    double* var;    // whole_class_variances of the spread
    int32_t* size;
};

// From the labelled references (class_of[r]: the 0-based class of column r of X, or -1 for none):
// each feature's sum over the class's samples in column order from 0.0, the mean that sum over
// the size, the spread the sum of the squared deviations from that mean in the same order.
void whole_class_moments(const double* X, int32_t Fea_Dim, const int32_t* class_of, int32_t Num_Labelled,
                         int32_t Num_Classes, WholeClasses whole);

// The variance of n samples with that spread: spread / (n - 1); zero or below becomes 1e-4, and
// fewer than two samples give 1.
void whole_class_variances(const double* spread, int32_t Fea_Dim, int32_t n, double* var);

// The moments of a class of n >= 1 samples with one of them, x, left out: with d = x - mean, the
// mean - d / (n - 1) and the spread - d^2 * (n / (n - 1)), whose variance over n - 1 samples is
// taken as above; no sample left gives NaN means.
void moments_leaving_out(const double* x, const double* mean, const double* spread, int32_t Fea_Dim, int32_t n,
                         double* left_mean, double* left_var);

// The local moments of `listed` neighbours drawn toward the class's with weight `weight`: with
// w = listed / (listed + weight), or 0 for no neighbour, and d = mean - class_mean (0 where w is
// 0, since a class without neighbours has NaN local means), the mean class_mean + w d and the
// variance class_var + w ((var - class_var) + (1 - w) d^2).
void shrunk_moments(const double* mean, const double* var, int32_t listed, const double* class_mean,
                    const double* class_var, int32_t Fea_Dim, double weight, double* shrunk_mean, double* shrunk_var);
