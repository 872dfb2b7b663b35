#pragma once

namespace quarnix {

// Keeps the buffers Qt's painter takes for every frame (half a megabyte for a plot changed in many
// places) on the heap. By default the allocator maps a fresh block for each one and unmaps it again,
// a pair of system calls and page faults per frame. Call once, early in main.
void KeepFrameBuffersOnTheHeap();

}  // namespace quarnix
