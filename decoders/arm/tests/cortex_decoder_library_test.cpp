// CortexDecoder through its exports, as a host drives it: an id of each
// engine row decodes a generated history stream into Arm rows with read and
// write cells; an id of no engine row gives no sample manager.
#include <gmock/gmock.h>

#include <string>

#include "arm_decoder_testing/history_stream_writer.h"
#include "decoder_testing/decoder_page.h"
#include "decoder_testing/stream_decoder_library.h"
#include "lumenToolsError.h"

namespace ArmDecoderTesting {
namespace {

using namespace Qx::Kel::Trace;
using namespace DecoderTesting;

constexpr std::uint32_t kDataTraced = (1u << 2) | (1u << 3);

// The added position of each named column.
std::vector<AddedColumn> ColumnsByName(CFmtrIn& decoder, const std::vector<std::string>& names)
{
    int count = 0;
    decoder.GetNumberOfColumns(&count);
    std::vector<AddedColumn> added;
    for (const std::string& wanted : names) {
        for (int column = 0; column < count; ++column) {
            int inputCode = 0, bitSize = 0;
            bool text = false;
            std::string name, shortName, description;
            decoder.GetColumnInfo(column, &inputCode, &bitSize, &text, name, shortName, description);
            if (wanted == name) added.push_back({static_cast<std::uint8_t>(column), false});
        }
    }
    return added;
}

TEST(CortexDecoderLibrary, EachEngineRowDecodesAStreamIntoRowsWithReadAndWriteCells)
{
    for (const std::uint32_t cpuId : {HostCpuId::kCortexA8, HostCpuId::kCortexR4, HostCpuId::kCortexR5,
                                      HostCpuId::kCortexA7, HostCpuId::kCortexA9, HostCpuId::kCortexA15}) {
        SCOPED_TRACE(cpuId);
        StreamDecoderLibrary library{"CortexDecoder", std::string(QX_DECODER_TEST_DATA) + "/stream_device.txt"};
        library.SetCpuId(cpuId);
        library.configManager_.SetTraceProperty("ETMControl", TracePropertyValue{2, "", kDataTraced});
        HistoryStreamWriter stream;
        for (std::uint32_t i = 0; i < 4; ++i) {
            stream.Instruction(3 * i + 1, 0x8000 + 8 * i, 4, 0xE5901000)
                .Access(3 * i + 2, 1, 0x2000 + i, 0x100 + i)
                .Access(3 * i + 3, 2, 0x3000 + i, 0x200 + i);
        }
        for (auto& buffer : stream.Buffers(500, 2)) library.dataSource_.AddBuffer(0, std::move(buffer));

        CFmtrInInit& decoder = library.Decoder();
        const std::vector<AddedColumn> added = ColumnsByName(
            decoder, {"Program Address", "Read Address", "Read Data", "Write Address", "Write Data"});
        ASSERT_EQ(added.size(), 5u);
        AddColumns(decoder, added);
        DecoderPage page(decoder, added, 8);
        ASSERT_EQ(page.Read(eTraceSeekStart), 8u);
        EXPECT_EQ(page.Value(0, 0), 0x8000u);
        EXPECT_EQ(page.Value(1, 1), 0x2000u);
        EXPECT_EQ(page.Value(1, 2), 0x100u);
        EXPECT_EQ(page.Value(2, 3), 0x3000u);
        EXPECT_EQ(page.Value(2, 4), 0x200u);
        ASSERT_EQ(page.Read(eTraceSeekNextPage), 5u);  // four rows and the end
        EXPECT_EQ(page.Value(3, 4), 0x203u);
    }
}

TEST(CortexDecoderLibrary, AnIdOfNoEngineRowGivesError2)
{
    StreamDecoderLibrary library{"CortexDecoder", std::string(QX_DECODER_TEST_DATA) + "/stream_device.txt"};
    library.SetCpuId(HostCpuId::kCortexM4);
    std::string text;
    try {
        CFmtrInInit& decoder = library.Decoder();
        int count = 0;
        decoder.GetNumberOfColumns(&count);
    } catch (const Qx::Kel::Lumen::lumenToolsError& error) {
        text = error.GetErrorText();
    }
    EXPECT_EQ(text, "Trace Decoder: Target can not be supported by this decoder due to internal register size limits.");
}

}  // namespace
}  // namespace ArmDecoderTesting
