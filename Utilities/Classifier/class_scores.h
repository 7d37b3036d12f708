#pragma once

#include <cstdint>

#include "shared/exact_arithmetic.h"

// expscore[i + numtest*j] = -2 ln(priors[j]) + sum over k of ln(v) + (x - m)^2 / v, with m and v the
// mean and variance of feature k at column i + numtest*j of the moment tables (numfea rows).
// Queries outer, classes inner, features innermost, each step one rounded operation.
void class_scores(const double* X, int32_t numfea, int32_t numtest, const double* locmeans, const double* locvars,
                  const double* priors, int32_t Num_Classes, double* expscore);
