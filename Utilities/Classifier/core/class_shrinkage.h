#pragma once

#include <cstdint>

// Shrinkage: every local Gaussian drawn toward the Gaussian of its whole class, as if the class's
// mean and variance counted as `weight` samples beside the local neighbours. Each step is one
// rounded operation in the order written, so the results are those of the same formulas applied
// elementwise to whole tables.

// Moment tables of the whole classes, Fea_Dim x Num_Classes each, their sizes and their samples.
struct WholeClasses {
    double* mean;   // NaN for a class without samples
    double* spread; // sum of squared deviations from the mean
    double* var;    // whole_class_variances of the spread
    int32_t* size;
    int32_t* members; // every class's columns of X in column order, class after class
    int32_t* first;   // where each class's columns start in members
};

// The samples of one class: n columns of X, in column order.
struct ClassSamples {
    const double* X;
    int32_t Fea_Dim;
    const int32_t* columns;
    int32_t n;
};

// From the labelled references (class_of[r]: the 0-based class of column r of X, or -1 for none):
// each feature's sum over the class's samples in column order from 0.0, the mean that sum over
// the size, the spread the sum of the squared deviations from that mean in the same order; and
// every class's columns.
void whole_class_moments(const double* X, int32_t Fea_Dim, const int32_t* class_of, int32_t Num_Labelled,
                         int32_t Num_Classes, WholeClasses whole);

// The variance of n samples with that spread: spread / (n - 1); zero or below becomes 1e-4, and
// fewer than two samples give 1.
void whole_class_variances(const double* spread, int32_t Fea_Dim, int32_t n, double* var);

// The samples of class c, as whole_class_moments listed them.
ClassSamples class_samples(const double* X, int32_t Fea_Dim, WholeClasses whole, int32_t c);

// The moments of a class of n >= 1 samples (`samples`, its mean and spread) with one of them, x,
// left out; no sample left gives NaN means, and the variance over n - 1 samples is taken as above.
// With d = x - mean, a feature whose term d^2 * (n / (n - 1)) is at most half of a finite spread
// takes the downdate: the mean - d / (n - 1) and the spread - that term, a subtraction that loses
// at most one bit. Any other feature (x holds most of the spread, or it overflowed) is summed
// afresh over the other samples as whole_class_moments sums a class, since the downdate would
// cancel there; the sample left out is the first with x's bits in every feature, and when there is
// none (x is no sample of the class) the downdate stands.
void moments_leaving_out(const double* x, const double* mean, const double* spread, ClassSamples samples,
                         double* left_mean, double* left_var);

// The local moments of `listed` neighbours drawn toward the class's with weight `weight`: with
// w = listed / (listed + weight), or 0 for no neighbour, and d = mean - class_mean (0 where w is
// 0, since a class without neighbours has NaN local means), the mean class_mean + w d and the
// variance class_var + w ((var - class_var) + (1 - w) d^2).
void shrunk_moments(const double* mean, const double* var, int32_t listed, const double* class_mean,
                    const double* class_var, int32_t Fea_Dim, double weight, double* shrunk_mean, double* shrunk_var);
