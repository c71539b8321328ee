#include "device_id_section.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "TdfFile.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"

namespace {

using EvxTrace::ConfigFile::ChipIdLookup_t;
using EvxTrace::ConfigFile::DeviceIdRecord_t;
using EvxTrace::ConfigFile::ProcessorEntry_t;
using QxTesting::TemporaryFolder;

DeviceIdRecord_t Parse(const std::string& text)
{
    std::istringstream lines(text);
    DeviceIdRecord_t record;
    ChipIdLookup_t::InputData(lines, 1, record);
    return record;
}

std::string Devices(const DeviceIdRecord_t& record)
{
    std::string text;
    for (const auto& device : record.devices) {
        text += device.deviceName + "=" + std::to_string(device.deviceId) + ";";
    }
    return text;
}

std::string Processors(const DeviceIdRecord_t& record)
{
    std::string text;
    for (const ProcessorEntry_t& p : record.processors) {
        text += p.processorName + "|" + p.deviceName + "|" + p.processorText + "|" + std::to_string(p.processorId) +
                "|" + std::to_string(p.traceId) + "|" + std::to_string(p.processorIndex) + "|" + p.outFile + ";";
    }
    return text;
}

DeviceIdRecord_t Example()
{
    DeviceIdRecord_t record;
    record.emulator = "pylh";
    record.port = "usb0";
    record.devices = {{"board", 27}, {"other", 0x2c}};
    record.processors = {{"board/cpu0", "board", "fast", 0x10, 0x21, 0, "/images/a.out"},
                         {"board/cpu1", "board", "", 0x10, 0x22, 1, ""},
                         {"other/dsp", "other", "slow", 0x500, 0, 0, "/images/dsp.out"}};
    return record;
}

TEST(DeviceIdText, IsWrittenLineByLineInLowerCaseHex)
{
    std::ostringstream text;
    ChipIdLookup_t::OutputData(text, 1, Example());
    EXPECT_EQ(text.str(),
              "EMU=pylh\n"
              "PORT=usb0\n"
              "DEVICEID=0x1b,0x2c\n"
              "DEVICEMAP=board$0x1b~other$0x2c~\n"
              "DEVINFO=0x10$board/cpu0$fast~0x10$board/cpu1$~0x500$other/dsp$slow~\n"
              "OUTFILES=board/cpu0$/images/a.out~other/dsp$/images/dsp.out~\n"
              "TRACEID=0x21$board/cpu0~0x22$board/cpu1~0x0$other/dsp~\n"
              "PROCMAP=board/cpu0$0$~board/cpu1$1$~other/dsp$0$~\n");
    std::ostringstream empty;
    ChipIdLookup_t::OutputData(empty, 1, DeviceIdRecord_t());
    EXPECT_EQ(empty.str(), "EMU=\nPORT=\nDEVICEID=\nDEVICEMAP=\nDEVINFO=\nOUTFILES=\nTRACEID=\nPROCMAP=\n");
}

TEST(DeviceIdText, IsReadRuleByRule)
{
    const struct {
        const char* what;
        std::string text;
        std::string emulatorPort;
        std::string devices;
        std::string processors;
    } cases[] = {
        {"only EMU and PORT", "EMU=e\nPORT=p\n", "e/p", "", ""},
        {"no EMU, empty PORT", "PORT=\n", "Unknown/Unknown", "", ""},
        {"DEVICEMAP with 0x", "DEVICEMAP=board$0x1b~\n", "Unknown/Unknown", "board=27;", ""},
        {"DEVICEMAP without 0x", "DEVICEMAP=board$27~\n", "Unknown/Unknown", "", ""},
        {"DEVINFO with '/'", "DEVINFO=0x10$board/cpu0$fast~\n", "Unknown/Unknown", "",
         "board/cpu0|board|fast|16|0|0|;"},
        {"DEVINFO with '\\'", "DEVINFO=0x10$board\\cpu0~\n", "Unknown/Unknown", "", "board\\cpu0|board||16|0|0|;"},
        {"DEVINFO without separator", "DEVINFO=0x10$cpu0~\n", "Unknown/Unknown", "", "cpu0|0||16|0|0|;"},
        {"DEVINFO without id or name", "DEVINFO=10$a/b~0x0$a/c~0x5$~0x6~\n", "Unknown/Unknown", "", ""},
        {"DEVICEID placeholders", "DEVICEID=0x1b, 0x2c, 0x0, 7\nDEVINFO=0x1$A/c~0x2$A/d~0x3$B/c~\n",
         "Unknown/Unknown", "A=27;B=44;", "A/c|A||1|0|0|;A/d|A||2|0|0|;B/c|B||3|0|0|;"},
        {"DEVICEID placeholder without a free device", "DEVICEID=0x1b,0x2c\nDEVINFO=0x1$A/c~\n", "Unknown/Unknown",
         "A=27;1=44;", "A/c|A||1|0|0|;"},
        {"DEVICEMAP after DEVICEID", "DEVICEID=0x1b\nDEVICEMAP=x$0x5~\n", "Unknown/Unknown", "x=5;", ""},
        {"DEVICEID after DEVICEMAP", "DEVICEMAP=x$0x5~\nDEVICEID=0x1b\n", "Unknown/Unknown", "x=5;", ""},
        {"TRACEID, OUTFILES and PROCMAP for known and unknown",
         "DEVINFO=0x1$b/c~\nTRACEID=0x1f$b/c~0x2$b/z~7$b/c\nOUTFILES=b/c$ a.out ~b/z$z.out~\nPROCMAP=b/c$2x$~b/z$3$~\n",
         "Unknown/Unknown", "", "b/c|b||1|0|2|a.out;"},
        {"TRACEID last item wins", "DEVINFO=0x1$b/c~\nTRACEID=0x1f$b/c~0x20$b/c~\n", "Unknown/Unknown", "",
         "b/c|b||1|32|0|;"},
        {"comment, blank, '='-less and unknown lines", "# EMU=x\n   \t\nEMU\nFOO=1\n=v\nEMU= e \n", "e/Unknown", "",
         ""},
        {"a processor named twice", "DEVINFO=0x1$b/c$one~0x2$b/c$two~\n", "Unknown/Unknown", "",
         "b/c|b|two|2|0|0|;b/c|b|two|2|0|0|;"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        const DeviceIdRecord_t record = Parse(row.text);
        EXPECT_EQ(record.emulator + "/" + record.port, row.emulatorPort);
        EXPECT_EQ(Devices(record), row.devices);
        EXPECT_EQ(Processors(record), row.processors);
    }
}

TEST(DeviceIdText, LoadingAppendsToTheRecordsLists)
{
    std::istringstream lines("DEVICEMAP=b$0x1~\nDEVINFO=0x1$b/c~\n");
    DeviceIdRecord_t record = Example();
    ChipIdLookup_t::InputData(lines, 1, record);
    EXPECT_EQ(record.devices.size(), 3u);
    EXPECT_EQ(record.processors.size(), 4u);
    EXPECT_EQ(record.emulator, "Unknown");
}

TEST(DeviceIdText, TrimBlanksRemovesBlanksAndTabsAtBothEnds)
{
    const std::pair<std::string, std::string> cases[] = {
        {" \ta b\t ", "a b"}, {" \t ", ""}, {"", ""}, {"x", "x"}};
    for (const auto& [text, trimmed] : cases) {
        std::string value = text;
        EvxTrace::ConfigFile::TrimBlanks(value);
        EXPECT_EQ(value, trimmed);
    }
}

std::string Written(const DeviceIdRecord_t& record)
{
    std::ostringstream text;
    ChipIdLookup_t::OutputData(text, 1, record);
    return text.str();
}

TEST(DeviceIdSection, SavedThenLoadedGivesTheSameRecordAndText)
{
    const TemporaryFolder folder;
    const std::string path = folder / "capture.tdf";
    TdfFile::Create(path.c_str());
    std::string error;
    ASSERT_TRUE(ChipIdLookup_t(path, 0).Save(Example(), error)) << error;
    DeviceIdRecord_t loaded;
    ASSERT_TRUE(ChipIdLookup_t(path, 0).Load(loaded, error)) << error;
    EXPECT_EQ(Devices(loaded), Devices(Example()));
    EXPECT_EQ(Processors(loaded), Processors(Example()));
    EXPECT_EQ(Written(loaded), Written(Example()));
}

TEST(DeviceIdSection, DimFilesLiveInTheLoggingFolder)
{
    const TemporaryFolder folder;
    QxTesting::ScopedEnvironment environment;
    environment.Set("QX_TRACE_LOGGING_DIR", folder.Path().string());
    std::string error;
    ASSERT_TRUE(ChipIdLookup_t("board", 4).Save(Example(), error)) << error;
    EXPECT_EQ(QxTesting::ReadFile(folder / "board.dim"), Written(Example()));
    DeviceIdRecord_t loaded;
    ASSERT_TRUE(ChipIdLookup_t("board", 4).Load(loaded, error)) << error;
    EXPECT_EQ(Written(loaded), Written(Example()));

    // Unset, the folder is the per-user logging folder under the profile.
    const TemporaryFolder home;
    environment.Unset("QX_TRACE_LOGGING_DIR");
    environment.Unset("USERPROFILE");
    environment.Set("HOME", home.Path().string());
    ASSERT_TRUE(ChipIdLookup_t("board", 4).Save(Example(), error)) << error;
    EXPECT_TRUE(std::filesystem::exists(home.Path() / ".QX-trace" / "board.dim"));
    ASSERT_TRUE(ChipIdLookup_t("board", 4).Load(loaded, error)) << error;
}

TEST(DeviceIdSection, FailuresKeepTheRecordAndNameTheirReason)
{
    const TemporaryFolder folder;
    QxTesting::ScopedEnvironment environment;
    environment.Set("QX_TRACE_LOGGING_DIR", (folder / "missing").c_str());
    const std::string tdf = folder / "capture.tdf";
    TdfFile::Create(tdf.c_str());
    const std::string missingDim = folder / "missing/board.dim";
    const struct {
        const char* what;
        std::string path;
        std::uint32_t type;
        std::string saveError;
        std::string loadError;
    } cases[] = {
        {"no DEVID section", tdf, 0, "", "Section size cannot be located in the file."},
        {"missing trace file", folder / "none.tdf", 0, "File name passed to save file is not valid.",
         "File name passed to load file is not valid."},
        {"missing .dim folder", "board", 4, "Failed to open " + missingDim + " for writing",
         "Failed to open file " + missingDim},
        {"settings kind", tdf, 1, "Invalid file type for writing Device Configuration", "File type is not supported"},
        {"plain kind", tdf, 2, "Invalid file type for writing Device Configuration", "File type is not supported"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        std::string error;
        DeviceIdRecord_t record = Example();
        EXPECT_FALSE(ChipIdLookup_t(row.path, row.type).Load(record, error));
        EXPECT_EQ(error, row.loadError);
        EXPECT_EQ(Written(record), Written(Example()));
        if (!row.saveError.empty()) {
            error.clear();
            EXPECT_FALSE(ChipIdLookup_t(row.path, row.type).Save(Example(), error));
            EXPECT_EQ(error, row.saveError);
        }
    }
}

}  // namespace
