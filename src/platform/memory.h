#pragma once
// The allocator's free memory, given back to the system.

namespace ludora::platform {

// Returns to the system what the allocator holds free in every thread's arena. A download's
// chunk buffers are freed in the arena of whichever thread ran it, and would stay resident there
// until that thread happens to allocate as much again.
void release_free_memory();

}  // namespace ludora::platform
