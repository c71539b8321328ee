// The outside check: the encoders' captures through OpenCSD's C API alone,
// whose packet list must be the one each encoder meant, and whose elements,
// turned into rows by the decoder's element rules, must be the rows
// CoresightDecoder.so gives for the same bytes, for any page and block size.
#include <gtest/gtest.h>

#include <algorithm>

#include "coresight_capture.h"

namespace {

using namespace CoresightTesting;

TEST(CoresightOutsideCheck, OpencsdReadsThePacketsEachEncoderMeant)
{
    for (const Capture& capture : EncoderCaptures()) {
        SCOPED_TRACE(capture.name);
        EXPECT_EQ(OpencsdPacketNames(capture), capture.packets);
    }
}

TEST(CoresightOutsideCheck, DecoderRowsAreTheRowsOpencsdsElementsPredict)
{
    for (const Capture& capture : EncoderCaptures()) {
        SCOPED_TRACE(capture.name);
        DecoderTesting::ByteMapProgramSource image;
        ArmTraceTesting::ProgramImage().MapInto(image);
        std::vector<std::string> printed;
        const std::vector<Row> expected = ExpectedRows(OpencsdElements(capture, image, &printed), image);
        std::string elements;
        for (const std::string& line : printed) elements += line + "\n";
        SCOPED_TRACE(elements);
        ASSERT_GT(expected.size(), 10u);
        // The capture reaches every element rule it is meant to.
        const auto rowsWith = [&](auto predicate) { return std::count_if(expected.begin(), expected.end(), predicate); };
        EXPECT_EQ(rowsWith([](const Row& row) { return row.status.find("Start of trace") != std::string::npos; }),
                  capture.protocol == ArmTraceTesting::Protocol::Etmv4 ? 1 : 3);
        EXPECT_EQ(rowsWith([](const Row& row) { return row.status == "End of trace"; }), 1);
        EXPECT_GE(rowsWith([](const Row& row) { return row.status.find("entering secure") != std::string::npos; }), 1);
        EXPECT_GT(rowsWith([](const Row& row) { return row.data && *row.data <= 0xFFFF; }), 0);  // 16-bit Thumb
        if (capture.protocol == ArmTraceTesting::Protocol::Etmv4) {
            EXPECT_EQ(rowsWith([](const Row& row) { return row.status.find("(IRQ)") != std::string::npos; }), 1);
            EXPECT_EQ(rowsWith([](const Row& row) { return row.timeStamp.has_value(); }), 2);
        }
        for (const std::uint32_t blockBytes : {7u, 65536u}) {
            for (const unsigned pageRows : {3u, 1000u}) {
                SCOPED_TRACE("block " + std::to_string(blockBytes) + ", page " + std::to_string(pageRows));
                const std::vector<Row> rows = DecoderRows(capture, blockBytes, pageRows);
                ASSERT_EQ(rows.size(), expected.size());
                for (std::size_t index = 0; index < rows.size(); ++index) {
                    EXPECT_EQ(rows[index], expected[index])
                        << "row " << index << ": " << Describe(rows[index]) << " expected " << Describe(expected[index]);
                }
            }
        }
    }
}

}  // namespace
