// The system-trace configuration manager in this program: construction, its
// properties, the live channel attributes through the PipeFactory double and
// live reloads.
#include <gmock/gmock.h>

#include "systrace_manager_fixture.h"

namespace {

using ConfigManagerTesting::TraceLogCapture;
using SystraceTesting::DefaultLines;
using SystraceTesting::Texts;
using namespace Qx::Kel::Trace;

// Adds nothing to the shared fixture. It gives these tests a suite name of their own and serves as
// the base of LiveSystraceManager, so each test starts with a new settings folder and a new
// PipeFactory double.
class SystraceConfigManager : public SystraceTesting::SystraceManager {};

TEST_F(SystraceConfigManager, WithoutACpuRecordTheDefaultsAndTheOperationServersFile)
{
    // Both constructor arguments may be null: without a CPU name the manager falls back to the
    // general file name and keeps its defaults, and this is not reported as an error.
    const auto manager = std::make_unique<Manager>(nullptr, nullptr);
    EXPECT_EQ(manager->ConfigurationFileName(), "STM_Config.txt");
    EXPECT_EQ(manager->GetLastError(), "");
    Texts expected;
    for (const std::string& line : DefaultLines()) {
        // Turns a file line into the form Settings gives: the text before the first space, "=",
        // and the text after the last one. "STM_RIVO_target_pins = 4" becomes
        // "STM_RIVO_target_pins=4".
        expected.push_back(line.substr(0, line.find(' ')) + "=" + line.substr(line.rfind(' ') + 1));
    }
    EXPECT_EQ(Settings(*manager), expected);
    // Nothing to save a live file for.
    manager->SaveLiveConfiguration();
    EXPECT_TRUE(std::filesystem::is_empty(settings_.Path()));
}

TEST_F(SystraceConfigManager, TheCpusLiveFileIsReadAtConstructionAndWrittenByTheLiveSave)
{
    // Written before Make, because the constructor is what reads it. The slash of "Board/CPU_1"
    // becomes a dash in the file name, and ".dcm" is added on disk but is not part of
    // ConfigurationFileName.
    WriteSettings("Board-CPU_1-STMCfg.txt.dcm", "STM_ATB_Id = 7\n{\nid=4\n}\n");
    const auto manager = Make(cpu_);
    EXPECT_EQ(manager->ConfigurationFileName(), "Board-CPU_1-STMCfg.txt");
    EXPECT_EQ(Setting(*manager, "STM_ATB_Id"), 7);
    // The file gives only the id, so the other fields show what a use case has when its text
    // leaves them out.
    EXPECT_EQ(Usecases(*manager), (Texts{"id=4 name= probe= sw=0 jobid=-1 suppress=0"}));
    Set(*manager, "STM_STP_Version", 2);
    // The save has to join three sources: the 7 read from the old file, the 2 set just now and the
    // use case that came from the file.
    manager->SaveLiveConfiguration();
    const Texts lines = SettingsLines("Board-CPU_1-STMCfg.txt.dcm");
    EXPECT_THAT(lines, ::testing::Contains("STM_ATB_Id = 7"));
    EXPECT_THAT(lines, ::testing::Contains("STM_STP_Version = 2"));
    EXPECT_THAT(lines, ::testing::Contains("id=4"));
}

TEST_F(SystraceConfigManager, PropertiesByKey)
{
    const auto manager = Make(cpu_);
    // Rows with known set to false repeat the 9 and 77 that the loop puts into the value
    // beforehand, so they check that a failed GetProperty leaves its output alone.
    const struct {
        const char* key;
        bool known;
        std::uint32_t kind;
        std::uint32_t number;
    } cases[] = {
        {"CycleModeDelta", true, TracePropertyValue::kFlag, 1},
        {"STM_RIVO_target_pins", true, TracePropertyValue::kNumber, 4},
        {"Needs_Preprocess", true, TracePropertyValue::kFlag, 1},
        {"STM_data_flip", true, TracePropertyValue::kFlag, 0},
        {"HEAD_Pointer_1", true, TracePropertyValue::kNumber, 0},
        {"TALLYSET_EVEVT_GROUP_NUM", true, TracePropertyValue::kNumber, 0},
        // Keys the decoder asks for that this manager does not have.
        {"STM_has_sideband", false, 9, 77},
        {"Decoder_Type", false, 9, 77},
        {"", false, 9, 77},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.key);
        TraceLogCapture log;
        TracePropertyValue value;
        value.kind = 9;
        value.number = 77;
        // No key in the table yields a text, so this one has to survive successful reads as well
        // as failed ones.
        value.text = "kept";
        EXPECT_EQ(manager->GetProperty(row.key, value), row.known);
        EXPECT_EQ(value.kind, row.kind);
        EXPECT_EQ(value.number, row.number);
        EXPECT_EQ(value.text, "kept");
        EXPECT_EQ(log.Messages(), row.known ? Texts{}
                                            : Texts{std::string("E STM Local DCM: GetProperty failed Proerty Name = ") +
                                                    row.key + "."});
    }
    // Every written key is there (their values are the settings' own tests).
    EXPECT_EQ(Settings(*manager).size(), 26u);

    TraceLogCapture log;
    TracePropertyValue value;
    // A flag keeps only whether the number is nonzero, so 2 is stored as 1. CycleModeDelta can be
    // read but not set, and a refused SetProperty logs nothing, unlike a refused GetProperty.
    value.number = 2;
    EXPECT_TRUE(manager->SetProperty("STM_data_flip", value));
    EXPECT_EQ(Setting(*manager, "STM_data_flip"), 1);
    EXPECT_FALSE(manager->SetProperty("CycleModeDelta", value));
    EXPECT_FALSE(manager->SetProperty("STM_has_sideband", value));
    EXPECT_EQ(log.Messages(), Texts{});
}

class LiveSystraceManager : public SystraceConfigManager {
protected:
    // The CPU is made known to the double before a test calls Make or a live load. Its second
    // argument, the out file, is left empty because these tests do not look at it.
    LiveSystraceManager() { pipeFactory_.AddCpu(cpu_.name, ""); }

    // The live file the manager reads first: every flag set, the numbers
    // given.
    void WriteLiveFile() const
    {
        // The values differ from the defaults (pins 8 instead of 4, clocks 5 and 6 instead of 1),
        // so a test can tell a value that was kept from one that was reset or read live.
        WriteSettings("Board-CPU_1-STMCfg.txt.dcm",
                      "STM_data_flip = 1\nHEAD_Present_0 = 1\nHEAD_Present_1 = 1\nSTM_Buffer_Wrapped = 1\n"
                      "ZEL_Protocol = 1\nSTM_LumenToolsLib_Import = 1\nHEAD_Pointer_0 = 16\nHEAD_Pointer_1 = 32\n"
                      "STM_RIVO_fprocess_clock_hz = 5\nSTM_RIVO_target_clock_hz = 6\nSTM_RIVO_target_pins = 8\n");
    }
    // The lines of the log that name an attribute read.
    static Texts AttributeLines(const TraceLogCapture& log)
    {
        Texts lines;
        for (const std::string& line : log.Messages()) {
            // Other messages of a load, such as those about extracted values, are dropped, so
            // tests can compare the remaining lines exactly and in order.
            if (line.find("LoadConfigurationLive") != std::string::npos || line.find("m_rivo_") != std::string::npos) {
                lines.push_back(line);
            }
        }
        return lines;
    }
};

TEST_F(LiveSystraceManager, OneAttributeAtATime)
{
    const std::string clockWarning =
        "W STM DCM LoadConfigurationLive: get PYLH_TRACE_ATTRIBUTE_TRACE_CLOCK_FREQ received incorrect attribute "
        "type: 3. Expecting either integer or double,";
    // In these rows type 6 carries a real number, 2 an integer and 0 a flag. What a wrong type
    // does depends on the attribute: the trace clock keeps the file's 5 and the pins keep 8, while
    // HEAD_Present_0 and the import drop from 1 to 0. Keep the space at the end of "Trace Data Pin
    // Size ", as the attribute is set under that exact text.
    const struct {
        const char* what;
        const char* attribute;
        std::int32_t type;
        const char* text;
        const char* key;
        std::int32_t stored;
        std::string logLine;  // a line the read logs, or ""
    } cases[] = {
        {"a real clock", "Trace Clock Frequency", 6, "2.5e8", "STM_RIVO_fprocess_clock_hz", 250000000,
         "M m_rivo_fclock_Hz = 250000000"},
        {"an integer clock", "Trace Clock Frequency", 2, "100000000", "STM_RIVO_fprocess_clock_hz", 100000000,
         "M m_rivo_fclock_Hz = 100000000"},
        {"a clock of another type", "Trace Clock Frequency", 3, "7", "STM_RIVO_fprocess_clock_hz", 5, clockWarning},
        {"the device clock reads an integer as a number", "Device Clock Frequency", 2, "1.5e8",
         "STM_RIVO_target_clock_hz", 150000000, "M m_rivo_targetclock_Hz = 150000000"},
        {"pins", "Trace Data Pin Size ", 2, "16", "STM_RIVO_target_pins", 16, ""},
        {"pins of another type", "Trace Data Pin Size ", 6, "16", "STM_RIVO_target_pins", 8, ""},
        {"a head present flag of another type clears", "ETB Head Present 0", 0, "1", "HEAD_Present_0", 0, ""},
        {"a head present integer", "ETB Head Present 1", 2, "3", "HEAD_Present_1", 1, ""},
        {"a head pointer", "ETB Head Pointer 0", 2, "4096", "HEAD_Pointer_0", 4096, ""},
        {"a wrapped buffer of another type is kept", "Buffer Wrapped", 2, "0", "STM_Buffer_Wrapped", 1, ""},
        {"a data flip flag", "ETB Data Flip Needed", 0, "0", "STM_data_flip", 0, ""},
        {"an import of another type clears", "STM_LumenToolsLib_Import", 2, "1", "STM_LumenToolsLib_Import", 0, ""},
        {"a Zel source of another type is kept", "ZEL Source", 6, "0", "ZEL_Protocol", 1, ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        // Repeated for each row and before Make: a live load rewrites this file, so without it the
        // next manager would start from the previous row's results.
        WriteLiveFile();
        pipeFactory_.SetAttribute(cpu_.name, row.attribute, row.type, row.text);
        const auto manager = Make(cpu_);
        TraceLogCapture log;
        ASSERT_TRUE(manager->LoadConfigurationLive());
        EXPECT_EQ(Setting(*manager, row.key), row.stored);
        if (!row.logLine.empty()) {
            EXPECT_THAT(AttributeLines(log), ::testing::Contains(row.logLine));
        }
        // The double outlives the pass through the loop, so the row's text is taken out again
        // before the next row runs.
        pipeFactory_.SetAttribute(cpu_.name, row.attribute, 0, "", true);
    }
}

TEST_F(LiveSystraceManager, EveryAttributeThrowing)
{
    WriteLiveFile();
    const auto manager = Make(cpu_);
    // The manager has already read the file when it was constructed. With the file gone, the 8, 16
    // and 32 expected below can only come from the manager's memory, and the file checked at the
    // end must be a new one.
    std::filesystem::remove(settings_.Path() / "Board-CPU_1-STMCfg.txt.dcm");
    TraceLogCapture log;
    EXPECT_TRUE(manager->LoadConfigurationLive());
    const Texts failed = {"ETB_STM_DATA_FLIP",      "ETB_STM_HEAD_PRESENT_0", "ETB_STM_HEAD_PRESENT_1",
                          "ETB_STM_HEAD_POINTER_0", "ETB_STM_HEAD_POINTER_1", "ETB_TRACE_BUFFER_FULL",
                          "STM_LUMENLIB_IMPORT",    "ZEL_SOURCE"};
    // The comparison below is of whole lists, so this is also the order of the reads: the two
    // clocks, the pins, then the names in failed.
    Texts expected = {"E STM DCM LoadConfigurationLive: get PYLH_TRACE_ATTRIBUTE_TRACE_CLOCK_FREQ failed",
                      "E STM DCM LoadConfigurationLive: get PYLH_TRACE_ATTRIBUTE_TIMING_CLOCK_FREQ failed",
                      "E STM DCM LoadConfigurationLive: get PYLH_TRACE_ATTRIBUTE_TRACE_DATAPINS failed"};
    for (const std::string& name : failed) {
        expected.push_back("E STM DCM LoadConfigurationLive: get " + name + " failed");
    }
    EXPECT_EQ(AttributeLines(log), expected);
    // A failed read clears each of these flags, which the file had set to 1. That differs from a
    // wrong type, which leaves STM_Buffer_Wrapped and ZEL_Protocol at 1.
    for (const char* flag : {"STM_data_flip", "HEAD_Present_0", "HEAD_Present_1", "STM_Buffer_Wrapped",
                             "STM_LumenToolsLib_Import", "ZEL_Protocol"}) {
        EXPECT_EQ(Setting(*manager, flag), 0) << flag;
    }
    // Failed clock reads fall back to 1 rather than keep the file's 5 and 6, whereas the pins and
    // both head pointers keep their values.
    EXPECT_EQ(Setting(*manager, "STM_RIVO_fprocess_clock_hz"), 1);
    EXPECT_EQ(Setting(*manager, "STM_RIVO_target_clock_hz"), 1);
    EXPECT_EQ(Setting(*manager, "STM_RIVO_target_pins"), 8);
    EXPECT_EQ(Setting(*manager, "HEAD_Pointer_0"), 16);
    EXPECT_EQ(Setting(*manager, "HEAD_Pointer_1"), 32);
    // The live file is written with what was read.
    EXPECT_THAT(SettingsLines("Board-CPU_1-STMCfg.txt.dcm"), ::testing::Contains("STM_RIVO_target_pins = 8"));
}

TEST_F(LiveSystraceManager, WithoutAServerOrADriver)
{
    {
        pipeFactory_.SetServerExists(false);
        const auto manager = Make(cpu_);
        EXPECT_FALSE(manager->LoadConfigurationLive());
        // The missing server ends the load before a driver is asked for, and no live file is
        // written.
        EXPECT_THAT(pipeFactory_.CallLog(), ::testing::Not(::testing::Contains("GetChannelDriver Board/CPU_1")));
        EXPECT_FALSE(SettingsFileExists("Board-CPU_1-STMCfg.txt.dcm"));
    }
    pipeFactory_.SetServerExists(true);
    pipeFactory_.SetThrowing("GetChannelDriver");
    const auto manager = Make(cpu_);
    TraceLogCapture log;
    // A driver that cannot be had is no failure of the load: it logs one line, reads no attributes
    // and still writes the live file, here with the defaults.
    EXPECT_TRUE(manager->LoadConfigurationLive());
    EXPECT_EQ(AttributeLines(log), (Texts{"E STM DCM LoadConfigurationLive: get channel driver failed"}));
    EXPECT_EQ(SettingsLines("Board-CPU_1-STMCfg.txt.dcm"), DefaultLines());
}

TEST_F(SystraceConfigManager, LiveReloadsUntilAnExplicitFileOrATraceDataFileWasLoaded)
{
    const auto manager = Make(cpu_);
    // Written after Make, so the constructor cannot have seen it and the 3 must come from the
    // reload.
    WriteSettings("Board-CPU_1-STMCfg.txt.dcm", "STM_ATB_Id = 3\n{\nid=4\n}\n");
    manager->ReloadLiveConfiguration();
    EXPECT_EQ(Setting(*manager, "STM_ATB_Id"), 3);
    EXPECT_EQ(Usecases(*manager).size(), 1u);

    const std::string explicitFile = (folder_.Path() / "explicit.txt").string();
    QxTesting::WriteFile(explicitFile, "STM_ATB_Id = 9\n");
    ASSERT_TRUE(manager->LoadConfiguration(explicitFile, kConfigSettings));
    // The live file still holds 3 and a use case, but this reload must not bring them back. The
    // use-case list is empty because loading the explicit file replaced it.
    manager->ReloadLiveConfiguration();
    EXPECT_EQ(Setting(*manager, "STM_ATB_Id"), 9);
    EXPECT_EQ(Usecases(*manager), Texts{});
}

}  // namespace
