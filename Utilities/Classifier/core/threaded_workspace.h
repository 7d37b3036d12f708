#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

// The working memory of a call whose memory grows with its threads, in one allocation.
struct ThreadedWorkspace {
    void* memory;    // null when not even one thread's memory could be had
    int32_t threads; // the threads it is laid out for
    int64_t bytes;   // its size; with null memory, what one thread needs
};

// Memory for `threads` threads (at least 1), bytes_for(t) bytes for t threads, from
// allocate(bytes); when that gives none, the same for half as many threads, down to one. A
// call's results are the same on any number of threads, so a system that cannot hold every
// thread's memory makes the call slower, not different, nor a failure while one thread's fits.
// A size that fails is not asked for again, as when bytes_for caps the threads itself.
template <typename BytesFor, typename Allocate>
ThreadedWorkspace threaded_workspace(int32_t threads, BytesFor bytes_for, Allocate allocate)
{
    int64_t refused = -1;
    for (int32_t t = std::max<int32_t>(threads, 1);; t /= 2) {
        const int64_t bytes = bytes_for(t);
        // malloc(0) may give null, so even an empty workspace takes a byte.
        void* memory = bytes == refused ? nullptr : allocate(static_cast<size_t>(std::max<int64_t>(bytes, 1)));
        if (memory != nullptr || t == 1)
            return ThreadedWorkspace{memory, t, bytes};
        refused = bytes;
    }
}
