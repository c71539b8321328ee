// The text buffer of a read. This program replaces the global allocation
// functions, so that a test can make large allocations fail.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "bin_fmtr_table.h"
#include "lumenToolsError.h"

namespace {

// While set, allocations of at least this many bytes fail and their sizes
// are recorded.
std::size_t failFrom = 0;
std::vector<std::size_t>* failedSizes = nullptr;

void* Allocate(std::size_t size)
{
    if (failFrom != 0 && size >= failFrom) {
        const std::size_t limit = failFrom;
        failFrom = 0;  // recording may allocate
        failedSizes->push_back(size);
        failFrom = limit;
        return nullptr;
    }
    return std::malloc(size == 0 ? 1 : size);
}

// Out of line, so that the compiler does not pair the free with the
// operator new it knows.
__attribute__((noinline)) void Release(void* memory)
{
    std::free(memory);
}

}  // namespace

void* operator new(std::size_t size)
{
    if (void* memory = Allocate(size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}

void operator delete(void* memory) noexcept
{
    Release(memory);
}

void operator delete[](void* memory) noexcept
{
    Release(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    Release(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    Release(memory);
}

namespace {

using namespace Qx::Kel::Trace;

class TextBuffer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The table keeps the record, so it lives as long as the table.
        cpu_.addressSize = 4;
        cpu_.dataBusSize = 4;
        table_.Initialize(&cpu_, &configuration_, nullptr, nullptr, nullptr);
    }

    void TearDown() override
    {
        failFrom = 0;
        failedSizes = nullptr;
    }

    CpuInfo cpu_;
    DecoderConfiguration configuration_;
    BinFmtrTable table_;
    std::uint8_t row_[64] = {};
    std::uint8_t valid_[8] = {};
    TracePosition position_;
};

TEST_F(TextBuffer, ReservationHalvesNineTimesThenRaisesError5)
{
    std::vector<std::size_t> sizes;
    sizes.reserve(16);
    std::string text;
    failedSizes = &sizes;
    // Small allocations, the error's own among them, still succeed.
    failFrom = 0x40000;
    try {
        table_.BeginRead(1, row_, &position_, valid_, &text);
        failFrom = 0;
        FAIL() << "no error";
    } catch (Qx::Kel::Lumen::lumenToolsError& error) {
        failFrom = 0;
        EXPECT_STREQ(error.GetErrorText(), "Trace Decoder: Memory allocation error");
    }
    std::vector<std::size_t> halved;
    for (std::size_t bytes = 0x4000000; halved.size() < 9; bytes /= 2) {
        halved.push_back(bytes + 1);  // a string's room and its terminator
    }
    EXPECT_EQ(sizes, halved);
}

TEST_F(TextBuffer, ReservationSettlesForWhatCanBeHad)
{
    std::vector<std::size_t> sizes;
    sizes.reserve(16);
    std::string text;
    failedSizes = &sizes;
    failFrom = 0x1000002;
    table_.BeginRead(1, row_, &position_, valid_, &text);
    failFrom = 0;
    EXPECT_EQ(sizes.size(), 2u);
    EXPECT_EQ(text.capacity(), 0x1000000u);
}

TEST_F(TextBuffer, BufferThatIsLargeEnoughIsNotReallocated)
{
    std::string text;
    text.reserve(0x8000000);
    text = "last read's texts";
    const char* storage = text.data();
    table_.BeginRead(1, row_, &position_, valid_, &text);
    EXPECT_EQ(text.data(), storage);
    EXPECT_EQ(text.capacity(), 0x8000000u);
    EXPECT_TRUE(text.empty());
}

}  // namespace
