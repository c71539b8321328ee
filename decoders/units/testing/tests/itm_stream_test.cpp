// The ITM stream's writer and splitter: the bytes of each packet kind, and
// the source packets split back out of them with the others skipped.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "decode_unit_testing/itm_stream.h"
#include "decode_unit_testing/itm_units.h"
#include "decode_unit_testing/message_record.h"

namespace {

using DecodeUnitTesting::ItmSourcePacket;
using DecodeUnitTesting::ItmStreamWriter;
using DecodeUnitTesting::SplitItmStream;
using Bytes = std::vector<std::uint8_t>;

// The port comes first here as in the writer's calls, while the packet's own fields run hardware
// flag, header, address, payload.
ItmSourcePacket Software(std::uint8_t port, std::uint8_t header, std::uint32_t payload)
{
    return {false, header, port, payload};
}

ItmSourcePacket Hardware(std::uint8_t discriminator, std::uint8_t header, std::uint32_t payload)
{
    return {true, header, discriminator, payload};
}

TEST(ItmStream, PacketsBecomeBytesAndSplitBackIntoTheSourcePackets)
{
    // Each case gives the writer calls, the exact bytes they must produce and the source packets
    // among them. Headers follow from address << 3, plus 4 for hardware, plus the size code:
    // discriminator 11 with 2 bytes is 0x58 | 4 | 2 = 0x5E, and port 31 with 4 bytes is 0xF8 | 3 =
    // 0xFB.
    const struct {
        const char* what;
        std::function<void(ItmStreamWriter&)> write;
        Bytes bytes;
        std::vector<ItmSourcePacket> packets;
    } cases[] = {
        {"synchronisation", [](ItmStreamWriter& w) { w.Sync(); }, {0, 0, 0, 0, 0, 0x80}, {}},
        {"overflow", [](ItmStreamWriter& w) { w.Overflow(); }, {0x70}, {}},
        {"a short local timestamp", [](ItmStreamWriter& w) { w.LocalTimestamp(3); }, {0x30}, {}},
        {"a long one with TC", [](ItmStreamWriter& w) { w.LocalTimestamp(300, 2); }, {0xE0, 0xAC, 0x02}, {}},
        {"one of 28 bits", [](ItmStreamWriter& w) { w.LocalTimestamp(0x0FFFFFFF); }, {0xC0, 0xFF, 0xFF, 0xFF, 0x7F},
         {}},
        {"a byte to port 0", [](ItmStreamWriter& w) { w.Software(0, 'H', 1); }, {0x01, 'H'},
         {Software(0, 0x01, 'H')}},
        {"a half word to port 9", [](ItmStreamWriter& w) { w.Software(9, 0x1234, 2); }, {0x4A, 0x34, 0x12},
         {Software(9, 0x4A, 0x1234)}},
        {"a word to port 31", [](ItmStreamWriter& w) { w.Software(31, 0x12345678, 4); },
         {0xFB, 0x78, 0x56, 0x34, 0x12}, {Software(31, 0xFB, 0x12345678)}},
        {"a payload cut to its size", [](ItmStreamWriter& w) { w.Software(1, 0x1234, 1); }, {0x09, 0x34},
         {Software(1, 0x09, 0x34)}},
        {"a counter overflow", [](ItmStreamWriter& w) { w.Hardware(0, 0x02, 1); }, {0x05, 0x02},
         {Hardware(0, 0x05, 0x02)}},
        {"an address offset of comparator 1", [](ItmStreamWriter& w) { w.Hardware(11, 0xBEEF, 2); },
         {0x5E, 0xEF, 0xBE}, {Hardware(11, 0x5E, 0xBEEF)}},
        {"a PC sample", [](ItmStreamWriter& w) { w.Hardware(2, 0x08001234, 4); }, {0x17, 0x34, 0x12, 0x00, 0x08},
         {Hardware(2, 0x17, 0x08001234)}},
        {"everything in turn, the others skipped",
         [](ItmStreamWriter& w) {
             // The timestamp of 100 is above 6 and so takes the long form C0 64. The second
             // synchronisation checks that the splitter finds its place again in mid-stream.
             w.Sync().Software(0, 'A', 1).Overflow().LocalTimestamp(100).Hardware(0, 1, 1).Sync().Software(5, 7, 4);
         },
         {0, 0, 0, 0, 0, 0x80, 0x01, 'A', 0x70, 0xC0, 0x64, 0x05, 0x01, 0, 0, 0, 0, 0, 0x80, 0x2B, 7, 0, 0, 0},
         {Software(0, 0x01, 'A'), Hardware(0, 0x05, 1), Software(5, 0x2B, 7)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh writer for each case, since bytes and packets pile up in it.
        ItmStreamWriter writer;
        c.write(writer);
        EXPECT_EQ(writer.Bytes(), c.bytes);
        // The writer's own list and the split are held to the same expectation, so a mistake
        // shared by both still shows.
        EXPECT_EQ(writer.SourcePackets(), c.packets);
        const auto split = SplitItmStream(writer.Bytes());
        EXPECT_EQ(split.packets, c.packets);
        // Bytes from the writer end on a packet boundary, so nothing may count as cut.
        EXPECT_EQ(split.cut, 0u);
    }
}

// These bytes are written by hand, because the writer cannot produce cut packets, padding, global
// timestamps, extensions or reserved headers.
TEST(ItmStream, TheSplitSkipsWhatIsNoSourcePacketAndEndsAtTheEnd)
{
    // In the cut source packet, header 0x03 asks for 4 payload bytes and only 2 follow. In the cut
    // timestamp, 0x81 still announces another byte. Zeros followed by 0x01 instead of 0x80 stop
    // the split, so 'y' is not reported. The reserved 0x04 is skipped as a single byte, which lets
    // the packet right after it be read.
    const struct {
        const char* what;
        Bytes bytes;
        std::vector<ItmSourcePacket> packets;
        // 1 when the bytes end inside a packet, otherwise 0; the packets before the cut are still
        // returned.
        std::size_t cut;
    } cases[] = {
        {"trailing zero bytes, the padding of the last sample", {0x01, 'x', 0, 0, 0}, {Software(0, 0x01, 'x')}, 0},
        {"zero bytes before another byte end it too", {0x01, 'x', 0, 0, 0x01, 'y'}, {Software(0, 0x01, 'x')}, 0},
        {"a source packet cut at the end", {0x01, 'x', 0x03, 1, 2}, {Software(0, 0x01, 'x')}, 1},
        {"a timestamp cut in its continuation", {0x01, 'x', 0xC0, 0x81}, {Software(0, 0x01, 'x')}, 1},
        {"global timestamps and an extension", {0x94, 0x81, 0x01, 0xB4, 0x02, 0x08, 0x8C, 0x01, 0x01, 'z'},
         {Software(0, 0x01, 'z')}, 0},
        {"a reserved header", {0x04, 0x01, 'q'}, {Software(0, 0x01, 'q')}, 0},
        {"nothing", {}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto split = SplitItmStream(c.bytes);
        EXPECT_EQ(split.packets, c.packets);
        EXPECT_EQ(split.cut, c.cut);
    }
}

TEST(ItmStream, SourcePacketsBecomeTheRecordsOfTheirUnits)
{
    // A software packet keeps port 5 in its record and goes under master 2.
    EXPECT_EQ(DecodeUnitTesting::ItmUnitRecord(Software(5, 0x2B, 7)),
              DecodeUnitTesting::ItmPacketRecord(5, 0x2B, 7, 2));
    // Discriminator 11 does not appear as the port, which is 0 under master 1; the unit can get it
    // from the header, as 0x5E >> 3 = 11.
    EXPECT_EQ(DecodeUnitTesting::ItmUnitRecord(Hardware(11, 0x5E, 0xBEEF)),
              DecodeUnitTesting::ItmPacketRecord(0, 0x5E, 0xBEEF, 1));
}

}  // namespace
