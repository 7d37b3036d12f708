#pragma once

#include <cstdint>

// The position of the first of `count` values that is not finite, -1 when there is none: the
// position first_non_finite gives, found on up to `threads` threads, each reading a contiguous
// share of at least kValuesPerCheckThread values (a large reference set is read at the memory's
// speed rather than one core's). One core checks 2^20 values in about 0.6 ms, many times a
// thread's start; shares of 2^22 left 100,000 x 64 references on one thread, 3.6 ms of a call
// whose search takes 0.4 s on six.
constexpr int64_t kValuesPerCheckThread = int64_t{1} << 20;
int64_t first_non_finite_on_threads(const double* values, int64_t count, int32_t threads);
