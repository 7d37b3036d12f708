#pragma once

#include <cstdint>

#include "distance_estimates.h"
#include "reference_distances.h"

// Every query's nearest reference samples of every class, as the neighbour lists that
// ClassMoments reads with the same Num_Neighbors and Classes.
//
// The full list of a query orders every reference sample (but the query itself when it is one) by
// squared distance, equal distances by column; a list limit keeps its first List_Length entries.
// ClassMoments takes, for each class, that class's first Num_Neighbors entries of the list, and all
// of them when there are fewer. So the short list holds exactly those entries, in the full list's
// order, and every class finds in it what it finds in the full list. Its rows number
// min(List_Length, Num_Classes * Num_Neighbors); a query whose entries are fewer repeats, in the
// rows left, the farthest entry of a class that has all Num_Neighbors listed (whose scan stops
// before it; other classes skip it), or, when no class has that many, a reference sample of no
// listed class, which every class skips (the list limit then left out that many samples of no
// listed class, so one exists).
struct ClassNeighbourProblem {
    const double* X;       // Fea_Dim x Num_Ref reference features, all finite
    int32_t Fea_Dim;
    int32_t Num_Ref;
    const double* y_s;     // Num_Ref class labels
    const double* X_t;     // Fea_Dim x Num_y_t query features, all finite
    int32_t Num_y_t;
    int32_t Num_Neighbors; // at least 1
    const double* Classes; // Num_Classes class labels
    int32_t Num_Classes;
    int32_t List_Length;   // 0 .. the samples a query can list
    const double* self;    // null, or every query's own reference column (1-based, integers in range)
};

// The samples one query can list: all, or all but itself.
int32_t available_references(const ClassNeighbourProblem& p);

// Rows of the lists: min(List_Length, Num_Classes * Num_Neighbors).
int32_t class_neighbour_rows(const ClassNeighbourProblem& p);

// Working memory of one call on `threads` threads, in bytes: O(Num_Ref + Num_Classes + Fea_Dim)
// for the references' classes and scan order, and for every thread that runs (at most
// kMaxThreads, and no more than the tiles of queries or, where few queries meet many references,
// one for each 4 Mi of the references' features, which then share out their scan too) its tile
// of up to 128 KiB of references (copied, centred and in float32), the estimates of up to 1,024 of
// them against a block of queries and, for each query of its tile of queries,
// O(min(Num_Ref, Num_Classes * Num_Neighbors) + Num_Classes + Fea_Dim), plus under a list limit a
// row of Num_Ref distances (then no more threads than keep 256 MiB of rows).
int64_t class_neighbour_workspace_bytes(const ClassNeighbourProblem& p, int32_t threads);

// Writes the class_neighbour_rows(p) x Num_y_t lists into IX (1-based columns of X as doubles) on
// up to `threads` threads, using `workspace` of class_neighbour_workspace_bytes(p, threads) bytes,
// aligned for doubles. The exact distances take the path `lanes`, the estimates that rule out most
// references before them the path `estimates` (None: the exact scan alone), in float32 where
// `precision` allows it and its bounds still prune. The lists are the same for every path,
// precision and thread count.
void class_neighbour_lists(const ClassNeighbourProblem& p, DistanceLanes lanes, EstimateLanes estimates,
                           EstimatePrecision precision, int32_t threads, void* workspace, double* IX);

// Checks of the inputs above: the position of the first value that is not finite, and of the first
// own column that is not an integer from 1 to Num_Ref; -1 when there is none.
int64_t first_non_finite(const double* values, int64_t count);
int32_t first_bad_self(const double* self, int32_t Num_y_t, int32_t Num_Ref);
