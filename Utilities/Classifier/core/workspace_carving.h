#pragma once

#include <cstdint>

// One allocation carved into arrays, the same way in every core: in a fixed order, each array a
// whole number of 64-byte lines from the start, so that no two arrays, and no two threads' parts,
// share a cache line. Sizes saturate at INT64_MAX instead of wrapping, so that a size too large to
// allocate is refused as such.

constexpr int64_t kWorkspaceLine = 64;

inline int64_t saturated_product(int64_t a, int64_t b)
{
    if (a != 0 && b > INT64_MAX / a)
        return INT64_MAX;
    return a * b;
}

inline int64_t saturated_sum(int64_t a, int64_t b)
{
    return a > INT64_MAX - b ? INT64_MAX : a + b;
}

// The offset of count elements of `size` bytes placed at *end, which moves past them to the next
// whole line.
inline int64_t carve(int64_t* end, int64_t count, int64_t size)
{
    const int64_t at = *end;
    *end = saturated_sum(at, saturated_sum(saturated_product(count, size), kWorkspaceLine - 1)) / kWorkspaceLine *
           kWorkspaceLine;
    return at;
}

// Arrays carved from `next` as they are taken; with no memory the pointers are null and `used`
// alone counts, which sizes the allocation.
struct Workspace {
    char* next;
    int64_t used;
    template <typename T>
    T* take(int64_t count)
    {
        const int64_t at = carve(&used, count, static_cast<int64_t>(sizeof(T)));
        return next == nullptr ? nullptr : reinterpret_cast<T*>(next + at);
    }
};
