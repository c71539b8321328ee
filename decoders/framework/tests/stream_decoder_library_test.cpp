// A decoder library through its exports, as the hosts drive one: full
// set-up, the column operations, then a 10,000-message stream paged out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "decoder_testing/decoder_page.h"
#include "decoder_testing/stream_decoder_library.h"

namespace {

using namespace Qx::Kel::Trace;
using namespace DecoderTesting;
using ::testing::ElementsAre;

constexpr std::uint32_t kMessages = 10000;
constexpr unsigned kPageRows = 1000;

std::string PayloadHex(std::uint32_t message)
{
    char text[9];
    std::snprintf(text, sizeof(text), "%02X%02X%02X%02X", message & 0xFF, (message >> 8) & 0xFF,
                  (message >> 16) & 0xFF, message >> 24);
    return text;
}

TEST(StreamDecoderLibrary, PagesAScriptedStreamOutThroughTheExports)
{
    StreamDecoderLibrary library(std::string(QX_DECODER_TEST_DATA) + "/stream_device.txt", kMessages);
    CFmtrInInit& decoder = library.Decoder();

    int count = 0;
    decoder.GetNumberOfColumns(&count);
    ASSERT_EQ(count, 16);
    std::vector<std::string> names;
    for (int column = 0; column < count; ++column) {
        int inputCode = 0, bitSize = 0;
        bool text = false;
        std::string name, shortName, description;
        decoder.GetColumnInfo(column, &inputCode, &bitSize, &text, name, shortName, description);
        names.push_back(name + "/" + std::to_string(inputCode) + "/" + std::to_string(bitSize));
    }
    EXPECT_EQ(names.front(), "Master ID/140/8");
    EXPECT_EQ(names[StreamDecoderLibrary::kDataMessageColumn], "Data Message/140/0");
    EXPECT_THAT(std::vector<std::string>(names.end() - 2, names.end()),
                ElementsAre("Trace Status/80/64", "DSP Value/140/32"));
    const std::vector<AddedColumn> added{{StreamDecoderLibrary::kMasterColumn, false},
                                         {StreamDecoderLibrary::kDataMessageColumn, true},
                                         {StreamDecoderLibrary::kUnitColumn, false}};
    AddColumns(decoder, added);
    int addedCount = 0;
    int addedColumns[3] = {};
    decoder.GetAddedColumnIndexes(&addedCount, addedColumns);
    EXPECT_THAT(addedColumns, ElementsAre(0, 4, 15));

    // The pre-process pass reaches the pre-process unit with the messages of
    // its master.
    decoder.PreprocessTraceData();
    const std::vector<std::string>& preprocessed = library.preprocessLibrary_.Unit(0).Calls();
    EXPECT_EQ(std::count(preprocessed.begin(), preprocessed.end(), "Decode 1"), kMessages / 4);

    DecoderPage page(decoder, added, kPageRows);
    std::uint32_t message = 0;
    for (eTraceSeek kind = eTraceSeekStart;; kind = eTraceSeekNextPage) {
        const unsigned returned = page.Read(kind);
        if (returned == 0) {
            break;
        }
        ASSERT_EQ(returned, kPageRows);
        for (unsigned row = 0; row < returned; ++row, ++message) {
            SCOPED_TRACE(message);
            const TracePosition& position = page.Position(row);
            ASSERT_EQ(position.sampleNumber, message);
            ASSERT_EQ(position.sampleOffset, 0u);
            if (message % 4 == 0 || message % 4 == 1) {
                // The test unit's value alone.
                ASSERT_EQ(page.Valid(row), 0b100);
                ASSERT_EQ(page.Value(row, 2), StreamDecoderLibrary::kUnitValue);
            } else {
                // The default unit's master and message.
                ASSERT_EQ(page.Valid(row), 0b011);
                ASSERT_EQ(page.Value(row, 0), message % 4 == 2 ? 0x20u : 0x30u);
                ASSERT_EQ(page.Text(row, 1), PayloadHex(message));
            }
        }
        int progress = 0;
        decoder.GetProgress(&progress);
        EXPECT_EQ(static_cast<std::uint32_t>(progress),
                  static_cast<std::uint32_t>(std::uint64_t{message - 1} * 0xFFFFFFFF / kMessages));
    }
    EXPECT_EQ(message, kMessages);

    // Reading from the start again gives the first page again.
    ASSERT_EQ(page.Read(eTraceSeekStart), kPageRows);
    EXPECT_EQ(page.Position(kPageRows - 1).sampleNumber, kPageRows - 1);

    library.journal_.Clear();
    library.DestroyDecoder();
    EXPECT_THAT(library.journal_.Lines(), ElementsAre("TestDecodeUnit destroy 1", "TestPreprocessUnit destroy 1"));
    library.Destroy()(nullptr);
}

}  // namespace
