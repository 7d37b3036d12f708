#pragma once

#include <cstdint>

#include "shared/exact_arithmetic.h"

// -2 ln(prior): where every score of the prior's class starts.
double prior_score_term(double prior);

// One score: from `start`, for every feature k in order, s = (s + ln(v[k])) + (x[k] - m[k])^2 / v[k],
// each step one rounded operation.
double gaussian_score(const double* x, const double* m, const double* v, int32_t Fea_Dim, double start);

// Intervals that hold gaussian_score(x, m, w, Fea_Dim, start) for w the variances v with each of
// Num_Floors floors added as adjusted_variances adds them (only a floor above 0), from one
// logarithm per floor and 64 features: the sum of ln w taken as the logarithm of the product of
// their mantissas plus their exponents times ln 2, widened by a bound of every rounding of both
// sums and of logarithms within 1e-13 of the exact ones (the platform's are within an ulp or
// so). A caller that wants only the lowest of several scores need not compute one whose lower end
// lies above another's upper end. Without a finite start, finite quotients (x - m)^2 / w and
// variances w from 1e-300 to 1e300, nothing is known: -Inf to +Inf.
struct ScoreBounds {
    double lower, upper;
};
void gaussian_score_bounds(const double* x, const double* m, const double* v, int32_t Fea_Dim, double start,
                           const double* floors, int32_t Num_Floors, ScoreBounds* bounds);

// One lower bound for every floor from 0 to added (added >= 0): of gaussian_score(x, m, w, ...) for
// every w with v[k] <= w[k] <= v[k] + added, since ln w + d^2 / w is at least its value at d^2
// clamped to that span; with the same allowances as above, and -Inf where nothing is known.
double gaussian_score_span_bound(const double* x, const double* m, const double* v, int32_t Fea_Dim, double start,
                                 double added);

// expscore[i + Num_y_t*j] = -2 ln(priors[j]) + sum over k of ln(v) + (x - m)^2 / v, with m and v
// the mean and variance of feature k at column i + Num_y_t*j of the moment tables (Fea_Dim rows),
// laid out as ClassMoments writes them. ClassScore's gateway calls these sizes numfea and numtest.
// Queries outer, classes inner, features innermost, each step one rounded operation.
void class_scores(const double* X, int32_t Fea_Dim, int32_t Num_y_t, const double* locmeans, const double* locvars,
                  const double* priors, int32_t Num_Classes, double* expscore);
