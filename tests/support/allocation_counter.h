#pragma once
// Counts the heap allocations made through operator new while a counter is alive, in any
// thread. Replaces the global operator new and delete (the plain, array, sized and nothrow
// forms, so that no allocation and release meet across two allocators), so include it in one
// source file of a program only.

#include <atomic>
#include <cstdlib>
#include <new>

namespace voxmere::support {

inline std::atomic<long> allocationsCounted{0};
inline std::atomic<int> allocationCounters{0};

class AllocationCounter {
public:
    AllocationCounter() : start_(allocationsCounted.load()) { ++allocationCounters; }
    ~AllocationCounter() { --allocationCounters; }
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // The allocations since this counter was made.
    long count() const { return allocationsCounted.load() - start_; }

private:
    long start_;
};

inline void* countedAllocation(std::size_t size) noexcept {
    if (allocationCounters.load(std::memory_order_relaxed) > 0) ++allocationsCounted;
    return std::malloc(size == 0 ? 1 : size);
}

}  // namespace voxmere::support

// GCC, inlining these, takes the free of a block from operator new for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    if (void* p = voxmere::support::countedAllocation(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = voxmere::support::countedAllocation(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return voxmere::support::countedAllocation(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return voxmere::support::countedAllocation(size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

#pragma GCC diagnostic pop
