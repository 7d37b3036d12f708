#pragma once

#include <cstdint>

// GCC's vector extensions, shared by the exact scan and the estimates: the same code, compiled for
// each instruction set by the function it is inlined into. Subtraction, multiplication and
// addition stay separate instructions; only the estimates name a fused multiply-add, explicitly.
typedef double Lanes2 __attribute__((vector_size(16)));
typedef double Lanes4 __attribute__((vector_size(32)));
typedef double Lanes8 __attribute__((vector_size(64)));

template <typename V>
constexpr int32_t lanes_of()
{
    return static_cast<int32_t>(sizeof(V) / sizeof(double));
}

// The helper writes through a pointer: a vector passed by value would depend on the instruction
// set of the caller for its calling convention.
template <typename V>
__attribute__((always_inline)) inline void load_lanes(V* v, const double* p)
{
    __builtin_memcpy(v, p, sizeof *v);
}
