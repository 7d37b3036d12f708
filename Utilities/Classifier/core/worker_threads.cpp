#include "worker_threads.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
// The thread calls of the oldest supported C library: since version 2.34 the library serves them
// under both versions, and before it libpthread, which every host process has loaded, served them
// under this one. Binding the newest would raise the floor the plug-ins load on.
__asm__(".symver pthread_create,pthread_create@GLIBC_2.2.5");
__asm__(".symver pthread_join,pthread_join@GLIBC_2.2.5");
#endif

namespace {

struct Share {
    void (*work)(void*, int32_t);
    void* context;
    int32_t t;
};

#ifdef _WIN32
DWORD WINAPI run_share(void* share)
{
    const Share* s = static_cast<const Share*>(share);
    s->work(s->context, s->t);
    return 0;
}
typedef HANDLE Thread;
bool start_thread(Thread* thread, Share* share)
{
    *thread = CreateThread(nullptr, 0, run_share, share, 0, nullptr);
    return *thread != nullptr;
}
void join_thread(Thread thread)
{
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}
#else
void* run_share(void* share)
{
    const Share* s = static_cast<const Share*>(share);
    s->work(s->context, s->t);
    return nullptr;
}
typedef pthread_t Thread;
bool start_thread(Thread* thread, Share* share)
{
    return pthread_create(thread, nullptr, run_share, share) == 0;
}
void join_thread(Thread thread)
{
    pthread_join(thread, nullptr);
}
#endif

} // namespace

void run_on_threads(int32_t count, void (*work)(void* context, int32_t t), void* context)
{
    Share shares[kMaxThreads];
    Thread threads[kMaxThreads];
    bool started[kMaxThreads] = {};
    for (int32_t t = 0; t < count; ++t)
        shares[t] = Share{work, context, t};
    for (int32_t t = 1; t < count; ++t)
        started[t] = start_thread(&threads[t], &shares[t]);
    work(context, 0);
    for (int32_t t = 1; t < count; ++t)
        if (!started[t])
            work(context, t);
    for (int32_t t = 1; t < count; ++t)
        if (started[t])
            join_thread(threads[t]);
}
