/*
 * Decodes whole execute packets from arrays of words and checks the packet's totals as well as its
 * slots. A packet runs until a word with bit 0 clear, at most sixteen words, and
 * DecodeExecutePacket throws std::runtime_error when a word is invalid or the end does not come in
 * time. Within a packet, extension words change how later words decode, and the tests reuse one
 * table for several packets to show that nothing carries over to the next. Where the rows needed
 * may be absent, a test first inserts them into the table.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "opcode_table.h"

namespace {

using q8x::ExecutePacket;
using q8x::InstructionEffect;
using q8x::OpcodeTable;

// Words of the rows present, and of extension words.
constexpr uint32_t kReturn = 0x00000C1E;             // RET__BRO, ends its packet
constexpr uint32_t kConstantExtension = 0x0000001F;  // bit 0 set: the packet goes on
constexpr uint32_t kConditionExtension1 = 0x0000005D;

// Sixteen words, the given ones first, the rest 0.
std::vector<uint32_t> Words(std::initializer_list<uint32_t> given)
{
    // Padding to sixteen words keeps the array as long as the longest packet. The padding words
    // have bit 0 clear and match no row, so a decoder that ran on past the given words would
    // throw.
    std::vector<uint32_t> words(given);
    words.resize(q8x::kMaxPacketWords, 0);
    return words;
}

bool IsCleared(const InstructionEffect& slot)
{
    return slot.kind == 0 && slot.address == 0 && slot.imageAddress == 0 && slot.size == 0 &&
           slot.word == 0 && slot.condition == 0 && slot.cycles == 0 && slot.target == 0 &&
           slot.unitNumber == 0;
}

// Returns the message of the std::runtime_error, or an empty string when decoding succeeds. Other
// exceptions pass through and fail the test. The packet is the caller's, so what was written
// before the throw can still be examined.
std::string DecodeError(OpcodeTable& table, const uint32_t* words, ExecutePacket& packet)
{
    try {
        table.DecodeExecutePacket(0x2000, 0x100, words, packet);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

TEST(DecodeExecutePacket, OneWordPacket)
{
    OpcodeTable table;
    ExecutePacket packet;
    // The second word would decode as well, so a count of 1 shows that the clear bit 0 of the
    // first ended the packet.
    const std::vector<uint32_t> words = Words({kReturn, kReturn});
    table.DecodeExecutePacket(0x2000, 0x100, words.data(), packet);
    EXPECT_EQ(packet.startAddress, 0x2000u);
    EXPECT_EQ(packet.endAddress, 0x2004u);
    EXPECT_EQ(packet.wordCount, 1u);
    EXPECT_EQ(packet.maxCycles, 1u);
    EXPECT_EQ(packet.conditionMask, 0u);
    EXPECT_EQ(packet.slots[0].kind, 2);
    EXPECT_EQ(packet.slots[0].address, 0x2000u);
    EXPECT_EQ(packet.slots[0].imageAddress, 0x100u);
    EXPECT_EQ(packet.slots[0].size, 4u);
    EXPECT_EQ(packet.slots[0].word, kReturn);
    for (int i = 1; i < q8x::kMaxPacketWords; ++i) {
        EXPECT_TRUE(IsCleared(packet.slots[i])) << "slot " << i;
    }
}

// The longest packet allowed: it ends at 0x2000 + 16 * 4 = 0x2040.
TEST(DecodeExecutePacket, SixteenWordsEndingWithBit0Clear)
{
    OpcodeTable table;
    std::vector<uint32_t> words(q8x::kMaxPacketWords, kConstantExtension);
    words.back() = kReturn;
    ExecutePacket packet;
    table.DecodeExecutePacket(0x2000, 0x100, words.data(), packet);
    EXPECT_EQ(packet.wordCount, 16u);
    EXPECT_EQ(packet.endAddress, 0x2040u);
    for (uint32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(packet.slots[i].address, 0x2000u + 4 * i);
        EXPECT_EQ(packet.slots[i].imageAddress, 0x100u + 4 * i);
    }
    EXPECT_EQ(packet.slots[15].kind, 2);
}

// The words end a heap block: reading a seventeenth would be caught.
TEST(DecodeExecutePacket, SixteenWordsAllWithBit0SetAreTooMany)
{
    OpcodeTable table;
    const auto words = std::make_unique<uint32_t[]>(q8x::kMaxPacketWords);
    for (int i = 0; i < q8x::kMaxPacketWords; ++i) {
        words[i] = kConstantExtension;
    }
    ExecutePacket packet;
    EXPECT_EQ(DecodeError(table, words.get(), packet), "Too many instrucitons in execute packet");
    // The sixteenth word is stored before the limit is found to be exceeded, at 0x2000 + 15 * 4 =
    // 0x203C, while the word count is still 0.
    EXPECT_EQ(packet.slots[15].word, kConstantExtension);
    EXPECT_EQ(packet.slots[15].address, 0x203Cu);
    EXPECT_EQ(packet.wordCount, 0u);
}

TEST(DecodeExecutePacket, AnInvalidWordLeavesTheSlotsBeforeIt)
{
    OpcodeTable table;
    const std::vector<uint32_t> words = Words({kConstantExtension, 0x00000018, kReturn});
    ExecutePacket packet;
    EXPECT_EQ(DecodeError(table, words.data(), packet), "Invalid instruction encoding");
    EXPECT_EQ(packet.slots[0].word, kConstantExtension);
    EXPECT_EQ(packet.slots[0].address, 0x2000u);
    // The size and the raw word are stored before the word is decoded, so the slot of the failing
    // word shows which word it was, although its kind stays 0.
    EXPECT_EQ(packet.slots[1].size, 4u);
    EXPECT_EQ(packet.slots[1].word, 0x18u);
    EXPECT_EQ(packet.slots[1].kind, 0);
    for (int i = 2; i < q8x::kMaxPacketWords; ++i) {
        EXPECT_TRUE(IsCleared(packet.slots[i])) << "slot " << i;
    }
}

TEST(DecodeExecutePacket, ConditionMaskByConditionCode)
{
    // The branch field (bits 16-19) of a condition-extension word, then RET.
    struct Case {
        uint32_t field;
        int32_t condition;
        uint32_t mask;
    };
    // Codes 1 to 12 set bit (code - 1) / 2 of the mask, so two neighbouring codes share a bit:
    // field 6 gives code 5 and field 7 code 6, both 0x04. Codes 0 and 13 set none.
    const Case cases[] = {
        {0, 0, 0},       {2, 1, 0x01},  {3, 2, 0x01},  {4, 3, 0x02},  {5, 4, 0x02},
        {6, 5, 0x04},    {7, 6, 0x04},  {8, 7, 0x08},  {9, 8, 0x08},  {10, 9, 0x10},
        {11, 10, 0x10},  {12, 11, 0x20}, {13, 12, 0x20}, {1, 13, 0},   {14, 13, 0},
        {15, 13, 0},
    };
    OpcodeTable table;
    for (const Case& c : cases) {
        const std::vector<uint32_t> words = Words({kConditionExtension1 | (c.field << 16), kReturn});
        ExecutePacket packet;
        table.DecodeExecutePacket(0x2000, 0x100, words.data(), packet);
        EXPECT_EQ(packet.slots[1].condition, c.condition) << "field " << c.field;
        EXPECT_EQ(packet.conditionMask, c.mask) << "field " << c.field;
    }
}

TEST(DecodeExecutePacket, MaxCyclesIsTheUnsignedMaximum)
{
    OpcodeTable table;
    // Decoding a packet needs a row for every word that is not an extension word. Here the rows
    // only have to be found; the cycles come from the words themselves.
    table.InsertDescriptor(q8x::SpacePosition("UNL"), 0).variantName = "NOP_K_UNL";
    table.InsertDescriptor(q8x::SpacePosition("UNL"), 1).variantName = "IDLE__UNL";
    // Bits 20-25 hold 5, and a NOP lasts one cycle more than its field.
    const uint32_t nopOf6 = 0x0050084F;  // bit 0 set
    const uint32_t idle = 0x0000484E;
    struct Case {
        const char* what;
        std::vector<uint32_t> words;
        uint32_t maxCycles;
    };
    // Read as a signed number, IDLE's 0xFFFFFFFF would be -1 and lose to the NOP's 6. The last
    // case shows that an extension word adds no cycles of its own.
    const Case cases[] = {
        {"NOP of 6, then a branch", Words({nopOf6, kReturn}), 6},
        {"NOP of 6, then IDLE", Words({nopOf6, idle}), 0xFFFFFFFFu},
        {"extension word only before", Words({kConstantExtension, kReturn}), 1},
    };
    for (const Case& c : cases) {
        ExecutePacket packet;
        table.DecodeExecutePacket(0x2000, 0x100, c.words.data(), packet);
        EXPECT_EQ(packet.maxCycles, c.maxCycles) << c.what;
    }
}

TEST(DecodeExecutePacket, ExtensionWordsActOnLaterWordsOfTheirPacketOnly)
{
    OpcodeTable table;
    // 0x22E shifted right by 5 is 17, the key under which both C-unit words below are found.
    table.InsertDescriptor(q8x::SpacePosition("C2S"), 17).variantName = "TEST_C2S";
    const uint32_t cWordParallel = 0x0000022F;
    const uint32_t cWordLast = 0x0000022E;
    const uint32_t cCondition5 = kConditionExtension1 | (6u << 20);  // C field 6: code 5

    ExecutePacket packet;
    // The extension word stands between two words that differ only in bit 0, so any difference in
    // condition comes from the order alone.
    std::vector<uint32_t> words = Words({cWordParallel, cCondition5, cWordLast});
    table.DecodeExecutePacket(0x2000, 0x100, words.data(), packet);
    EXPECT_EQ(packet.slots[0].condition, 0) << "before the extension word";
    EXPECT_EQ(packet.slots[2].condition, 5) << "after it";
    EXPECT_EQ(packet.conditionMask, 0x04u);

    words = Words({cWordLast});
    // The same packet object is passed again, so this also checks that slots 1 and 2 of the longer
    // packet before it do not linger.
    table.DecodeExecutePacket(0x3000, 0x200, words.data(), packet);
    EXPECT_EQ(packet.slots[0].condition, 0) << "next packet";
    EXPECT_EQ(packet.conditionMask, 0u);
    EXPECT_EQ(packet.startAddress, 0x3000u);
    EXPECT_TRUE(IsCleared(packet.slots[2]));

    // The upper displacement of a relative branch comes from its own packet only.
    const uint32_t negativeUpper = 0xFFFFFFF7;   // constant extension, bits 5-31 all set
    const uint32_t farBranch = 0x0800005E;       // BE_K_BRK: bit 27 set, bits 8-26 0
    words = Words({negativeUpper, farBranch});
    table.DecodeExecutePacket(0x400000, 0, words.data(), packet);
    // The branch is the second word, at 0x400004, but its target counts from the block start
    // 0x400000. The upper part is -1, which is 1 << 21 = 0x200000 bytes back.
    EXPECT_EQ(packet.slots[1].target, 0x400000u - 0x200000u);
    words = Words({farBranch});
    table.DecodeExecutePacket(0x400000, 0, words.data(), packet);
    // Without the extension word the upper part is 0, and the branch leads to the block start
    // itself. Any other target would mean that the previous packet's constant was still in force.
    EXPECT_EQ(packet.slots[0].target, 0x400000u);
}

}  // namespace
