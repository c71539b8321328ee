// The program memory access over the session's program data sources.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "memory_access_pds.h"
#include "decoder_testing/byte_map_program_source.h"

namespace {

using DecoderTesting::ByteMapProgramSource;

struct ReadResult {
    bool read;
    uint64_t loadAddress;
    uint64_t byteCount;
    std::vector<uint8_t> bytes;
};

ReadResult Read(q8x::MemoryAccess_t& memory, uint64_t address, uint32_t vmid, uint32_t context, uint32_t size)
{
    ReadResult result{false, 0, 0, std::vector<uint8_t>(size)};
    result.read = memory.Read(address, vmid, context, size, &result.loadAddress, &result.byteCount,
                              result.bytes.data());
    return result;
}

TEST(MemoryAccessPds, ReadsFromTheSourcesOfTheAskedAddressSpaceOnly)
{
    ByteMapProgramSource framework;
    framework.Map(0x1000, {1, 2, 3, 4, 5, 6}).SetLoadOffset(0x40000);
    q8x::MemoryAccessPds_t memory;
    ASSERT_TRUE(memory.AddSource(&framework, 0, 0));

    const ReadResult hit = Read(memory, 0x1002, 0, 0, 4);
    EXPECT_TRUE(hit.read);
    EXPECT_EQ(hit.byteCount, 4u);
    EXPECT_EQ(hit.loadAddress, 0x41002u);
    EXPECT_EQ(hit.bytes, (std::vector<uint8_t>{3, 4, 5, 6}));

    // Keys other than (0, 0) find no source and ask none.
    const struct {
        uint32_t vmid;
        uint32_t context;
    } otherSpaces[] = {{1, 0}, {0, 1}, {0xFFFFFFFF, 0}, {0, 0x80000000}};
    for (const auto& space : otherSpaces) {
        SCOPED_TRACE(std::to_string(space.vmid) + ", " + std::to_string(space.context));
        EXPECT_FALSE(Read(memory, 0x1000, space.vmid, space.context, 4).read);
    }
    EXPECT_EQ(framework.Calls().size(), 1u);
}

TEST(MemoryAccessPds, SignedKeysMatchTheSameThirtyTwoBits)
{
    ByteMapProgramSource source;
    source.Map(0x20, {9, 9, 9, 9});
    q8x::MemoryAccessPds_t memory;
    ASSERT_TRUE(memory.AddSource(&source, -1, -2));
    EXPECT_TRUE(Read(memory, 0x20, 0xFFFFFFFF, 0xFFFFFFFE, 4).read);
    EXPECT_FALSE(Read(memory, 0x20, 1, 2, 4).read);
}

TEST(MemoryAccessPds, ASourceThatFailsIsSkippedForTheNextOfTheSameKeys)
{
    ByteMapProgramSource failing;
    failing.Map(0x100, {0xAA, 0xAA}).SetFailing(true);
    ByteMapProgramSource otherSpace;
    otherSpace.Map(0x100, {0xBB, 0xBB});
    ByteMapProgramSource second;
    second.Map(0x100, {0xCC, 0xCC}).SetLoadOffset(8);
    ByteMapProgramSource third;
    third.Map(0x100, {0xDD, 0xDD});
    q8x::MemoryAccessPds_t memory;
    ASSERT_TRUE(memory.AddSource(&failing, 3, 4));
    ASSERT_TRUE(memory.AddSource(&otherSpace, 3, 5));
    ASSERT_TRUE(memory.AddSource(&second, 3, 4));
    ASSERT_TRUE(memory.AddSource(&third, 3, 4));

    const ReadResult result = Read(memory, 0x100, 3, 4, 2);
    EXPECT_TRUE(result.read);
    EXPECT_EQ(result.bytes, (std::vector<uint8_t>{0xCC, 0xCC}));
    EXPECT_EQ(result.loadAddress, 0x108u);
    EXPECT_EQ(failing.Calls().size(), 1u);
    EXPECT_EQ(otherSpace.Calls().size(), 0u);
    EXPECT_EQ(third.Calls().size(), 0u);

    // When every source fails, so does the read, and the count is untouched.
    second.SetFailing(true);
    third.SetFailing(true);
    uint64_t loadAddress = 0;
    uint64_t byteCount = 77;
    uint8_t buffer[2] = {};
    EXPECT_FALSE(memory.Read(0x100, 3, 4, 2, &loadAddress, &byteCount, buffer));
    EXPECT_EQ(byteCount, 77u);
}

TEST(MemoryAccessPds, RefusesANullSourceAndANullBufferAsksNoSource)
{
    ByteMapProgramSource source;
    source.Map(0, {1, 2, 3, 4});
    q8x::MemoryAccessPds_t memory;
    EXPECT_FALSE(memory.AddSource(nullptr, 0, 0));
    ASSERT_TRUE(memory.AddSource(&source, 0, 0));

    uint64_t loadAddress = 0;
    uint64_t byteCount = 0;
    EXPECT_FALSE(memory.Read(0, 0, 0, 4, &loadAddress, &byteCount, nullptr));
    EXPECT_TRUE(source.Calls().empty());
}

TEST(MemoryAccessPds, TheReportedCountArrivesWidened)
{
    // A source that reports the largest 32-bit count.
    class LargeCountSource : public ByteMapProgramSource {
    public:
        bool ReadProgramMemory(uint64_t, uint32_t, uint32_t, uint32_t, uint32_t*, uint64_t*, uint32_t* bytesRead,
                               uint8_t*) override
        {
            *bytesRead = 0xFFFFFFFF;
            return true;
        }
    } source;
    q8x::MemoryAccessPds_t memory;
    ASSERT_TRUE(memory.AddSource(&source, 0, 0));
    uint64_t loadAddress = 0;
    uint64_t byteCount = 0xAAAAAAAAAAAAAAAA;
    uint8_t buffer[4] = {};
    EXPECT_TRUE(memory.Read(0, 0, 0, 4, &loadAddress, &byteCount, buffer));
    EXPECT_EQ(byteCount, 0xFFFFFFFFu);
}

}  // namespace
