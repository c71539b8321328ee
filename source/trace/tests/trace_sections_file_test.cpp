// One trace data file holding the header, the device identifier, the DSP
// configuration and the decoder settings, each read back, and the file's
// words as od shows them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "TdfFile.h"
#include "config_sections.h"
#include "device_id_section.h"
#include "qx_testing/temporary_folder.h"
#include "session_testing/trace_header_writer.h"
#include "trace_header.h"

namespace {

using namespace EvxTrace::ConfigFile;

// The file's bytes, rebuilt from the little-endian words "od -A d -t x4"
// prints (the last word padded with zeros), and the length its last line
// shows.
std::string BytesAsOdShowsThem(const std::string& path, std::string& firstWord, std::size_t& length)
{
    const std::string listing = path + ".od";
    const std::string command = "od -A d -t x4 -v " + path + " > " + listing;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::istringstream lines(QxTesting::ReadFile(listing));
    std::string bytes;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::size_t offset = 0;
        fields >> offset;
        length = offset;
        std::string word;
        while (fields >> word) {
            if (firstWord.empty()) {
                firstWord = word;
            }
            const unsigned long value = std::stoul(word, nullptr, 16);
            for (int i = 0; i < 4; ++i) {
                bytes.push_back(static_cast<char>(value >> (8 * i)));
            }
        }
    }
    return bytes;
}

std::uint32_t U32At(const std::string& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = value << 8 | static_cast<unsigned char>(bytes.at(offset + i));
    }
    return value;
}

TEST(TraceSectionsFile, EverySectionIsReadBackAndOdShowsTheirSizes)
{
    const QxTesting::TemporaryFolder folder;
    const std::string path = folder / "capture.tdf";
    const SessionTesting::TraceHeaderContent headerContent;
    QxTesting::WriteFile(path, SessionTesting::TraceDataFileWithHeader(headerContent));

    DeviceIdRecord_t devices;
    devices.emulator = "pylh";
    devices.port = "usb0";
    devices.devices = {{"board", 27}};
    devices.processors = {{"board/dsp", "board", "", 0x500, 0x21, 0, "/images/dsp.out"}};
    const DeviceConfigSettings_t settings{{"Trace Mode", "1"}};
    const TraceDecodeInfo_t decoder{"DspDecoder", 4, 1, 33};
    std::string error;
    ASSERT_TRUE(ChipIdLookup_t(path, kFormattedCompressed).Save(devices, error)) << error;
    ASSERT_TRUE(DeviceConfig_t(path, kFormattedCompressed, kDspConfig).Save(settings, error)) << error;
    ASSERT_TRUE(TraceDecode_t(path, kFormattedCompressed).Save(decoder, error)) << error;

    TraceHeader_t header;
    ASSERT_TRUE(QxTrace_t(path, kFormattedCompressed).Load(header, error)) << error;
    EXPECT_EQ(header.cpuName, headerContent.cpuName);
    DeviceIdRecord_t devicesRead;
    ASSERT_TRUE(ChipIdLookup_t(path, kFormattedCompressed).Load(devicesRead, error)) << error;
    ASSERT_EQ(devicesRead.processors.size(), 1u);
    EXPECT_EQ(devicesRead.processors[0].outFile, "/images/dsp.out");
    DeviceConfigSettings_t settingsRead;
    ASSERT_TRUE(DeviceConfig_t(path, kFormattedCompressed, kDspConfig).Load(settingsRead, error)) << error;
    EXPECT_EQ(settingsRead, settings);
    TraceDecodeInfo_t decoderRead;
    ASSERT_TRUE(TraceDecode_t(path, kFormattedCompressed).Load(decoderRead, error)) << error;
    EXPECT_EQ(decoderRead.decoderName, "DspDecoder");

    // The sizes the texts give: header, name and text.
    std::ostringstream devicesText;
    ChipIdLookup_t::OutputData(devicesText, 1, devices);
    const std::uint32_t expectedSizes[] = {
        static_cast<std::uint32_t>(SessionTesting::TraceHeaderSection(headerContent).size()),
        static_cast<std::uint32_t>(12 + 5 + devicesText.str().size()),
        12 + 9 + 13,  // "Trace Mode=1\n"
        12 + 8 + 54,  // "DECODER=DspDecoder\nDATA_TYPE=4\nDATA_FORMAT=1\nATBID=33\n"
    };
    std::string firstWord;
    std::size_t length = 0;
    const std::string bytes = BytesAsOdShowsThem(path, firstWord, length);
    EXPECT_EQ(firstWord, "32464454");
    std::size_t offset = 4;
    for (const std::uint32_t size : expectedSizes) {
        EXPECT_EQ(U32At(bytes, offset), size) << "at " << offset;
        offset += size;
    }
    EXPECT_EQ(length, offset);
}

}  // namespace
