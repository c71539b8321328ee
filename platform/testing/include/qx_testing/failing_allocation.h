// Memory that runs out when a test says so. Included in exactly one source
// file of a test program of its own, it replaces the program's operator new
// and delete with their array and nothrow forms (null where the plain one
// throws), which the libraries the program loads call too:
//
//     QxTesting::FailingAllocations::made = 0;
//     QxTesting::FailingAllocations::failing = 3;  // the third from now throws std::bad_alloc
//     ...
//     QxTesting::FailingAllocations::failing = 0;  // none
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace QxTesting {

struct FailingAllocations {
    // Allocations made since a test last cleared the count.
    static inline std::atomic<long> made{0};
    // Blocks allocated and not yet freed.
    static inline std::atomic<long> live{0};
    // The allocation, as counted in made, that throws std::bad_alloc; 0:
    // none.
    static inline std::atomic<long> failing{0};

    // Out of line, so that the compiler does not pair the free with the
    // operator new it knows.
    [[gnu::noinline]] static void Release(void* block) noexcept
    {
        --live;
        std::free(block);
    }
};

}  // namespace QxTesting

void* operator new(std::size_t size)
{
    using QxTesting::FailingAllocations;
    const long failing = FailingAllocations::failing.load();
    if (++FailingAllocations::made == failing && failing != 0) {
        throw std::bad_alloc();
    }
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    ++FailingAllocations::live;
    return block;
}

// The other forms go through the plain operator new above and operator
// delete below: a sanitizer's runtime brings forms of its own that would
// neither count nor fail, and whose blocks the replaced delete would hand to
// free.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return operator new(size, std::nothrow);
}

void operator delete(void* block) noexcept
{
    if (block != nullptr) {
        QxTesting::FailingAllocations::Release(block);
    }
}

void operator delete(void* block, std::size_t) noexcept
{
    operator delete(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    operator delete(block);
}

void operator delete[](void* block) noexcept
{
    operator delete(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    operator delete(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    operator delete(block);
}
