#pragma once

#include <cstdint>

// A label names a class only when its truncation toward zero fits in 32 signed bits. NaN, the
// infinities and huge values name no class, so they match nothing (not even each other).
inline bool decode_class_label(double label, int32_t* class_id)
{
    if (!(label > -2147483649.0 && label < 2147483648.0))
        return false;
    *class_id = static_cast<int32_t>(label);
    return true;
}

inline bool same_class(double a, double b)
{
    int32_t ca = 0;
    int32_t cb = 0;
    return decode_class_label(a, &ca) && decode_class_label(b, &cb) && ca == cb;
}
