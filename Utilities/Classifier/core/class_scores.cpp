#include "class_scores.h"

#include "shared/cache_prefetch.h"
#include "runtime_log.h"

double prior_score_term(double prior)
{
    return -2.0 * std::log(prior);
}

double gaussian_score(const double* x, const double* m, const double* v, int32_t Fea_Dim, double start)
{
    double s = start;
    for (int32_t k = 0; k < Fea_Dim; ++k) {
        const double d = x[k] - m[k];
        s = (s + std::log(v[k])) + (d * d) / v[k];
    }
    return s;
}

void class_scores(const double* X, int32_t Fea_Dim, int32_t Num_y_t, const double* locmeans, const double* locvars,
                  const double* priors, int32_t Num_Classes, double* expscore)
{
    // No class, no score; queries may still number 2^31 - 1, so skip their loop rather than idle
    // through it.
    if (Num_Classes == 0)
        return;
    const int64_t class_stride = static_cast<int64_t>(Num_y_t) * Fea_Dim;
    for (int32_t i = 0; i < Num_y_t; ++i) {
        const double* x = X + static_cast<int64_t>(i) * Fea_Dim;
        for (int32_t j = 0; j < Num_Classes; ++j) {
            const int64_t column = (static_cast<int64_t>(i) + static_cast<int64_t>(Num_y_t) * j) * Fea_Dim;
            const double* m = locmeans + column;
            const double* v = locvars + column;
            // The next pair's columns (the next class's, or the next query's first) lie far from
            // this pair's, where the hardware does not look ahead; asked for now, they arrive
            // while this pair's logarithms run.
            const bool last_class = j + 1 == Num_Classes;
            if (!last_class || i + 1 < Num_y_t) {
                const int64_t next = last_class ? (static_cast<int64_t>(i) + 1) * Fea_Dim : column + class_stride;
                prefetch_column(locmeans + next, Fea_Dim);
                prefetch_column(locvars + next, Fea_Dim);
            }
            expscore[i + static_cast<int64_t>(Num_y_t) * j] =
                gaussian_score(x, m, v, Fea_Dim, prior_score_term(priors[j]));
        }
    }
}
