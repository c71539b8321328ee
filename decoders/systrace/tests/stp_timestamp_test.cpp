// Timestamp rebuilding of the STP version 2 packet decoder in its three
// formats, and the Gray and parity helpers.
#include <gtest/gtest.h>

#include <vector>

#include "stp_packet_decoder.h"

using namespace Qx::Kel::Trace;

namespace {

// Splits a value into count nibbles, the most significant first: Field(2, 0xAB) holds 0xA, then
// 0xB. A count of 0 gives an empty field. The count must not go above 16, as the shift would then
// reach the width of the value.
StpNibbleField Field(uint32_t count, uint64_t value)
{
    StpNibbleField field;
    field.count = count;
    for (uint32_t i = 0; i < count; ++i) field.nibbles[i] = (value >> (4 * (count - 1 - i))) & 0xF;
    return field;
}

// One merge: the decoder state before it, the timestamp nibbles received, and the outcome. The
// expected value counts only when the status is kStpOk.
struct MergeCase {
    const char* name;
    uint32_t format;
    uint64_t last;
    uint8_t deltaScale;
    uint16_t master;
    uint32_t nibbleCount;
    uint64_t value;
    int status;
    uint64_t expected;
};

// Runs each case on a state of its own. The state keeps a pointer to the caller's master list, and
// null stands for no list.
void CheckMerges(const std::vector<MergeCase>& cases, const std::vector<uint16_t>* splitMasters = nullptr)
{
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        StpDecoderState state;
        state.timestampFormat = c.format;
        state.lastTimestamp = c.last;
        state.deltaScale = c.deltaScale;
        state.master = c.master;
        state.splitGrayMasters = splitMasters;
        uint64_t merged = 0;
        EXPECT_EQ(MergeStpTimestamp(&state, Field(c.nibbleCount, c.value), &merged), c.status);
        if (c.status == kStpOk) {
            EXPECT_EQ(merged, c.expected);
        }
    }
}

TEST(StpTimestamp, NaturalBinaryReplacesTheLowNibbles)
{
    // Two nibbles replace the low eight bits, so 0x12345678 with 0xAB becomes 0x123456AB. Sixteen
    // nibbles replace the whole value.
    CheckMerges({
        {"two nibbles", 3, 0x12345678, 0, 0, 2, 0xAB, 0, 0x123456AB},
        {"no nibbles", 3, 0x12345678, 0, 0, 0, 0, 0, 0x12345678},
        {"twelve nibbles", 3, 0xFFFF000000000000, 0, 0, 12, 0x123456789ABC, 0, 0xFFFF123456789ABC},
        {"sixteen nibbles", 3, 0x1111111111111111, 0, 0, 16, 0x0123456789ABCDEF, 0, 0x0123456789ABCDEF},
        {"thirteen nibbles", 3, 0, 0, 0, 13, 0, kStpMalformed, 0},
        {"fifteen nibbles", 3, 0, 0, 0, 15, 0, kStpMalformed, 0},
        {"no format yet", 0, 0, 0, 0, 2, 0x12, kStpNoTimestampFormat, 0},
        {"unknown format", 5, 0, 0, 0, 2, 0x12, kStpNoTimestampFormat, 0},
    });
}

TEST(StpTimestamp, ScaledDeltaAddsScaledSteps)
{
    // The nibbles count steps less one, and the scale sets the size of a step. Scale 3 has steps
    // of 8, so 5 adds 6 * 8 = 48 to 100. At scale 7 a step is 256, and at scale 15 it is 2^24. The
    // value 0xFF at scale 15 shifts the last timestamp left by 31 bits instead.
    CheckMerges({
        {"scale 0", 2, 100, 0, 0, 1, 5, 0, 106},
        {"scale 3", 2, 100, 3, 0, 1, 5, 0, 148},
        {"scale 7 counts in fours", 2, 100, 7, 0, 1, 0, 0, 100 + 256},
        {"scale 15 counts in 4^12", 2, 100, 15, 0, 2, 0x10, 0, 100 + (1ull << 24) * 17},
        {"scale 15 with 0xFF shifts", 2, 100, 15, 0, 2, 0xFF, 0, 100ull << 31},
        {"no nibbles is one step", 2, 100, 3, 0, 0, 0, 0, 108},
    });
}

TEST(StpTimestamp, GrayReplacesTheLowNibblesOfTheCode)
{
    // The last timestamp is turned into Gray code, its low nibbles are replaced, and the result is
    // turned back. For 0x12345 the code is 0x1B2E7; with the last nibble 0 it is 0x1B2E0, which
    // reads as 0x12340.
    CheckMerges({
        {"from zero", 4, 0, 0, 0, 2, 0x03, 0, 2},
        {"keeps the high code", 4, 0x12345, 0, 0, 1, 0x0, 0, GrayToBinary(BinaryToGray(0x12345) & ~0xFull)},
        {"sixteen nibbles", 4, 0x55, 0, 0, 16, BinaryToGray(0xDEADBEEF12345678), 0, 0xDEADBEEF12345678},
    });
}

TEST(StpTimestamp, SplitGrayMastersCountTheLow16BitsApart)
{
    // For master 9 the low 16 bits are a Gray code of their own. From 0x12345 the low half 0x2345
    // has the code 0x32E7; the nibbles 05 make it 0x3205, which reads as 0x23F9, and the high half
    // stays 1. When the high code has an odd number of set bits, its carry would invert the low
    // half; bit 15 cancels that, as 0x18000 reads as 0x10000.
    const std::vector<uint16_t> split = {9};
    CheckMerges(
        {
            {"not a split master", 4, 0, 0, 8, 5, 0x10000, 0, GrayToBinary(0x10000)},
            {"low half only", 4, 0x12345, 0, 9, 2, 0x05, 0, 0x123F9},
            {"five nibbles, odd high code gets bit 15", 4, 0, 0, 9, 5, 0x10000, 0, 0x10000},
            {"five nibbles, even high code", 4, 0, 0, 9, 5, 0x30000, 0, 0x20000},
            {"five nibbles with low bits", 4, 0, 0, 9, 5, 0x30003, 0, 0x20002},
        },
        &split);
}

TEST(StpTimestamp, GrayHelpersFollowTheirSequences)
{
    // The Gray code n XOR n/2 and its inverse, for n = 0 to 31.
    const uint64_t gray[32] = {0,  1,  3,  2,  6,  7,  5,  4,  12, 13, 15, 14, 10, 11, 9,  8,
                               24, 25, 27, 26, 30, 31, 29, 28, 20, 21, 23, 22, 18, 19, 17, 16};
    const uint64_t inverse[32] = {0,  1,  3,  2,  7,  6,  4,  5,  15, 14, 12, 13, 8,  9,  11, 10,
                                  31, 30, 28, 29, 24, 25, 27, 26, 16, 17, 19, 18, 23, 22, 20, 21};
    for (uint64_t n = 0; n < 32; ++n) {
        EXPECT_EQ(BinaryToGray(n), gray[n]) << n;
        EXPECT_EQ(GrayToBinary(n), inverse[n]) << n;
    }
    // The tables reach only five bits; this round trip covers all 64.
    EXPECT_EQ(GrayToBinary(BinaryToGray(0xFEDCBA9876543210)), 0xFEDCBA9876543210u);
    // Each binary bit is the XOR of the code bits from the top down to it, so the top bit alone
    // sets them all.
    EXPECT_EQ(GrayToBinary(0x8000000000000000), 0xFFFFFFFFFFFFFFFFu);

    // The result is 1 for an even number of set bits, zero included; 0x7FFFFFFF has 31 and gives
    // 0.
    const std::vector<std::pair<uint32_t, uint32_t>> parity = {{0, 1},          {1, 0},          {3, 1},
                                                               {0x80000001, 1}, {0xFFFFFFFF, 1}, {0x7FFFFFFF, 0}};
    for (const auto& [value, even] : parity) EXPECT_EQ(EvenParity(value), even) << value;
}

}  // namespace
