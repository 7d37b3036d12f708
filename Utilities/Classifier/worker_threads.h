#pragma once

#include <cstdint>

// One worker's share of a call. The workers of a call take their work from a queue in `context`,
// so that however many of them start, together they finish it.
typedef void (*WorkerFunction)(void* context, int32_t worker);

// Bytes of the handles that run_workers keeps for `count` workers, aligned for pointers.
int64_t worker_handle_bytes(int32_t count);

// Runs work(context, w) for w = 0 .. count - 1 side by side, w = 0 on the calling thread and the
// others on threads of their own, and returns once every one has returned. A thread that cannot
// be started (the process has none left) is skipped: its worker number never runs. `handles`
// holds worker_handle_bytes(count) bytes. Returns how many workers ran.
int32_t run_workers(WorkerFunction work, void* context, int32_t count, void* handles);
