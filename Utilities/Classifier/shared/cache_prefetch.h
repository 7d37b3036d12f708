#pragma once

#include <cstdint>

// Hints that ask the memory for a column of doubles ahead of its use, line by line. Nothing is
// read or written, so a hint never changes a result; it only lets the lines travel while other
// work runs.
constexpr int32_t kDoublesPerCacheLine = 8;

// The position runs in 64 bits: a step of a line past a length near 2^31 - 1 stays in range.
inline void prefetch_column(const double* column, int32_t length)
{
    for (int64_t k = 0; k < length; k += kDoublesPerCacheLine)
        __builtin_prefetch(column + k);
}

inline void prefetch_column_for_writing(double* column, int32_t length)
{
    for (int64_t k = 0; k < length; k += kDoublesPerCacheLine)
        __builtin_prefetch(column + k, 1);
}
