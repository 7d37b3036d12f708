#pragma once

// Random inputs of the benchmark sizes, the same for every benchmark of one size, and what the
// moment scans select from them (worked out here, outside any timing, for the floors).

#include <cstdint>
#include <vector>

struct BenchShape {
    int32_t Num_Ref;       // reference samples, columns of X
    int32_t Fea_Dim;       // features, rows of X
    int32_t Num_y_t;       // queries
    int32_t Num_X;         // entries in every neighbour list
    int32_t Num_Classes;   // classes in the class list
    int32_t Label_Classes; // classes the labels are drawn from (1..Label_Classes)
    int32_t Num_Neighbors;
};

struct BenchInputs {
    BenchShape shape;
    std::vector<double> X;       // Fea_Dim x Num_Ref
    std::vector<double> y_s;     // Num_Ref labels
    std::vector<double> y_t;     // Num_y_t labels, for RivalMoments
    std::vector<double> IX;      // Num_X x Num_y_t neighbour indices, 1-based
    std::vector<double> Classes; // 1..Num_Classes
    std::vector<double> queries; // Fea_Dim x Num_y_t, for ClassScore
    std::vector<double> priors;  // Num_Classes
};

BenchInputs make_bench_inputs(const BenchShape& shape, uint64_t seed);

// One kernel call as the table builders make it: which query's list, which class, which output column.
struct MomentCall {
    int32_t query;
    double target;
    int64_t column; // output column
};

// The calls of ClassMoments' table builder and of RivalMoments' (own pass, then rival pass), in order.
std::vector<MomentCall> class_moment_calls(const BenchInputs& in);
std::vector<MomentCall> rival_moment_calls(const BenchInputs& in);

// What each call's scan examines and takes: entries 0..examined-1 of the list are read, and the
// columns of X at taken[first..first+count-1] are summed.
struct MomentSelection {
    std::vector<MomentCall> calls;
    std::vector<int32_t> examined;
    std::vector<int64_t> first;
    std::vector<int32_t> count;
    std::vector<int32_t> taken;
};

MomentSelection select_moments(const BenchInputs& in, const std::vector<MomentCall>& calls);
