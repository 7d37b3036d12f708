#pragma once

#include <cstdint>

// The most threads one call runs on.
constexpr int32_t kMaxThreads = 256;

// Runs work(context, t) once for every t in 0 .. count - 1 (count from 1 to kMaxThreads): t = 0 on
// the calling thread, the others on threads started for the call, and returns when all are done.
// The work must not call the host. A thread that the system will not start leaves its share to the
// calling thread, which runs it after its own, so every share runs exactly once whatever the
// system allows; nothing here allocates.
void run_on_threads(int32_t count, void (*work)(void* context, int32_t t), void* context);
