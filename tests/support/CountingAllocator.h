#pragma once
// Replaces the global allocation functions with counted malloc/free, for the one test executable (or
// benchmark) that checks a path allocates nothing. Include it in exactly one source file of that
// executable (other files read the count through AllocationCounter.h). Counting is on while
// countAllocations is true.
#include <cstdlib>
#include <new>

#include "support/AllocationCounter.h"

void* operator new(std::size_t size) {
    if (testing_support::countAllocations.load(std::memory_order_relaxed)) testing_support::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
// Every other form goes through the same counted malloc and free, so nothing allocated one way is freed
// another (the standard library's nothrow and array forms would otherwise stay the system's).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
