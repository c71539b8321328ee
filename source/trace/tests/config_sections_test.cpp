#include "config_sections.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "TdfFile.h"
#include "qx_testing/platform_log_capture.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"

namespace {

using EvxTrace::ConfigFile::DeviceConfig_t;
using EvxTrace::ConfigFile::DeviceConfigSettings_t;
using EvxTrace::ConfigFile::TraceDecode_t;
using EvxTrace::ConfigFile::TraceDecodeInfo_t;
using QxTesting::TemporaryFolder;

TEST(DeviceConfigText, ALaterNameWinsAndOtherLinesAreSkipped)
{
    std::istringstream text("a=1\n a = 2 \n# c=3\n{ d=4\nb=\nno equals\n");
    DeviceConfigSettings_t settings;
    DeviceConfig_t::InputSettings(text, settings);
    EXPECT_EQ(settings, (DeviceConfigSettings_t{{"a", "2"}}));
    std::ostringstream written;
    DeviceConfig_t::OutputSettings(written, {{"b", "x y"}, {"Trace Mode", "1"}, {"ETMID", "0x4114f250"}});
    EXPECT_EQ(written.str(), "ETMID=0x4114f250\nTrace Mode=1\nb=x y\n");
}

TEST(DeviceConfigSection, EachConfigTypeHasItsSection)
{
    const TemporaryFolder folder;
    const std::string path = folder / "capture.tdf";
    TdfFile::Create(path.c_str());
    const DeviceConfigSettings_t saved{{"ETMID", "0x4114f250"}, {"Trace Mode", "1"}};
    for (std::uint32_t type = 0; type < 3; ++type) {
        std::string error;
        ASSERT_TRUE(DeviceConfig_t(path, 0, type).Save({{"type", std::to_string(type)}}, error)) << error;
    }
    const struct {
        const char* name;
        std::uint32_t version;
    } sections[] = {{"ARMDCM", 1}, {"EVXCONFIG", 2}, {"SYSSTREAMDECODERINFO", 1}};
    for (std::uint32_t type = 0; type < 3; ++type) {
        SCOPED_TRACE(type);
        std::uint32_t size = 0;
        EXPECT_NO_THROW(TdfFile::GetSectionSize(path.c_str(), sections[type].name, sections[type].version, size));
        DeviceConfigSettings_t settings{{"kept", "yes"}};
        std::string error;
        ASSERT_TRUE(DeviceConfig_t(path, 0, type).Load(settings, error)) << error;
        EXPECT_EQ(settings, (DeviceConfigSettings_t{{"kept", "yes"}, {"type", std::to_string(type)}}));
    }
    // "EVXCONFIG" of version 1 is not the DSP configuration.
    const std::string other = folder / "other.tdf";
    TdfFile::Create(other.c_str());
    std::uint32_t offset = 0;
    TdfFile::AddSection(other.c_str(), "EVXCONFIG", 1, offset);
    DeviceConfigSettings_t settings;
    std::string error;
    EXPECT_FALSE(DeviceConfig_t(other, 0, 1).Load(settings, error));
    EXPECT_EQ(error, "Section size cannot be located in the file.");
}

TEST(DeviceConfigSection, SettingsFilesAreReadFromTheSettingsFolderAndWrittenWhereNamed)
{
    const TemporaryFolder settingsFolder;
    const TemporaryFolder elsewhere;
    QxTesting::ScopedEnvironment environment;
    environment.Set("QX_TRACE_SETTINGS_DIR", settingsFolder.Path().string());
    QxTesting::WriteFile(settingsFolder / "route.dcm", "x=1\n");
    for (const std::uint32_t fileType : {1u, 4u}) {
        SCOPED_TRACE(fileType);
        DeviceConfigSettings_t settings;
        std::string error;
        // The micro trace buffer's type has no section but works in files.
        ASSERT_TRUE(DeviceConfig_t("route.dcm", fileType, 3).Load(settings, error)) << error;
        EXPECT_EQ(settings, (DeviceConfigSettings_t{{"x", "1"}}));
        const std::string written = elsewhere / ("saved" + std::to_string(fileType) + ".dcm");
        ASSERT_TRUE(DeviceConfig_t(written, fileType, 3).Save({{"y", "2"}}, error)) << error;
        EXPECT_EQ(QxTesting::ReadFile(written), "y=2\n");
    }
    std::string error;
    ASSERT_TRUE(DeviceConfig_t(elsewhere / "plain.dcm", 2, 0).Save({{"z", "3"}}, error)) << error;
    EXPECT_EQ(QxTesting::ReadFile(elsewhere / "plain.dcm"), "z=3\n");

    // Unset, the folder is the per-user settings folder.
    const TemporaryFolder home;
    environment.Unset("QX_TRACE_SETTINGS_DIR");
    environment.Unset("USERPROFILE");
    environment.Set("HOME", home.Path().string());
    DeviceConfigSettings_t settings;
    EXPECT_FALSE(DeviceConfig_t("route.dcm", 1, 0).Load(settings, error));
    EXPECT_EQ(error, "Failed to open file " + (home.Path() / ".QX-trace" / "settings" / "route.dcm").string());
}

TEST(DeviceConfigSection, FailuresKeepTheRecordAndNameTheirReason)
{
    const TemporaryFolder folder;
    QxTesting::ScopedEnvironment environment;
    environment.Set("QX_TRACE_SETTINGS_DIR", folder.Path().string());
    const std::string tdf = folder / "capture.tdf";
    TdfFile::Create(tdf.c_str());
    QxTesting::WriteFile(folder / "plain.tdf", "not a trace data file");
    const struct {
        const char* what;
        std::string path;
        std::uint32_t fileType;
        std::uint32_t configType;
        std::string loadError;
        std::string saveError;
    } cases[] = {
        {"micro trace buffer in a trace file", tdf, 0, 3, "Bad configuration type.", "Bad configuration type."},
        {"not a trace file", folder / "plain.tdf", 0, 0, "Bad TDF file", "Bad TDF file"},
        {"no section", tdf, 0, 0, "Section size cannot be located in the file.", ""},
        {"missing settings file", "none.dcm", 1, 0, "Failed to open file " + folder / "none.dcm", ""},
        {"unwritable path", folder / "no/such.dcm", 2, 0, "File type is not supported",
         "Error opening file " + folder / "no/such.dcm" + " for writing"},
        {"other file type", tdf, 3, 0, "File type is not supported", "File type is not supported"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        DeviceConfigSettings_t settings{{"kept", "yes"}};
        std::string error;
        EXPECT_FALSE(DeviceConfig_t(row.path, row.fileType, row.configType).Load(settings, error));
        EXPECT_EQ(error, row.loadError);
        EXPECT_EQ(settings, (DeviceConfigSettings_t{{"kept", "yes"}}));
        if (!row.saveError.empty()) {
            EXPECT_FALSE(DeviceConfig_t(row.path, row.fileType, row.configType).Save({{"a", "1"}}, error));
            EXPECT_EQ(error, row.saveError);
        }
    }
}

TEST(TraceDecodeText, RoundTripsAndRefusesUnknownCodes)
{
    const TraceDecodeInfo_t info{"StpDecoder", 3, 7, 0x42};
    std::ostringstream written;
    TraceDecode_t::OutputValues(written, info);
    EXPECT_EQ(written.str(), "DECODER=StpDecoder\nDATA_TYPE=3\nDATA_FORMAT=7\nATBID=66\n");

    const struct {
        const char* text;
        int dataType;
        int dataFormat;
        std::uint32_t atbId;
    } cases[] = {
        {"DATA_TYPE=9\nDATA_FORMAT=-1\nATBID=0x10\n", 0, 0, 0},
        {"DATA_TYPE=2x\n# DATA_FORMAT=1\nATBID = 17 \n", 2, 5, 17},
        {"DATA_TYPE\n=4\nNAME=x\n", 1, 5, 9},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        TraceDecodeInfo_t read{"kept", 1, 5, 9};
        std::istringstream text(row.text);
        TraceDecode_t::InputValues(text, read);
        EXPECT_EQ(read.decoderName, "kept");
        EXPECT_EQ(read.dataType, row.dataType);
        EXPECT_EQ(read.dataFormat, row.dataFormat);
        EXPECT_EQ(read.atbId, row.atbId);
    }
}

TEST(TraceDecodeTextLog, ProblemsAreLoggedAsErrors)
{
    QxTesting::InFreshProcessWithPlatformLog([](const std::string& logFile) {
        std::istringstream text("DATA_TYPE=9\nDATA_FORMAT=-1\nATBID\nCOLOUR=red\n");
        TraceDecodeInfo_t info;
        TraceDecode_t::InputValues(text, info);
        EXPECT_THAT(QxTesting::PlatformLogRecords(logFile, {"E"}),
                    ::testing::ElementsAre(::testing::HasSubstr("Unrecognized data type: 9"),
                                           ::testing::HasSubstr("Unrecognized data format: -1"),
                                           ::testing::HasSubstr("Bad syntax: ATBID"),
                                           ::testing::HasSubstr("Unrecognized name: COLOUR")));
    });
}

TEST(TraceDecodeSection, SavedThenLoadedAndItsFailures)
{
    const TemporaryFolder folder;
    const std::string path = folder / "capture.tdf";
    TdfFile::Create(path.c_str());
    const TraceDecodeInfo_t info{"StpDecoder", 3, 7, 0x42};
    std::string error;
    ASSERT_TRUE(TraceDecode_t(path, 0).Save(info, error)) << error;
    TraceDecodeInfo_t read;
    ASSERT_TRUE(TraceDecode_t(path, 0).Load(read, error)) << error;
    EXPECT_EQ(std::make_tuple(read.decoderName, read.dataType, read.dataFormat, read.atbId),
              std::make_tuple(info.decoderName, info.dataType, info.dataFormat, info.atbId));

    ASSERT_TRUE(TraceDecode_t(folder / "decoder.txt", 2).Save(info, error)) << error;
    EXPECT_EQ(QxTesting::ReadFile(folder / "decoder.txt"), "DECODER=StpDecoder\nDATA_TYPE=3\nDATA_FORMAT=7\nATBID=66\n");

    const std::string unwritable = folder / "no/decoder.txt";
    EXPECT_FALSE(TraceDecode_t(unwritable, 2).Save(info, error));
    EXPECT_EQ(error, "Error opening file " + unwritable + " for writing");
    EXPECT_FALSE(TraceDecode_t(folder / "decoder.txt", 0).Save(info, error));
    EXPECT_EQ(error, "Bad TDF file");
    EXPECT_FALSE(TraceDecode_t(path, 4).Save(info, error));
    EXPECT_EQ(error, "File type is not supported");
    EXPECT_FALSE(TraceDecode_t(path, 2).Load(read, error));
    EXPECT_EQ(error, "File type is not supported");
    const std::string empty = folder / "empty.tdf";
    TdfFile::Create(empty.c_str());
    EXPECT_FALSE(TraceDecode_t(empty, 0).Load(read, error));
    EXPECT_EQ(error, "Section size cannot be located in the file.");
    EXPECT_EQ(read.decoderName, "StpDecoder");
}

}  // namespace
