#pragma once
// The counter of heap allocations that CountingAllocator.h feeds. Include this one where a test reads
// or switches the count; CountingAllocator.h itself goes into exactly one source file of the executable.
#include <atomic>
#include <cstdint>

namespace testing_support {
inline std::atomic<bool> countAllocations{false};
inline std::atomic<uint64_t> allocations{0};
}  // namespace testing_support
