#pragma once

#include <cstdint>

#include "shared/neighbour_class_moments.h"

// Every query's class scores for every pair of a grid of neighbour counts and variance floors,
// from one neighbour list per query, with the bits of ClassMoments (with Classes 1 .. Num_Classes)
// followed by the floor and ClassScore for each pair: each class's matches are found in one pass
// over the list, where ClassMoments scans the whole list once per class. A second grid, of counts,
// shrinkage weights and shrinkage floors, scores the same local moments drawn toward the whole
// class's (class_shrinkage.h) before its floor is added.
struct ClassGridProblem {
    const double* X;       // Fea_Dim x Num_Labelled reference features
    int32_t Fea_Dim;
    const double* y_s;     // class codes: one that truncates to 1 .. Num_Classes names that class, others none
    int32_t Num_Labelled;       // the references with both a feature column and a code
    const double* X_t;     // Fea_Dim x Num_y_t query features
    int32_t Num_y_t;
    const double* IX;      // Num_X x Num_y_t neighbour lists, 1-based columns of X
    int32_t Num_X;
    const double* Neighbor_Counts; // Num_Counts neighbour counts, whole numbers from 1 to 2^31 - 1, in any order
    int32_t Num_Counts;
    const double* floors;  // Num_Floors variance floors
    int32_t Num_Floors;
    const double* priors;  // Num_Classes priors, in class order
    int32_t Num_Classes;
    const double* weights; // Num_Weights shrinkage weights
    int32_t Num_Weights;
    const double* shrinkage_floors; // Num_Shrinkage_Floors variance floors of the shrunk moments
    int32_t Num_Shrinkage_Floors;
    // Null, or a class code per query (as y_s): a query whose code names a class is one of that
    // class's reference samples, left out of its whole-class moments, with X_t's column as its
    // features (leave-one-out).
    const double* y_t;
};

// Grid pair g = (count i, floor j) is column i + Num_Counts*j of `winners` (Num_y_t rows): the
// class (1-based) of the query's lowest score, the first on ties, NaN scores left out, 0 when that
// lowest score is not finite (all NaN, +Inf, -Inf). Its scores are columns c + Num_Classes*g of
// `scores` (class c, 0-based). The shrinkage grid's triple t = (count i, weight w, floor j) is
// column i + Num_Counts*(w + Num_Weights*j) of `shrunk_winners`, its scores columns
// c + Num_Classes*t of `shrunk_scores`, by the same rules. Any of them may be null: it is not
// written.
struct ClassGridResults {
    double* winners;
    double* scores;
    double* shrunk_winners;
    double* shrunk_scores;
};

// How the local variances change before they are scored: the one step between the moments and the
// scores. A floor above 0 is added to every variance; 0, a negative floor or NaN add nothing.
struct VarianceAdjustment {
    double floor;
};

// The variances a score is taken with: `var` itself when the adjustment changes nothing, else
// `adjusted` (Fea_Dim entries), filled.
const double* adjusted_variances(const double* var, int32_t Fea_Dim, VarianceAdjustment adjustment, double* adjusted);

// How many workers a call uses for a request of `threads` (at least 1): no more than there are
// blocks of queries to share, nor than kMaxThreads.
int32_t class_grid_workers(const ClassGridProblem& p, int32_t threads);

// How many of `workers` (at least 1) are worth starting for the grid's work: starting a thread
// costs tens of microseconds, so a call of W such costs of work runs fastest on about sqrt(W)
// threads (each start adds one cost, each thread's share is W over their number). At least 1 and
// at most `workers`; the bits are the same either way.
int32_t class_grid_paying_workers(const ClassGridProblem& p, int32_t workers);

// Working memory of a call with `workers` workers, in bytes; INT64_MAX when it would not fit in 64
// bits. Per worker O(min(Num_X, Num_Classes * largest count) + Fea_Dim + Num_Classes * Num_Counts *
// (Num_Floors + Num_Weights * Num_Shrinkage_Floors)), the last a query's row of the score tables
// (the bounds of a call that asks for the winners alone; at most 16 MiB, a larger grid being
// scored exactly), and O(Num_Labelled + Fea_Dim * Num_Classes + Num_Counts) for all.
int64_t class_grid_workspace_bytes(const ClassGridProblem& p, int32_t workers);

// Fills the results, the queries shared by `workers` threads (the calling one included), using
// `workspace` of class_grid_workspace_bytes(p, workers) bytes, aligned for doubles. The list of a
// query is read up to the entry where every class has its largest count of matches, as
// ClassMoments reads it at that count. Reports the first such entry, in query order, that names no
// labelled reference sample (the results are then unfinished). A grid whose score tables are null
// scores a class only where a bound of its score (gaussian_score_span_bound, then
// gaussian_score_bounds) may be the lowest, with the same winners. The bits are the same for every number of workers, and for every number of
// threads that could be started.
NeighbourEntry class_grid_scores(const ClassGridProblem& p, int32_t workers, void* workspace, ClassGridResults out);
