// Memory running out while the table is built: the constructor throws and
// nothing it allocated stays behind. This program replaces operator new.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "opcode_table.h"

namespace {

long liveAllocations = 0;
long allocationsMade = 0;
long failingAllocation = 0;  // the allocation that throws; 0: none

// Out of line, so that the compiler does not pair the free with operator new.
[[gnu::noinline]] void Release(void* block)
{
    --liveAllocations;
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size)
{
    ++allocationsMade;
    if (failingAllocation != 0 && allocationsMade == failingAllocation) {
        throw std::bad_alloc();
    }
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    ++liveAllocations;
    return block;
}

void operator delete(void* block) noexcept
{
    if (block != nullptr) {
        Release(block);
    }
}

void operator delete(void* block, std::size_t) noexcept
{
    operator delete(block);
}

namespace {

// Builds and destroys a table with the `failAt`th allocation failing (none
// for 0); gives the allocations the construction made.
long BuildTable(long failAt)
{
    allocationsMade = 0;
    failingAllocation = failAt;
    try {
        const q8x::OpcodeTable table;
        failingAllocation = 0;
        return allocationsMade;
    } catch (...) {
        failingAllocation = 0;
        throw;
    }
}

TEST(OpcodeTableOutOfMemory, ConstructorThrowsAndReleasesEverything)
{
    const long baseline = liveAllocations;
    const long allocations = BuildTable(0);
    ASSERT_GT(allocations, 2);
    EXPECT_EQ(liveAllocations, baseline);

    for (const long failAt : {1L, allocations / 2, allocations}) {
        SCOPED_TRACE("allocation " + std::to_string(failAt) + " of " + std::to_string(allocations));
        const long beforeBuilding = liveAllocations;  // the trace holds some
        EXPECT_THROW(BuildTable(failAt), std::bad_alloc);
        EXPECT_EQ(liveAllocations, beforeBuilding);
    }
}

TEST(OpcodeTableOutOfMemory, TablesBuiltAndDestroyedLeaveNothing)
{
    const long baseline = liveAllocations;
    for (int i = 0; i < 20; ++i) {
        BuildTable(0);
    }
    EXPECT_EQ(liveAllocations, baseline);
}

}  // namespace
