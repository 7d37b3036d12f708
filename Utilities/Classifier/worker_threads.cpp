#include "worker_threads.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#if defined(__GLIBC__) && defined(__x86_64__)
// glibc 2.34 moved the thread functions into the C library under a new version, and a plain link
// binds to it, so the plug-in would not load with an older C library. Bind the baseline versions,
// which every x86-64 glibc has (in libpthread, which the multithreaded hosts load, before 2.34).
__asm__(".symver pthread_create, pthread_create@GLIBC_2.2.5");
__asm__(".symver pthread_join, pthread_join@GLIBC_2.2.5");
#endif
#endif

namespace {

struct WorkerSlot {
    WorkerFunction work;
    void* context;
    int32_t worker;
    bool started;
#if defined(_WIN32)
    HANDLE thread;
#else
    pthread_t thread;
#endif
};

#if defined(_WIN32)
DWORD WINAPI run_slot(LPVOID argument)
{
    const WorkerSlot* slot = static_cast<const WorkerSlot*>(argument);
    slot->work(slot->context, slot->worker);
    return 0;
}

bool start(WorkerSlot* slot)
{
    slot->thread = CreateThread(nullptr, 0, run_slot, slot, 0, nullptr);
    return slot->thread != nullptr;
}

void finish(WorkerSlot* slot)
{
    WaitForSingleObject(slot->thread, INFINITE);
    CloseHandle(slot->thread);
}
#else
void* run_slot(void* argument)
{
    const WorkerSlot* slot = static_cast<const WorkerSlot*>(argument);
    slot->work(slot->context, slot->worker);
    return nullptr;
}

bool start(WorkerSlot* slot)
{
    return pthread_create(&slot->thread, nullptr, run_slot, slot) == 0;
}

void finish(WorkerSlot* slot)
{
    pthread_join(slot->thread, nullptr);
}
#endif

} // namespace

int64_t worker_handle_bytes(int32_t count)
{
    return static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(WorkerSlot));
}

int32_t run_workers(WorkerFunction work, void* context, int32_t count, void* handles)
{
    WorkerSlot* slots = static_cast<WorkerSlot*>(handles);
    int32_t ran = 1;
    for (int32_t w = 1; w < count; ++w) {
        slots[w] = WorkerSlot{work, context, w, false, {}};
        slots[w].started = start(&slots[w]);
        ran += slots[w].started ? 1 : 0;
    }
    work(context, 0);
    for (int32_t w = 1; w < count; ++w)
        if (slots[w].started)
            finish(&slots[w]);
    return ran;
}
