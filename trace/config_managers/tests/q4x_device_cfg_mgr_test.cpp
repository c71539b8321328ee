// The DSP configuration manager in this program: its settings, their files and
// trace-data-file sections, and the live "ZEL Source" through the EMUCD
// stand-in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "EMUCDTesting.h"
#include "TdfFile.h"
#include "config_manager_testing/pipe_factory_double.h"
#include "config_manager_testing/test_profile.h"
#include "cpu_descriptor.h"
#include "platform/dynamic_library.h"
#include "q4x_device_cfg_mgr.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"

namespace {

using ConfigManagerTesting::TraceLogCapture;
using Qx::Kel::Trace::CpuDescriptor;
using Qx::Kel::Trace::Q4xDeviceCfgMgr;
using Texts = std::vector<std::string>;
using namespace Qx::Kel::Trace;

const Texts kDefaultFile = {"Trace Mode = 0",    "Encoding Mode = 0", "Sync Frequency = 0", "Number of XEG = 0",
                            "Memory Mode = 0",   "CEMU Status = 0",   "Event Bit0 = ",      "Event Bit1 = ",
                            "Event Bit2 = ",     "Event Bit3 = ",     "ZEL_Protocol = 0"};

class DspManager : public ::testing::Test {
protected:
    DspManager()
    {
        ConfigManagerTesting::TestProfile();
        environment_.Set("QX_TRACE_SETTINGS_DIR", settings_.Path().string());
    }

    std::unique_ptr<Q4xDeviceCfgMgr> Manager(const CpuDescriptor& cpu) const
    {
        return std::make_unique<Q4xDeviceCfgMgr>(&cpu.name, nullptr);
    }

    void WriteSettings(const std::string& name, const std::string& content) const
    {
        QxTesting::WriteFile(settings_.Path() / name, content);
    }
    Texts SettingsLines(const std::string& name) const { return QxTesting::ReadLines(settings_.Path() / name); }

    // "key:kind:number:text" of every setting, as GetProperty gives them.
    static Texts Properties(CDeviceConfigManager& manager)
    {
        Texts values;
        for (const char* key : {"Trace Mode", "Encoding Mode", "Sync Frequency", "Number of XEG", "Memory Mode",
                                "CEMU Status", "Event Bit0", "Event Bit1", "Event Bit2", "Event Bit3",
                                "ZEL_Protocol", "CycleModeDelta"}) {
            TracePropertyValue value;
            EXPECT_TRUE(manager.GetProperty(key, value)) << key;
            values.push_back(std::string(key) + ":" + std::to_string(value.kind) + ":" +
                             std::to_string(value.number) + ":" + value.text);
        }
        return values;
    }

    static void Set(CDeviceConfigManager& manager, const char* key, std::uint32_t number, const char* text = "")
    {
        TracePropertyValue value;
        value.number = number;
        value.text = text;
        EXPECT_TRUE(manager.SetTraceProperty(key, value)) << key;
    }

    CpuDescriptor cpu_{"Core 0/DSP"};
    QxTesting::TemporaryFolder settings_;
    QxTesting::TemporaryFolder folder_;
    QxTesting::ScopedEnvironment environment_;
    ConfigManagerTesting::PipeFactoryDouble pipeFactory_;
};

TEST_F(DspManager, TheCpusFileIsNamedAfterItAndLoadedAtConstruction)
{
    WriteSettings("Core_0-DSP-TCfg.txt", "Trace Mode = 3\nEvent Bit2 =  Stall\n");
    const auto manager = Manager(cpu_);
    TracePropertyValue value;
    ASSERT_TRUE(manager->GetProperty("Trace Mode", value));
    EXPECT_EQ(value.number, 3u);
    ASSERT_TRUE(manager->GetProperty("Event Bit2", value));
    EXPECT_EQ(value.text, "Stall");
    Set(*manager, "Memory Mode", 2);
    ASSERT_TRUE(manager->SaveConfiguration("Core 0/DSP-TCfg.txt", kFormattedUncompressed));
    Texts expected = kDefaultFile;
    expected[0] = "Trace Mode = 3";
    expected[4] = "Memory Mode = 2";
    expected[8] = "Event Bit2 = Stall";
    EXPECT_EQ(SettingsLines("Core_0-DSP-TCfg.txt"), expected);
}

TEST_F(DspManager, TextFileLines)
{
    const struct {
        const char* name;
        const char* content;
        bool loaded;
        const char* key;
        std::uint32_t number;
        const char* text;
    } cases[] = {
        {"blanks and = around the value", "Event Bit2 =  Stall\n", true, "Event Bit2", 0, "Stall"},
        {"trailing = and blanks of the key", "Event Bit1 == = = Load Store \n", true, "Event Bit1", 0,
         "Load Store "},
        {"a carriage return ends the line", "Event Bit0 = L1D\r\nTrace Mode = 2\r\n", true, "Event Bit0", 0, "L1D"},
        {"a long name is kept whole", "Event Bit3 = \n", true, "Event Bit3", 0, ""},
        {"numbers are held to 32 bits", "Sync Frequency = 99999999999\n", true, "Sync Frequency",
         static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()), ""},
        {"a number without digits is 0", "Number of XEG = many\n", true, "Number of XEG", 0, ""},
        {"two zero digits are false", "ZEL_Protocol = 00\n", true, "ZEL_Protocol", 0, ""},
        {"a one is true", "ZEL_Protocol = 1\n", true, "ZEL_Protocol", 1, ""},
        {"blank lines are skipped", "\n\nCEMU Status = 4\n", true, "CEMU Status", 4, ""},
        {"an unknown key stops, earlier values stay", "Encoding Mode = 5\nColour = red\nTrace Mode = 9\n", false,
         "Encoding Mode", 5, ""},
        {"a line without = is an unknown key", "Encoding Mode = 6\nnonsense\n", false, "Encoding Mode", 6, ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        WriteSettings("case.txt", row.content);
        const auto manager = Manager(cpu_);
        EXPECT_EQ(manager->LoadConfiguration("case.txt", kConfigSettings), row.loaded);
        if (!row.loaded) {
            EXPECT_EQ(manager->GetLastError(), "Invalide property name");
        }
        TracePropertyValue value;
        ASSERT_TRUE(manager->GetProperty(row.key, value));
        EXPECT_EQ(value.number, row.number);
        EXPECT_EQ(value.text, row.text);
        if (!row.loaded) {
            ASSERT_TRUE(manager->GetProperty("Trace Mode", value));
            EXPECT_EQ(value.number, 0u);
        }
    }
    WriteSettings("long.txt", "Event Bit3 = " + std::string(3000, 'x') + "\n");
    const auto manager = Manager(cpu_);
    ASSERT_TRUE(manager->LoadConfiguration("long.txt", kFormattedUncompressed));
    TracePropertyValue value;
    ASSERT_TRUE(manager->GetProperty("Event Bit3", value));
    EXPECT_EQ(value.text, std::string(3000, 'x'));
}

TEST_F(DspManager, PropertiesByName)
{
    const auto manager = Manager(cpu_);
    EXPECT_EQ(Properties(*manager),
              (Texts{"Trace Mode:2:0:", "Encoding Mode:2:0:", "Sync Frequency:2:0:", "Number of XEG:2:0:",
                     "Memory Mode:2:0:", "CEMU Status:2:0:", "Event Bit0:6:0:", "Event Bit1:6:0:", "Event Bit2:6:0:",
                     "Event Bit3:6:0:", "ZEL_Protocol:5:0:", "CycleModeDelta:5:1:"}));
    Set(*manager, "Trace Mode", 1);
    Set(*manager, "Encoding Mode", 2);
    Set(*manager, "Sync Frequency", 3);
    Set(*manager, "Number of XEG", 4);
    Set(*manager, "Memory Mode", 5);
    Set(*manager, "CEMU Status", 6);
    Set(*manager, "Event Bit0", 7, "A");
    Set(*manager, "Event Bit1", 0, "B");
    Set(*manager, "Event Bit2", 0, "C");
    Set(*manager, "Event Bit3", 0, "D");
    // Only the low byte of the number is the flag.
    Set(*manager, "ZEL_Protocol", 0x100);
    EXPECT_EQ(Properties(*manager),
              (Texts{"Trace Mode:2:1:", "Encoding Mode:2:2:", "Sync Frequency:2:3:", "Number of XEG:2:4:",
                     "Memory Mode:2:5:", "CEMU Status:2:6:", "Event Bit0:6:0:A", "Event Bit1:6:0:B",
                     "Event Bit2:6:0:C", "Event Bit3:6:0:D", "ZEL_Protocol:5:0:", "CycleModeDelta:5:1:"}));
    Set(*manager, "ZEL_Protocol", 1);
    TracePropertyValue value;
    ASSERT_TRUE(manager->GetProperty("ZEL_Protocol", value));
    EXPECT_EQ(value.number, 1u);

    value = TracePropertyValue{};
    value.kind = 9;
    EXPECT_FALSE(manager->GetProperty("Colour", value));
    EXPECT_EQ(value.kind, 2u);
    EXPECT_EQ(manager->GetLastError(), "Invalide property name");
    EXPECT_FALSE(manager->SetTraceProperty("CycleModeDelta", value));
    EXPECT_FALSE(manager->SetTraceProperty("Colour", value));
    EXPECT_EQ(manager->GetLastError(), "Invalide property name");
}

TEST_F(DspManager, SaveKinds)
{
    const auto manager = Manager(cpu_);
    Set(*manager, "Trace Mode", 4);
    EXPECT_TRUE(manager->SaveConfiguration("settings", kFormattedUncompressed));
    EXPECT_TRUE(manager->SaveConfiguration("my settings", kUnformattedCompressed));
    EXPECT_EQ(SettingsLines("settings")[0], "Trace Mode = 4");
    EXPECT_EQ(SettingsLines("my_settings.dcm")[0], "Trace Mode = 4");
    // Loads take the name exactly as passed.
    const auto reader = Manager(CpuDescriptor{"Other"});
    EXPECT_FALSE(reader->LoadConfiguration("my settings.dcm", kConfigSettings));
    EXPECT_EQ(reader->GetLastError(), "Failed to open file");
    EXPECT_TRUE(reader->LoadConfiguration("my_settings.dcm", kConfigSettings));
    TracePropertyValue value;
    ASSERT_TRUE(reader->GetProperty("Trace Mode", value));
    EXPECT_EQ(value.number, 4u);
    // Kinds that are not read answer true; unknown saves fail.
    EXPECT_TRUE(reader->LoadConfiguration("anything", kUnformattedUncompressed));
    EXPECT_FALSE(reader->SaveConfiguration("settings", kUnformattedUncompressed));
    EXPECT_EQ(reader->GetLastError(), "Invalid file type");
    EXPECT_FALSE(reader->SaveConfiguration("settings", kConfigSettings));
    EXPECT_FALSE(reader->SaveConfiguration("", kFormattedUncompressed));
    EXPECT_FALSE(reader->LoadConfiguration("", kFormattedUncompressed));
}

TEST_F(DspManager, RefusedNamesAndFolders)
{
    const auto manager = Manager(cpu_);
    const struct {
        const char* name;
        std::int32_t kind;
        bool save;
        const char* error;
    } cases[] = {
        {"../escape.txt", kFormattedUncompressed, false, "Invalid file name"},
        {"sub/file.txt", kConfigSettings, false, "Invalid file name"},
        {"..", kConfigSettings, false, "Invalid file name"},
        {"back\\slash", kFormattedUncompressed, true, "Invalid file name"},
        {"..", kFormattedUncompressed, true, "Invalid file name"},
        {"trace.bin", kFormattedCompressed, true, "File is not a trace data file."},
        {"trace.bin", kFormattedCompressed, false, "File is not a trace data file."},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(row.save ? manager->SaveConfiguration(row.name, row.kind)
                              : manager->LoadConfiguration(row.name, row.kind));
        EXPECT_EQ(manager->GetLastError(), row.error);
    }
    // A save's "/" becomes "-", so it stays in the folder.
    EXPECT_TRUE(manager->SaveConfiguration("../up", kFormattedUncompressed));
    EXPECT_EQ(SettingsLines("..-up").size(), 11u);

    QxTesting::ScopedEnvironment environment;
    environment.Set("QX_TRACE_SETTINGS_DIR", "");
    EXPECT_FALSE(manager->SaveConfiguration("settings", kFormattedUncompressed));
    EXPECT_EQ(manager->GetLastError(), "Failed to open file");
    EXPECT_FALSE(manager->LoadConfiguration("settings", kFormattedUncompressed));
    EXPECT_EQ(manager->GetLastError(), "Failed to open file");
}

// A trace data file holding an "EVXCONFIG" section of the version.
std::string SectionFile(const std::string& path, std::uint32_t version, const std::vector<unsigned char>& data)
{
    TdfFile::Create(path.c_str());
    std::uint32_t offset = 0;
    TdfFile::AddSection(path.c_str(), "EVXCONFIG", version, offset);
    std::uint32_t size = 0;
    TdfFile::WriteSectionData(path.c_str(), "EVXCONFIG", offset, data.data(), 1, data.size(), size);
    return path;
}

std::vector<unsigned char> Version1(std::initializer_list<std::uint32_t> numbers, const std::string& names)
{
    std::vector<unsigned char> data;
    for (const std::uint32_t number : numbers) {
        for (int byte = 0; byte < 4; ++byte) {
            data.push_back(static_cast<unsigned char>(number >> (8 * byte)));
        }
    }
    data.insert(data.end(), names.begin(), names.end());
    return data;
}

TEST_F(DspManager, TraceDataFileSections)
{
    const std::string file = folder_ / "trace.tdf";
    TdfFile::Create(file.c_str());
    {
        const auto writer = Manager(cpu_);
        Set(*writer, "Trace Mode", 7);
        Set(*writer, "Sync Frequency", 12);
        Set(*writer, "Event Bit1", 0, "Load");
        Set(*writer, "Event Bit3", 0, "Store\tAll");
        Set(*writer, "ZEL_Protocol", 1);
        ASSERT_TRUE(writer->SaveConfiguration(file, kFormattedCompressed));
    }
    std::uint32_t size = 0;
    TdfFile::GetSectionSize(file.c_str(), "EVXCONFIG", 2, size);
    std::string text(size, '\0');
    std::uint32_t read = 0;
    TdfFile::ReadSectionData(file.c_str(), "EVXCONFIG", 2, text.data(), size, read);
    EXPECT_EQ(text,
              "Trace Mode=7\nEncoding Mode=0\nSync Frequency=12\nNumber of XEG=0\nMemory Mode=0\nCEMU Status=0\n"
              "Event Bit0=\nEvent Bit1=Load\nEvent Bit2=\nEvent Bit3=Store\tAll\nZEL_Protocol=1\n");
    // Empty names come back empty, in their own bits.
    const auto reader = Manager(CpuDescriptor{"Other"});
    ASSERT_TRUE(reader->LoadConfiguration(file, kFormattedCompressed));
    Texts expected = {"Trace Mode:2:7:",   "Encoding Mode:2:0:", "Sync Frequency:2:12:", "Number of XEG:2:0:",
                      "Memory Mode:2:0:",  "CEMU Status:2:0:",   "Event Bit0:6:0:",      "Event Bit1:6:0:Load",
                      "Event Bit2:6:0:",   "Event Bit3:6:0:StoreAll", "ZEL_Protocol:5:1:", "CycleModeDelta:5:1:"};
    EXPECT_EQ(Properties(*reader), expected);

    // "00" is true in a section: only "0" is false.
    const std::string zel = "ZEL_Protocol=00\r\n";
    const auto zelReader = Manager(CpuDescriptor{"Other"});
    ASSERT_TRUE(zelReader->LoadConfiguration(
        SectionFile(folder_ / "zel.tdf", 2, std::vector<unsigned char>(zel.begin(), zel.end())), kFormattedCompressed));
    TracePropertyValue value;
    ASSERT_TRUE(zelReader->GetProperty("ZEL_Protocol", value));
    EXPECT_EQ(value.number, 1u);
}

TEST_F(DspManager, VersionOneSections)
{
    const struct {
        const char* name;
        std::vector<unsigned char> data;
        Texts expected;
    } cases[] = {
        {"whole", Version1({1, 2, 3, 4, 5}, std::string("A\0B\0\0D\0", 8)),
         {"Trace Mode:2:1:", "Encoding Mode:2:3:", "Sync Frequency:2:9:", "Number of XEG:2:2:", "Memory Mode:2:4:",
          "CEMU Status:2:5:", "Event Bit0:6:0:A", "Event Bit1:6:0:B", "Event Bit2:6:0:", "Event Bit3:6:0:D",
          "ZEL_Protocol:5:0:", "CycleModeDelta:5:1:"}},
        {"names without their last zero", Version1({1, 2, 3, 4, 5}, std::string("A\0BC", 4)),
         {"Trace Mode:2:1:", "Encoding Mode:2:3:", "Sync Frequency:2:9:", "Number of XEG:2:2:", "Memory Mode:2:4:",
          "CEMU Status:2:5:", "Event Bit0:6:0:A", "Event Bit1:6:0:BC", "Event Bit2:6:0:old", "Event Bit3:6:0:old",
          "ZEL_Protocol:5:0:", "CycleModeDelta:5:1:"}},
        {"numbers cut short", Version1({1, 2}, ""),
         {"Trace Mode:2:1:", "Encoding Mode:2:0:", "Sync Frequency:2:9:", "Number of XEG:2:2:", "Memory Mode:2:0:",
          "CEMU Status:2:0:", "Event Bit0:6:0:old", "Event Bit1:6:0:old", "Event Bit2:6:0:old", "Event Bit3:6:0:old",
          "ZEL_Protocol:5:0:", "CycleModeDelta:5:1:"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto manager = Manager(cpu_);
        Set(*manager, "Sync Frequency", 9);
        Set(*manager, "ZEL_Protocol", 1);
        for (const char* bit : {"Event Bit0", "Event Bit1", "Event Bit2", "Event Bit3"}) {
            Set(*manager, bit, 0, "old");
        }
        ASSERT_TRUE(manager->LoadConfiguration(SectionFile(folder_ / "v1.tdf", 1, row.data), kFormattedCompressed));
        EXPECT_EQ(Properties(*manager), row.expected);
    }
    const std::string without = folder_ / "without.tdf";
    TdfFile::Create(without.c_str());
    const auto manager = Manager(cpu_);
    EXPECT_FALSE(manager->LoadConfiguration(without, kFormattedCompressed));
    EXPECT_EQ(manager->GetLastError(), "Section size cannot be located in the file.");
}

class LiveDspManager : public DspManager {
protected:
    LiveDspManager() { WriteSettings("Core_0-DSP-TCfg.txt", "Trace Mode = 1\n"); }

    EMUCDTesting::Controls emucd_;
};

TEST_F(LiveDspManager, ZelSourceOfTheLiveChannel)
{
    const struct {
        const char* name;
        std::int32_t type;
        const char* value;
        bool throws;
        bool before;
        std::uint32_t after;
        Texts log;
    } cases[] = {
        {"flag 1", 0, "1", false, false, 1, {"M Q4xDeviceCfgMgr: Live m_bZel_Source true."}},
        {"flag 0", 0, "0", false, true, 0, {"M Q4xDeviceCfgMgr: Live m_bZel_Source false."}},
        {"an integer is left alone", 2, "1", false, false, 0, {"M Q4xDeviceCfgMgr: Live m_bZel_Source false."}},
        {"a throw is false", 0, "1", true, true, 0,
         {"E Q4xDeviceCfgMgr LoadConfigurationLive: get ZEL_SOURCE failed",
          "M Q4xDeviceCfgMgr: Live m_bZel_Source false."}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EMUCDTesting::Controls emucd;
        emucd.SetZelSource(row.type, row.value, row.throws);
        WriteSettings("Core_0-DSP-TCfg.txt", std::string("ZEL_Protocol = ") + (row.before ? "1" : "0") + "\n");
        {
            const auto manager = Manager(cpu_);
            TraceLogCapture log;
            ASSERT_TRUE(manager->LoadConfigurationLive());
            TracePropertyValue value;
            ASSERT_TRUE(manager->GetProperty("ZEL_Protocol", value));
            EXPECT_EQ(value.number, row.after);
            Texts lines;
            for (const std::string& line : log.Messages()) {
                if (line.find("Zel_Source") != std::string::npos || line.find("ZEL_SOURCE") != std::string::npos) {
                    lines.push_back(line);
                }
            }
            EXPECT_EQ(lines, row.log);
        }
        EXPECT_EQ(emucd.CallLog(), (Texts{"ConnectChannelServer", "GetChannelDriver Core 0/DSP",
                                          "GetAttribute Core 0/DSP ZEL Source", "DisconnectChannelServer"}));
    }
}

TEST_F(LiveDspManager, MissingPiecesOfTheLiveChannel)
{
    {
        QxTesting::ScopedEnvironment environment;
        environment.Set(Platform::kUnloadableLibrariesVariable, "EMUCD");
        const auto manager = Manager(cpu_);
        EXPECT_FALSE(manager->LoadConfigurationLive());
        EXPECT_EQ(manager->GetLastError(), "Cannot load channel driver.");
    }
    {
        emucd_.SetNullServer(true);
        const auto manager = Manager(cpu_);
        EXPECT_FALSE(manager->LoadConfigurationLive());
        EXPECT_EQ(manager->GetLastError(), "Could not connect to channel driver instance.");
        // Still usable for files and properties.
        TracePropertyValue value;
        ASSERT_TRUE(manager->GetProperty("Trace Mode", value));
        EXPECT_EQ(value.number, 1u);
    }
    EXPECT_EQ(emucd_.CallLog(), (Texts{"ConnectChannelServer"}));
    EMUCDTesting::Controls emucd;
    emucd.SetNoDriver(true);
    {
        const auto manager = Manager(cpu_);
        EXPECT_FALSE(manager->LoadConfigurationLive());
        EXPECT_EQ(manager->GetLastError(), "Could not connect to channel driver instance.");
        // The server held is asked again, not connected twice.
        emucd.SetNoDriver(false);
        EXPECT_TRUE(manager->LoadConfigurationLive());
        EXPECT_TRUE(manager->LoadConfigurationLive());
        // Without its file the CPU's live load fails.
        std::filesystem::remove(settings_.Path() / "Core_0-DSP-TCfg.txt");
        EXPECT_FALSE(manager->LoadConfigurationLive());
        EXPECT_EQ(manager->GetLastError(), "Failed to open file");
    }
    EXPECT_EQ(emucd.CallLog(),
              (Texts{"ConnectChannelServer", "GetChannelDriver Core 0/DSP", "GetChannelDriver Core 0/DSP",
                     "GetAttribute Core 0/DSP ZEL Source", "GetAttribute Core 0/DSP ZEL Source",
                     "DisconnectChannelServer"}));
    // The live system of the pipe factory is joined as well.
    EXPECT_THAT(pipeFactory_.CallLog(), ::testing::Contains("CreateChannelServer connect-only"));
}

TEST(LiveDspManagerInAFreshProcess, AChannelDriverLibraryWithoutItsConnectExport)
{
    QxTesting::ScopedEnvironment environment;
    environment.Set("LD_LIBRARY_PATH", std::string(QX_EMUCD_WITHOUT_CONNECT_DIR) + ":" +
                                           QX_PIPE_FACTORY_DOUBLE_DIR + ":" + QX_BIN_DIR);
    QxTesting::InFreshProcess([] {
        ConfigManagerTesting::TestProfile();
        const CpuDescriptor cpu{"DSP_0"};
        Q4xDeviceCfgMgr manager(&cpu.name, nullptr);
        QxTesting::ChildRequire(!manager.LoadConfigurationLive(), "no live load");
        QxTesting::ChildRequire(manager.GetLastError() == "Could not get channel driver proc address.",
                                "the missing export is told: " + manager.GetLastError());
    });
}

}  // namespace
