#include "platform/qt/allocator_tuning.h"

#include <gtest/gtest.h>

#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quarnix {
namespace {

#if defined(__GLIBC__)
// The painter's clip buffer for a plot changed in many places: half a megabyte, taken and given
// back every frame. After the tuning it is carved from the heap, not mapped block by block.
TEST(AllocatorTuning, AFrameSizedBufferComesFromTheHeap) {
    KeepFrameBuffersOnTheHeap();
    const std::size_t mappedBefore = mallinfo2().hblks;
    for (int frame = 0; frame < 3; ++frame) {
        void* buffer = std::malloc(528'000);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(mallinfo2().hblks, mappedBefore);
        std::free(buffer);
    }
}
#endif

}  // namespace
}  // namespace quarnix
