// TetherLib.so loaded by name on board A's simulated part, over each link:
// block writes and reads with their head and tail bytes, the address set
// again at each 4 KiB page, no word read past a block, a large read in
// pieces, bus errors, the checked modes' single USB write for a block's
// words, and a refused result in the middle of a queued read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "on_the_part.h"

namespace {

using TetherLibTesting::ByteCount;
using TetherLibTesting::CountStarting;
using TetherLibTesting::Lines;
using TetherLibTesting::Pattern;

constexpr uint32_t kSram = 0x20000000;
constexpr uint32_t kSramBytes = 0x10000;

// The log lines of word accesses of that kind ('R', 'W') from the address
// on, each word once, in order.
Lines WordsInOrder(char kind, uint32_t address, uint32_t words, const std::vector<uint8_t>& bytes)
{
    Lines lines;
    for (uint32_t index = 0; index < words; ++index) {
        const uint8_t* word = bytes.data() + 4 * index;
        char line[32];
        std::snprintf(line, sizeof line, "%c4 %08x %02x%02x%02x%02x", kind, address + 4 * index, word[3], word[2],
                      word[1], word[0]);
        lines.push_back(line);
    }
    return lines;
}

class Blocks : public TetherLibTesting::OnEveryLink {
protected:
    std::vector<uint8_t> Peek(uint32_t address, uint32_t count) const
    {
        std::vector<uint8_t> bytes(count);
        EXPECT_EQ(0, SimTarget_Peek(target_, address, bytes.data(), count));
        return bytes;
    }

    void Poke(uint32_t address, const std::vector<uint8_t>& bytes) const
    {
        ASSERT_EQ(0, SimTarget_Poke(target_, address, bytes.data(), static_cast<uint32_t>(bytes.size())));
    }
};

TEST_P(Blocks, MovesTheHeadAndTheTailSinglyAndTheWordsBetween)
{
    struct Row {
        uint32_t address;
        Lines writes;
        Lines reads;
    };
    // 7 bytes 01 to 07 (20 for the last row) at each address.
    const std::vector<Row> rows = {
        {kSram + 0x101,
         {"W1 20000101 00000001", "W1 20000102 00000002", "W1 20000103 00000003", "W4 20000104 07060504"},
         {"R1 20000101 00000001", "R1 20000102 00000002", "R1 20000103 00000003", "R4 20000104 07060504"}},
        {kSram + 0x200,
         {"W4 20000200 04030201", "W2 20000204 00000605", "W1 20000206 00000007"},
         {"R4 20000200 04030201", "R1 20000204 00000005", "R1 20000205 00000006", "R1 20000206 00000007"}},
        {kSram + 0x303,
         {"W1 20000303 00000001", "W4 20000304 05040302", "W4 20000308 09080706", "W4 2000030c 0d0c0b0a",
          "W4 20000310 11100f0e", "W2 20000314 00001312", "W1 20000316 00000014"},
         {"R1 20000303 00000001", "R4 20000304 05040302", "R4 20000308 09080706", "R4 2000030c 0d0c0b0a",
          "R4 20000310 11100f0e", "R1 20000314 00000012", "R1 20000315 00000013", "R1 20000316 00000014"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.writes.front());
        std::vector<uint8_t> bytes(row.address == kSram + 0x303 ? 20 : 7);
        for (std::size_t index = 0; index < bytes.size(); ++index) {
            bytes[index] = static_cast<uint8_t>(index + 1);
        }
        const auto count = static_cast<int32_t>(bytes.size());
        EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugWriteBlock(row.address, bytes.data(), count));
        EXPECT_EQ(row.writes, TargetLog());
        std::vector<uint8_t> back(bytes.size());
        EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugReadBlock(row.address, back.data(), count));
        EXPECT_EQ(bytes, back);
        EXPECT_EQ(row.reads, TargetLog());
    }
}

TEST_P(Blocks, RefusesMoreThan4096BytesWithoutAnAccess)
{
    std::vector<uint8_t> bytes(4097);
    EXPECT_EQ(TETHER_STATUS_BAD_ARGUMENT, tether_.DebugWriteBlock(kSram, bytes.data(), 4097));
    EXPECT_EQ(TETHER_STATUS_BAD_ARGUMENT, tether_.DebugReadBlock(kSram, bytes.data(), 4097));
    EXPECT_EQ(TETHER_STATUS_BAD_ARGUMENT, tether_.DebugWriteBlock(kSram, nullptr, 4));
    EXPECT_EQ(TETHER_STATUS_BAD_ARGUMENT, tether_.DebugReadBlock(kSram, bytes.data(), -1));
    EXPECT_EQ(TETHER_STATUS_BAD_ARGUMENT, tether_.DebugReadLargeBlock(kSram, nullptr, 8192));
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugWriteBlock(kSram, nullptr, 0));
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugReadLargeBlock(kSram, nullptr, 0));
    EXPECT_TRUE(TargetLog().empty());
    EXPECT_TRUE(attached_.chip.CallLog().empty());

    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugClose());
    EXPECT_EQ(TETHER_STATUS_NOT_OPEN, tether_.DebugWriteBlock(kSram, bytes.data(), 16));
    EXPECT_EQ(TETHER_STATUS_NOT_OPEN, tether_.DebugReadBlock(kSram, bytes.data(), 16));
    EXPECT_EQ(TETHER_STATUS_NOT_OPEN, tether_.DebugReadLargeBlock(kSram, bytes.data(), 10000));
    EXPECT_EQ(TETHER_STATUS_BAD_ARGUMENT, tether_.DebugReadBlock(kSram, bytes.data(), 4097)) << "the count first";
}

TEST_P(Blocks, SetsTheAddressAgainAtEachPage)
{
    // 512 bytes across 0x20001000: without TAR set again, the second half
    // would wrap to the start of the page below.
    const std::vector<uint8_t> bytes = Pattern(512, 1);
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugWriteBlock(kSram + 0xF00, bytes.data(), 512));
    EXPECT_EQ(WordsInOrder('W', kSram + 0xF00, 128, bytes), TargetLog());
    EXPECT_EQ(bytes, Peek(kSram + 0xF00, 512));
    EXPECT_EQ(std::vector<uint8_t>(0xF00, 0), Peek(kSram, 0xF00)) << "the page below untouched";

    struct Read {
        uint32_t address;
        uint32_t count;
    };
    // Across a page, and up to the end of SRAM, where a word more would be
    // a bus error.
    for (const Read read : {Read{kSram + 0xF00, 512}, Read{kSram + 0x800, 4096}, Read{kSram + kSramBytes - 4096, 4096}}) {
        SCOPED_TRACE(read.address);
        const std::vector<uint8_t> expected = Pattern(read.count, read.address);
        Poke(read.address, expected);
        std::vector<uint8_t> back(read.count);
        EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugReadBlock(read.address, back.data(), static_cast<int32_t>(read.count)));
        EXPECT_EQ(expected, back);
        EXPECT_EQ(WordsInOrder('R', read.address, read.count / 4, expected), TargetLog());
    }
}

TEST_P(Blocks, ReadsALargeBlockInPiecesEachWordOnce)
{
    const std::vector<uint8_t> expected = Pattern(10000, 7);
    Poke(kSram, expected);
    std::vector<uint8_t> back(10000);
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugReadLargeBlock(kSram, back.data(), 10000));
    EXPECT_EQ(expected, back);
    EXPECT_EQ(WordsInOrder('R', kSram, 2500, expected), TargetLog());
}

TEST_P(Blocks, GivesSevenOverABusErrorAndIsCleanAfterIt)
{
    SimTarget_SetBusError(target_, kSram + 0x210, kSram + 0x21F);
    const std::vector<uint8_t> bytes = Pattern(64, 3);
    std::vector<uint8_t> back(64);
    EXPECT_EQ(TETHER_STATUS_ACCESS_FAULT, tether_.DebugWriteBlock(kSram + 0x200, bytes.data(), 64));
    EXPECT_EQ(TETHER_STATUS_ACCESS_FAULT, tether_.DebugReadBlock(kSram + 0x200, back.data(), 64));
    std::vector<uint8_t> large(0x240);
    EXPECT_EQ(TETHER_STATUS_ACCESS_FAULT, tether_.DebugReadLargeBlock(kSram, large.data(), 0x240));
    SimTarget_SetBusError(target_, 1, 0);
    uint32_t value = 0;
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugReadMem(kSram + 0x210, &value, TETHER_ACCESS_WORD));
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugWriteBlock(kSram + 0x200, bytes.data(), 64));
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugReadBlock(kSram + 0x200, back.data(), 64));
    EXPECT_EQ(bytes, back);
}

TEST_P(Blocks, SendsACheckedBlocksWordsInOneUsbWrite)
{
    const std::vector<uint8_t> bytes = Pattern(4096, 5);
    // The longest FT_Write and the reads of a 4 KiB block, 1024 words.
    const auto longest = [this] {
        std::size_t bytesSent = 0;
        for (const std::string& line : attached_.chip.CallLog()) {
            if (line.rfind("FT_Write", 0) == 0) {
                bytesSent = std::max(bytesSent, ByteCount(line));
            }
        }
        return bytesSent;
    };
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugWriteBlock(kSram, bytes.data(), 4096));
    const std::size_t wordWrite = Swd() ? 22 : 15;  // SWD's transfer, the kit's 35-bit scan
    EXPECT_EQ(Checked(), longest() >= 1024 * wordWrite);
    attached_.chip.ClearCallLog();

    std::vector<uint8_t> back(4096);
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugReadBlock(kSram, back.data(), 4096));
    EXPECT_EQ(bytes, back);
    EXPECT_EQ(Checked(), longest() >= 1023 * (Swd() ? 16 : 15));
    // The first word's read, the sequence's 1023 answers (at least 5 bytes
    // each) or one read a word, the last word, the sticky check.
    std::size_t reads = 0;
    unsigned longestRead = 0;
    for (const std::string& line : attached_.chip.CallLog()) {
        unsigned asked = 0;
        if (std::sscanf(line.c_str(), "FT_Read %u", &asked) == 1) {
            ++reads;
            longestRead = std::max(longestRead, asked);
        }
    }
    EXPECT_EQ(Checked() ? 4u : 1026u, reads);
    EXPECT_EQ(Checked(), longestRead >= 1023 * 5);
}

TEST_P(Blocks, ReadsOnFromTheWordARefusedResultLeftOut)
{
    // A result refused in the middle of the words: a FAULT over SWD, a WAIT
    // over JTAG. Checked: the words before it stand, the read goes on from
    // it. Direct: SWD's read fails, JTAG reads again.
    const std::vector<uint8_t> expected = Pattern(4096, 9);
    Poke(kSram, expected);
    SimTarget_InjectAck(target_, Swd() ? SIM_TARGET_ACK_FAULT : SIM_TARGET_ACK_WAIT, 300, 1);
    std::vector<uint8_t> back(4096);
    const bool fails = Swd() && !Checked();
    EXPECT_EQ(fails ? TETHER_STATUS_ACCESS_FAULT : TETHER_STATUS_OK, tether_.DebugReadBlock(kSram, back.data(), 4096));
    if (!fails) {
        EXPECT_EQ(expected, back) << "every byte from its own address";
    }
    std::vector<uint8_t> again(4096);
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugReadBlock(kSram, again.data(), 4096));
    EXPECT_EQ(expected, again);
}

INSTANTIATE_TEST_SUITE_P(EachLinkAndCheckMode, Blocks, TetherLibTesting::kEveryLink,
                         [](const auto& info) { return TetherLibTesting::NameOf(info.param); });

}  // namespace
