#pragma once

#include <cstdint>

#include "shared/exact_arithmetic.h"

// -2 ln(prior): where every score of the prior's class starts.
double prior_score_term(double prior);

// One score: from `start`, for every feature k in order, s = (s + ln(v[k])) + (x[k] - m[k])^2 / v[k],
// each step one rounded operation.
double gaussian_score(const double* x, const double* m, const double* v, int32_t Fea_Dim, double start);

// expscore[i + Num_y_t*j] = -2 ln(priors[j]) + sum over k of ln(v) + (x - m)^2 / v, with m and v
// the mean and variance of feature k at column i + Num_y_t*j of the moment tables (Fea_Dim rows),
// laid out as ClassMoments writes them. ClassScore's gateway calls these sizes numfea and numtest.
// Queries outer, classes inner, features innermost, each step one rounded operation.
void class_scores(const double* X, int32_t Fea_Dim, int32_t Num_y_t, const double* locmeans, const double* locvars,
                  const double* priors, int32_t Num_Classes, double* expscore);
