// The system-trace configuration manager's files: the configuration text in
// ".dcm" files of the settings folder and in explicit files, and its
// sections of a trace data file.
#include <gmock/gmock.h>

#include <fstream>

#include "TdfFile.h"
#include "chip_id_lookup.h"
#include "systrace_manager_fixture.h"
#include "uDll.h"

namespace {

using ConfigManagerTesting::TraceLogCapture;
using SystraceTesting::DefaultLines;
using SystraceTesting::Texts;
using namespace Qx::Kel::Trace;

// The end of the description of a statistics use case for which only id and name were given. Tests
// put "id=3 name=cpu " or the like in front of it.
const std::string kStatisticsDefaults = "probe= sw=0 jobid=-1 suppress=0";

// Adds loading from a text to the shared fixture and is the base of the trace data file tests.
class SystraceConfigurationFiles : public SystraceTesting::SystraceManager {
protected:
    // An explicit configuration file of that content, loaded with kind 4.
    bool LoadText(Manager& manager, const std::string& content) const
    {
        // Loading with kConfigSettings takes a path, so the file can lie outside the settings
        // folder. Saving with the same kind takes a plain name inside that folder. Each call
        // reuses the path and replaces the earlier content.
        const std::string path = (folder_.Path() / "explicit.txt").string();
        QxTesting::WriteFile(path, content);
        return manager.LoadConfiguration(path, kConfigSettings);
    }
};

TEST_F(SystraceConfigurationFiles, ANewManagersFileAndItsRoundTrip)
{
    const auto writer = std::make_unique<Manager>(nullptr, nullptr);
    ASSERT_TRUE(writer->SaveConfiguration("plain", kFormattedUncompressed));
    EXPECT_EQ(SettingsLines("plain.dcm"), DefaultLines());

    // The file holds signed numbers, so 0xFFFFFFFF is written as -1. The key is the eighth in the
    // written order, hence index 7 below.
    Set(*writer, "MReqInfo_Sel_5", 0xFFFFFFFFu);
    Set(*writer, "STM_RIVO_fprocess_clock_hz", 250000000);
    Set(*writer, "ZEL_Protocol", 1);
    AddUsecases(*writer);
    ASSERT_TRUE(writer->SaveConfiguration("full", kConfigSettings));
    const Texts lines = SettingsLines("full.dcm");
    EXPECT_EQ(lines[7], "MReqInfo_Sel_5 = -1");
    EXPECT_EQ(lines[26], "{");

    // A name holding ".dcm" is loaded as it is.
    const auto reader = std::make_unique<Manager>(nullptr, nullptr);
    ASSERT_TRUE(reader->LoadConfiguration("full.dcm", kFormattedUncompressed));
    EXPECT_EQ(Settings(*reader), Settings(*writer));
    EXPECT_EQ(Usecases(*reader), Usecases(*writer));
    // Comparing with fixed text as well as with the writer catches a field that both managers
    // would get wrong in the same way.
    EXPECT_EQ(Usecases(*reader), (Texts{"id=3 name=cpu " + kStatisticsDefaults,
                                        "sid=2 name=bw0 probe= sw=65535 jobid=-1 cr=0 df=1 mode=1 do=254",
                                        "name=CMI0 sw=65535"}));
    // This kind writes the same plain text as kConfigSettings did, so a load followed by a save
    // must give back the file line for line.
    ASSERT_TRUE(reader->SaveConfiguration("again", kUnformattedCompressed));
    EXPECT_EQ(SettingsLines("again.dcm"), lines);
}

TEST_F(SystraceConfigurationFiles, KeySections)
{
    const struct {
        const char* what;
        std::string content;
        // The value LoadConfiguration returns. False does not mean that nothing was loaded: keys
        // before the offending line are applied, and use cases after it can still be read.
        bool allKeysRead;
        // In the first row "yes" sets STM_data_flip but turns Needs_Preprocess from its default 1
        // to 0, "0x100" is read only up to the x and gives 0, and 1.5e8 becomes 150000000. Where a
        // section ends early, STM_STP_Version stays at its default 1 although the text says 2.
        Texts settings;  // "key=value" that must hold afterwards
        Texts usecases;
    } cases[] = {
        {"value texts", "STM_data_flip = yes\nNeeds_Preprocess = yes\nHEAD_Pointer_0 = 0x100\n"
                        "STM_RIVO_target_clock_hz=1.5e8\nSTM_ATB_Id 3 ignored\n",
         true,
         {"STM_data_flip=1", "Needs_Preprocess=0", "HEAD_Pointer_0=0", "STM_RIVO_target_clock_hz=150000000",
          "STM_ATB_Id=3"},
         {}},
        {"an unknown key ends the section and starts the use-case text",
         "STM_ATB_Id = 3\nBogus = 1\nSTM_STP_Version = 2\n{\nid=4\n}\n", false,
         {"STM_ATB_Id=3", "STM_STP_Version=1"}, {"id=4 name= " + kStatisticsDefaults}},
        {"an empty line does too", "STM_ATB_Id = 3\n\nSTM_STP_Version = 2\n", false,
         {"STM_ATB_Id=3", "STM_STP_Version=1"}, {}},
        {"a key without a value does too", "STM_ATB_Id = 3\nSTM_STP_Version =\n", false, {"STM_ATB_Id=3"}, {}},
        {"a one-line use case among the keys; the rest of the file is not use-case text",
         "STM_ATB_Id = 3\r\n{type=SC,id=3,,name=cpu}\nSTM_STP_Version = 2\n{\nid=9\n}\n", true,
         {"STM_ATB_Id=3", "STM_STP_Version=2"}, {"id=3 name=cpu " + kStatisticsDefaults}},
        {"a long line is read whole", "STM_ATB_Id =" + std::string(2000, ' ') + "5\n", true, {"STM_ATB_Id=5"}, {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        const auto manager = std::make_unique<Manager>(nullptr, nullptr);
        // Three use cases are present before each load, so a row that expects none shows that the
        // load removed the old ones instead of adding to them.
        AddUsecases(*manager);
        EXPECT_EQ(LoadText(*manager, row.content), row.allKeysRead);
        const Texts settings = Settings(*manager);
        for (const std::string& setting : row.settings) {
            EXPECT_THAT(settings, ::testing::Contains(setting));
        }
        EXPECT_EQ(Usecases(*manager), row.usecases);
    }

    const auto manager = std::make_unique<Manager>(nullptr, nullptr);
    TraceLogCapture log;
    // CycleModeDelta can be read through GetProperty but is refused as a key of the text. Each
    // pair is logged when it is split, before the manager knows whether it will accept the key.
    EXPECT_FALSE(LoadText(*manager, "STM_ATB_Id = 3\nCycleModeDelta = 1\n"));
    EXPECT_EQ(log.Messages(), (Texts{"M STM Device DCM: ExtractValue: name=\"STM_ATB_Id\", value=\"3\"",
                                     "M STM Device DCM: ExtractValue: name=\"CycleModeDelta\", value=\"1\"",
                                     "E STM Device DCM: extracting fail: name = CycleModeDelta, value = 1"}));
}

TEST_F(SystraceConfigurationFiles, MissingFilesAndRefusedNames)
{
    const auto manager = std::make_unique<Manager>(nullptr, nullptr);
    AddUsecases(*manager);
    Set(*manager, "STM_ATB_Id", 6);
    {
        TraceLogCapture log;
        // A file that cannot be opened leaves settings and use cases as they were, unlike a file
        // that opens but holds an unknown key.
        EXPECT_FALSE(manager->LoadConfiguration("missing", kFormattedUncompressed));
        EXPECT_EQ(manager->GetLastError(), "Failed to open file");
        const std::string path = (settings_.Path() / "missing.dcm").string();
        EXPECT_EQ(log.Messages(), Texts{"E STM Device DCM: LoadSTMConfiguration fail to open file: " + path});
        EXPECT_EQ(Setting(*manager, "STM_ATB_Id"), 6);
        EXPECT_EQ(Usecases(*manager).size(), 3u);
    }
    // A folder is no configuration file either.
    EXPECT_FALSE(manager->LoadConfiguration(folder_.Path().string(), kConfigSettings));
    EXPECT_EQ(manager->GetLastError(), "Failed to open file");
    EXPECT_EQ(Usecases(*manager).size(), 3u);
    // A name with a slash, a backslash or ".." is refused for loading and for saving. The last row
    // shows that this also holds for saving with kConfigSettings, although loading with that kind
    // accepts a full path.
    const struct {
        const char* name;
        std::int32_t kind;
        bool save;
    } refused[] = {
        {"../escape", kFormattedUncompressed, false}, {"..", kFormattedUncompressed, false},
        {"sub/file", kFormattedUncompressed, true},   {"back\\slash", kUnformattedCompressed, true},
        {"..", kConfigSettings, true},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(row.save ? manager->SaveConfiguration(row.name, row.kind)
                              : manager->LoadConfiguration(row.name, row.kind));
        EXPECT_EQ(manager->GetLastError(), "Invalid file name");
    }
    // Kinds a manager does not take touch nothing.
    EXPECT_FALSE(manager->SaveConfiguration("kind3", kUnformattedUncompressed));
    EXPECT_FALSE(manager->LoadConfiguration("kind3", kUnformattedCompressed));
    // Covers the refused names and the refused kinds together: none of the calls above may have
    // left a file in the settings folder.
    EXPECT_TRUE(std::filesystem::is_empty(settings_.Path()));

    QxTesting::ScopedEnvironment environment;
    environment.Set("QX_TRACE_SETTINGS_DIR", "");
    // The name is acceptable here, so the error is that of opening the file and not "Invalid file
    // name".
    EXPECT_FALSE(manager->SaveConfiguration("settings", kFormattedUncompressed));
    EXPECT_EQ(manager->GetLastError(), "Failed to open file");
}

// The names of the file's sections, in file order.
Texts SectionNames(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    // The sections begin after the first four bytes of the file. Each starts with three 32-bit
    // numbers, of which the first is the section's whole size and the third the length of its
    // name.
    file.seekg(4);
    Texts names;
    std::uint32_t header[3];
    while (file.read(reinterpret_cast<char*>(header), sizeof header)) {
        std::string name(header[2], '\0');
        file.read(name.data(), static_cast<std::streamsize>(name.size()));
        names.push_back(name);
        // The size counts the header and the name, which have been read by now. For a size of 40
        // and the name "DEVID", 40 - (12 + 5) = 23 bytes remain to be skipped. The casts keep the
        // subtraction signed.
        file.seekg(static_cast<std::streamoff>(header[0]) - static_cast<std::streamoff>(sizeof header + name.size()),
                   std::ios::cur);
    }
    return names;
}

// Adds what a trace data file needs: a device database, the ChipIdLookup library with an
// identifier made by it, and a file created in advance.
class SystraceTraceDataFiles : public SystraceConfigurationFiles {
protected:
    SystraceTraceDataFiles()
    {
        const std::string database = (folder_.Path() / "devices.txt").string();
        QxTesting::WriteFile(database, "device SYS_STM\ncharacteristic DEV_CHAR_ATB_ID = 0x21\n");
        // Set before the library is loaded and the identifier is created, so that the lookup uses
        // this test's one-device database.
        environment_.Set("CHIPIDLOOKUP_DATABASE", database);
        if (!chipIdLookup_.FindAndLoad("ChipIdLookup")) {
            // An ASSERT cannot be used in a constructor, because it returns from the function; the
            // exception makes the test fail instead.
            throw std::runtime_error("ChipIdLookup does not load");
        }
        identifier_ = chipIdLookup_.GetFunction<CreateChipIdLookupFunction>(kCreateChipIdLookup)();
        // Saving adds sections to an existing trace data file and does not create one, so the file
        // has to be there first.
        TdfFile::Create(file_.c_str());
    }
    ~SystraceTraceDataFiles() override
    {
        // The library that created the identifier also destroys it. The body of the destructor
        // runs before the members go, so the library is still loaded here.
        chipIdLookup_.GetFunction<DestroyChipIdLookupFunction>(kDestroyChipIdLookup)(identifier_, 0);
    }

    QX_KEL::uDll chipIdLookup_;
    CChipIdLookup* identifier_ = nullptr;
    const std::string file_ = (folder_.Path() / "trace.tdf").string();
    const std::string outFile_ = (folder_.Path() / "cpu1.out").string();
};

TEST_F(SystraceTraceDataFiles, SavedSectionsAreReadByANewManager)
{
    QxTesting::WriteFile(outFile_, "program");
    pipeFactory_.AddCpu(cpu_.name, outFile_);
    Texts saved;
    {
        const auto writer = Make(cpu_, identifier_);
        // Done before the settings are changed: no attribute is set on the double, and a failed
        // read would clear HEAD_Present_1 again.
        ASSERT_TRUE(writer->LoadConfigurationLive());
        Set(*writer, "STM_ATB_Id", 12);
        Set(*writer, "HEAD_Present_1", 1);
        AddUsecases(*writer);
        ASSERT_TRUE(writer->SaveConfiguration(file_, kFormattedCompressed));
        // Taken between the two saves, so it holds STM_ATB_Id 12. The reader must match this and
        // not the 13 of the second save.
        saved = Settings(*writer);
        // A second save appends sections that loads do not see.
        Set(*writer, "STM_ATB_Id", 13);
        ASSERT_TRUE(writer->SaveConfiguration(file_, kFormattedCompressed));
    }
    EXPECT_EQ(SectionNames(file_), (Texts{"DEVID", "DCM_COMMON", "SYSSTREAMDECODERINFO", "DEVID", "DCM_COMMON",
                                          "SYSSTREAMDECODERINFO"}));

    // Another CPU name makes sure that the out file of "Board/CPU_1" comes from the trace data
    // file and not from the reader's own CPU.
    const auto reader = Make(CpuDescriptor{"Other"}, identifier_);
    TraceLogCapture log;
    ASSERT_TRUE(reader->LoadConfiguration(file_, kFormattedCompressed));
    // "DEVID" lines that hold no key of the settings are refused.
    EXPECT_THAT(log.Messages(),
                ::testing::Contains("E STM Device DCM: extracting fail: name = DEV_CHAR_ATB_ID, value = 0x21"));
    EXPECT_EQ(Settings(*reader), saved);
    EXPECT_EQ(Usecases(*reader).size(), 3u);
    std::string outFile;
    ASSERT_TRUE(reader->GetOutFile("Board/CPU_1", outFile));
    EXPECT_EQ(outFile, outFile_);

    // Loaded from a trace data file, the use cases stay through live reloads.
    WriteSettings("Other-STMCfg.txt.dcm", "STM_ATB_Id = 3\n");
    // The settings stay as well: STM_ATB_Id remains 12 although the live file says 3.
    reader->ReloadLiveConfiguration();
    EXPECT_EQ(Setting(*reader, "STM_ATB_Id"), 12);
    EXPECT_EQ(Usecases(*reader).size(), 3u);
}

TEST_F(SystraceTraceDataFiles, WithoutTheDeviceIdSection)
{
    // Made without an identifier, the manager saves no "DEVID" section, and the save still
    // succeeds.
    const auto writer = Make(cpu_);
    Set(*writer, "STM_ATB_Id", 12);
    ASSERT_TRUE(writer->SaveConfiguration(file_, kFormattedCompressed));
    EXPECT_EQ(SectionNames(file_), (Texts{"DCM_COMMON", "SYSSTREAMDECODERINFO"}));

    const auto reader = Make(CpuDescriptor{"Other"});
    EXPECT_FALSE(reader->LoadConfiguration(file_, kFormattedCompressed));
    EXPECT_EQ(reader->GetLastError(), "Section size cannot be located in the file.");
    // The load gives up before it applies the decoder settings: the file holds 12, but the reader
    // keeps the default 1.
    EXPECT_EQ(Setting(*reader, "STM_ATB_Id"), 1);

    // A file that is no trace data file: false from the common section,
    // nothing written.
    const std::string text = (folder_.Path() / "trace.txt").string();
    EXPECT_FALSE(writer->SaveConfiguration(text, kFormattedCompressed));
    EXPECT_FALSE(std::filesystem::exists(text));
    EXPECT_FALSE(reader->LoadConfiguration(text, kFormattedCompressed));
}

}  // namespace
