#include "status_word_texts.h"

#include <gtest/gtest.h>

namespace {

using namespace Qx::Kel::Trace;

const StatusTextSet& Standard()
{
    return StandardStatusTextSet();
}

TEST(StatusWordTexts, FieldsJoinInTableOrderAndAnInvalidFieldSpoilsTheWord)
{
    const struct {
        std::uint64_t word;
        const char* text;
        const char* cellText;
    } cases[] = {
        {0, "", ""},
        {0x4000, "Start of trace", "Start of trace"},
        {0x200000000, "Bad trace information, current export frame processing aborted",
         "Bad trace information, current export frame processing aborted"},
        {0x4200, "Trace marker, Start of trace", "Trace marker, Start of trace"},
        {0xC000, "End of trace", "End of trace"},
        {0x10000, "Data not valid", "Data not valid"},
        {std::uint64_t{1} << 38, "Trace Decoder: Error code out of range.", "Trace Decoder: Error code out of range."},
        {std::uint64_t{22} << 38, "Trace Decoder: STM router could not write to output.",
         "Trace Decoder: STM router could not write to output."},
        // Overlay (bits 45-47) comes before the decode problem (bits 33-37)
        // and the unverified sample (bit 32): table order, not bit order.
        {(std::uint64_t{1} << 45) | (std::uint64_t{2} << 33) | (std::uint64_t{1} << 32) | 0x8 | 0x40,
         "PC collection on, Stall timing collection on, cycle columns show stall timing and pipeline advances, "
         "Start of overlay, Bad data trace, Sample not verified",
         "Stall timing collection on, cycle columns show stall timing and pipeline advances, PC collection on, "
         "Start of overlay, Bad data trace, Sample not verified"},
        // Bits 44 and 48-63 are not decoded.
        {(std::uint64_t{1} << 44) | (std::uint64_t{0xFFFF} << 48) | 0x1, "Trace collection disabled, entering secure code",
         "Trace collection disabled, entering secure code"},
        {0x4000 | (std::uint64_t{9} << 28), "Data not valid", "Data not valid"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(StatusWordText(Standard(), row.word), row.text) << std::hex << row.word;
        EXPECT_EQ(StatusWordCellText(Standard(), row.word), row.cellText) << std::hex << row.word;
    }
}

TEST(StatusWordTexts, DescriptionsFollowTheSameOrder)
{
    EXPECT_EQ(StatusWordDescription(Standard(), 0x4000 | (std::uint64_t{1} << 24) | 0x1),
              "All trace collection was disabled as the PC reached a segment of secure code where trace is not "
              "allowed., The receiver collected no trace information before this point., Execution continued");
    EXPECT_EQ(StatusWordDescription(Standard(), std::uint64_t{11} << 10), "");
    EXPECT_EQ(StatusWordDescription(Standard(), std::uint64_t{22} << 38), "Trace Decoder: STM router could not write to output.");
    EXPECT_EQ(StatusWordDescription(Standard(), 0x10000), "Data not valid");
}

}  // namespace
