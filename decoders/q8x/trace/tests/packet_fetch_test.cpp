/*
 * Checks how an execute packet is fetched and turned into per-word records, and how a failed fetch
 * is reported. A fetch returns a status number, which is mapped both to a decode error and to a
 * readable line; zero means success. A filled packet becomes one record per instruction word, in
 * which flag bits tell the reader which optional fields hold a value.
 */
#include <gtest/gtest.h>

#include "packet_fetch.h"

namespace {

using q8x::decode_error_t;

TEST(PacketFetch, EachFetchStatusRaisesItsDecodeError)
{
    // Besides the known codes, the rows take the neighbours on both sides, 1 and 133, and a
    // negative value. These must fall back to BadInternalEvent and not pass as success.
    const struct {
        int32_t status;
        decode_error_t error;
    } cases[] = {
        {0, decode_error_t::None},
        {128, decode_error_t::ProgramAddressNotInImage},
        {129, decode_error_t::ProgramAddressNotInImage},
        {130, decode_error_t::BadProgramData},
        {131, decode_error_t::BadProgramData},
        {132, decode_error_t::UnknownProgramContext},
        {1, decode_error_t::BadInternalEvent},
        {133, decode_error_t::BadInternalEvent},
        {-1, decode_error_t::BadInternalEvent},
    };
    for (const auto& c : cases)
        EXPECT_EQ(q8x::FetchStatusError(c.status), c.error) << c.status;
}

TEST(PacketFetch, FailureLineNamesTheAddressAndTheCause)
{
    EXPECT_EQ(q8x::FetchFailureLine(0x8000ab0, 129), "@0x8000ab0: invalid image - PC not found in image");
    EXPECT_EQ(q8x::FetchFailureLine(0x10, 130), "@0x10: invalid image - Pc does not map to a recognized opcode");
}

TEST(PacketFetch, ImageFetchWithoutReaderReportsNotInImage)
{
    // With no reader the fetch must fail with a status, here 129, the same one that reports a PC
    // not found in the image.
    q8x::ImagePacketFetch_t fetch(nullptr);
    q8x::ExecutePacket packet;
    EXPECT_EQ(fetch.Fetch(0x1000, 0, 0, &packet), 129);
}

TEST(PacketFetch, RecordsTakeEachWordOfThePacket)
{
    q8x::ExecutePacket packet;
    packet.startAddress = 0x100;
    // The end is exclusive: nine words of four bytes from 0x100 end at 0x124.
    packet.endAddress = 0x100 + 4 * 9;
    packet.maxCycles = 0xFFFFFFFF;  // IDLE's count is kept as is
    packet.conditionMask = 0x5;
    packet.wordCount = 9;
    // Each row pairs a slot's kind and unit with the element and access type its record must show.
    // Just the plain store and load rows expect an access type; the load-store row expects none.
    const struct {
        int32_t kind;
        int32_t unit;
        uint8_t element;
        uint8_t accessType;  // 0: none
    } words[] = {
        {1, 0, q8x::kElementSequential, 0},  {2, 0, q8x::kElementIndirectBranch, 0},
        {3, 0, q8x::kElementRelativeBranch, 0}, {4, 2, q8x::kElementStore, 2},
        {5, 1, q8x::kElementLoad, 1},        {6, 3, q8x::kElementLoadStore, 0},
        {7, 1, q8x::kElementEngineOpen, 0},  {8, 2, q8x::kElementEngineRestore, 0},
        {0, 1, q8x::kElementSequential, 0},
    };
    for (uint32_t i = 0; i < packet.wordCount; ++i) {
        auto& slot = packet.slots[i];
        slot.kind = words[i].kind;
        slot.unitNumber = words[i].unit;
        slot.address = 0x100 + 4 * i;
        slot.imageAddress = 0x9100 + 4 * i;
        slot.size = 4;
        slot.word = 0xA0000000u + i;
        // Only the relative branch, at index 2, has a target.
        slot.target = words[i].kind == 3 ? 0x40 : 0;
    }

    q8x::PacketRecords records;
    // Index 12 lies beyond the nine words, so a stale flag there shows whether the fill clears
    // unused records as well.
    records[12].flags = q8x::kCycleReadData;  // cleared with the rest
    ASSERT_EQ(q8x::FillPacketRecords(packet, &records), 9u);
    EXPECT_EQ(records[12].flags, 0u);
    EXPECT_EQ(records[0].cycleCount, 0xFFFFFFFFu);
    EXPECT_TRUE(records[0].flags & q8x::kCycleCycleCount);
    EXPECT_EQ(records[0].predicateMask, 0x5u);
    // The cycle count belongs to the packet, so the first record carries it and the second must
    // not.
    EXPECT_FALSE(records[1].flags & q8x::kCycleCycleCount);
    for (uint32_t i = 0; i < packet.wordCount; ++i) {
        const auto& r = records[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(r.programAddress, 0x100 + 4 * i);
        EXPECT_EQ(r.loadAddress, 0x9100 + 4 * i);
        EXPECT_EQ(r.programData, 0xA0000000u + i);
        EXPECT_EQ(r.programDataLength, 4);
        EXPECT_EQ(r.elementKind, words[i].element);
        // A sequential element leaves its flag unset, so readers must take an unset flag as
        // sequential.
        EXPECT_EQ((r.flags & q8x::kCycleElementKind) != 0, words[i].element != q8x::kElementSequential);
        EXPECT_EQ(r.accessType, words[i].accessType);
        EXPECT_EQ((r.flags & q8x::kCycleAccessType) != 0, words[i].accessType != 0);
        EXPECT_EQ((r.flags & q8x::kCycleBranchTarget) != 0, words[i].kind == 3);
    }
    EXPECT_EQ(records[2].branchTarget, 0x40u);
}

}  // namespace
