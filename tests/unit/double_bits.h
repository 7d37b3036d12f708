#pragma once

#include <cstdint>
#include <cstring>

// A double's bits, so that tests compare results exactly: NaN payloads and the sign of zero count.
inline uint64_t bits(double v)
{
    uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// The double of the given bits.
inline double from_bits(uint64_t b)
{
    double v = 0;
    std::memcpy(&v, &b, sizeof v);
    return v;
}
