#include "platform/qt/allocator_tuning.h"

// Any C library header says whether this is glibc.
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quarnix {

void KeepFrameBuffersOnTheHeap() {
#if defined(__GLIBC__)
    // The allocator's own adaptive threshold ends up equal to the size it last unmapped, and a
    // request of just that size is mapped again. Fixed limits instead: blocks up to 4 MiB come
    // from the heap, which is given back once 16 MiB lie free at its top.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
#endif
}

}  // namespace quarnix
