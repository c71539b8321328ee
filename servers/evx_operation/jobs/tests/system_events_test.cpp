// The system events of an event trace: the code words and trace data of the
// tree, the event bits' texts read back from the CPU's trace configuration
// file through a fresh DSP configuration manager, and where the manager's
// library is loaded from.
#include <dlfcn.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "config_manager_testing/config_manager_library.h"
#include "platform/dynamic_library.h"
#include "qx_testing/in_child_process.h"
#include "trace_jobs_fixture.h"

namespace {

using namespace EvxJobsTesting;
using TargetOperations::IStringProperty;
using TargetOperations::kUnknownEventCategoryText;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using BitTexts = std::array<std::string, 4>;

// Runs ConfigureSystemEvents on trace trees made by hand and checks what it answers and leaves
// behind: the code words, the category or the error, and the event bits' texts in the CPU's
// settings file. Configure makes the call and copies the answers, while ReadBack gets the texts
// through a second manager, so they have gone through the file. A settings file can outlive the
// case that wrote it, which is why the table and the unknown-category test remove it before they
// call. The tests about where the library is loaded from each need a process that has not loaded
// it yet.
constexpr const char* kLibrary = "SigprocDeviceConfigManager";
// The manager library as the package installs it.
const std::string kInstalledLibrary = std::string(QX_BIN_DIR) + "/SigprocDeviceConfigManager.so";

class SystemEvents : public TraceJobTest {
protected:
    // Holds copies, so the checks can run after the answered property has been let go.
    struct Configured {
        Codes codes;
        std::string error;  // "" for none
        std::unique_ptr<std::string> category;  // null when none was answered
    };

    static Configured Configure(JobManagerInterface& jobs, IProperty* root)
    {
        Configured result;
        const char* error = nullptr;
        EvxPropertyKitTesting::Unchanged([&] {
            // The property is held within this lambda alone, so its text is copied out before the
            // lambda ends. A null property leaves category null, which keeps "nothing answered"
            // apart from an empty category.
            const Held<IStringProperty> category{jobs.ConfigureSystemEvents(root, result.codes, &error)};
            if (category) {
                result.category = std::make_unique<std::string>(category->GetValue());
            }
            return 0;
        });
        // The pointer stays null when the call sets no error, and a std::string must not be built
        // from null.
        result.error = error != nullptr ? error : "";
        return result;
    }

    // The four event bits as a fresh manager of the CPU reads them from its
    // file.
    static BitTexts ReadBack(const char* cpuName)
    {
        const ConfigManagerTesting::ConfigManagerLibrary library(kLibrary);
        Qx::Kel::Trace::CDeviceConfigManager* manager = library.Create(&cpuName);
        BitTexts texts;
        for (std::size_t bit = 0; bit < texts.size(); ++bit) {
            TracePropertyValue value;
            // The manager numbers the bits from 0 with no blank before the number, the trees from
            // 1: the events under "Event 4" are read back as "Event Bit3", the last of the four
            // texts.
            EXPECT_TRUE(manager->GetProperty("Event Bit" + std::to_string(bit), value));
            texts[bit] = value.text;
        }
        library.Destroy(manager);
        return texts;
    }
};

TEST_F(SystemEvents, TheTreeGivesTheCodeWordsTheTraceDataAndTheBitTexts)
{
    using Build = std::function<void(IProperty*)>;
    // Each row pairs the code words with the texts of the same tree. The prioritized row, for
    // example, expects event 7 in bit field 4 with category 3 and the flag: 7 | 4 << 16 | 3 << 20
    // | 1 << 24 = 0x1340007. The System rows use category 3 and the Stall row 2.
    const struct {
        const char* name;
        const char* cpu;
        const char* category;  // null for none
        Build build;
        Codes codes;
        BitTexts texts;
        const char* file;
    } rows[] = {
        {"a System group", kCpu, "System",
         [this](IProperty* root) { AddTicked(AddNode(root, "Event 1"), "G", {"A", "B"}); },
         {EventWord(5, 1, 3), EventWord(7, 1, 3), 60, 59}, {"G:(A|B)", "", "", ""}, "vell2-Q9x_0-TCfg.txt"},
        {"the Stall event 15 is five words", kCpu, "Stall",
         [this](IProperty* root) { AddTicked(AddNode(root, "Event 1"), "Pipeline stall", {"Pipeline stall"}); },
         {EventWord(15, 1, 2), EventWord(16, 1, 2), EventWord(17, 1, 2), EventWord(18, 1, 2), EventWord(20, 1, 2), 60,
          59},
         {"Pipeline stall", "", "", ""}, "vell2-Q9x_0-TCfg.txt"},
        {"prioritized, on the fourth bit", kCpu, "System",
         [this](IProperty* root) {
             // The mode shows in the code word, as the flag in bit 24, and not in the text, which
             // stays a plain "G:(B)".
             AddText(root, "Encoding Mode", "Prioritized");
             AddTicked(AddNode(root, "Event 4"), "G", {"B"});
         },
         {EventWord(7, 4, 3, 1), 60, 59}, {"", "", "", "G:(B)"}, "vell2-Q9x_0-TCfg.txt"},
        {"a bare event and a group joined, a group without a ticked event left out", kCpu, "System",
         [this](IProperty* root) {
             // The parts are joined with "|" in the order of the tree, a bare event by its name
             // and a group as name:(events). Event 15 gives one word here; the five-word form
             // above belongs to the Stall category.
             IProperty* bit = AddNode(root, "Event 1");
             AddTicked(bit, "Pipeline stall", {"Pipeline stall"});
             AddTicked(bit, "Shifted", {});
             AddTicked(bit, "G", {"A"});
         },
         {EventWord(15, 1, 3), EventWord(5, 1, 3), 60, 59}, {"Pipeline stall|G:(A)", "", "", ""},
         "vell2-Q9x_0-TCfg.txt"},
        {"a group of a negative id shifts its events", kCpu, "System",
         [this](IProperty* root) { AddTicked(AddNode(root, "Event Bit 3"), "Shifted", {"S1"}); },
         {EventWord(30, 3, 3), 60, 59}, {"", "", "Shifted:(S1)", ""}, "vell2-Q9x_0-TCfg.txt"},
        {"Event 2 hides Event Bit 2", kCpu, "System",
         [this](IProperty* root) {
             // The name decides and not the position: "Event Bit 2" comes first in the tree, yet
             // A's word 5 from "Event 2" is sent and B's 7 is not.
             AddTicked(AddNode(root, "Event Bit 2"), "G", {"B"});
             AddTicked(AddNode(root, "Event 2"), "G", {"A"});
         },
         {EventWord(5, 2, 3), 60, 59}, {"", "G:(A)", "", ""}, "vell2-Q9x_0-TCfg.txt"},
        {"External(8) has no event words", kCpu, "External(8)",
         [this](IProperty* root) { AddTicked(AddNode(root, "Event 1"), "G", {"A"}); }, {60, 59, 0x400000},
         {"", "", "", ""}, "vell2-Q9x_0-TCfg.txt"},
        {"Predication with a time stamp", kCpu, "Predication",
         [](IProperty* root) { AddText(root, "Additional Data", "Time Stamp"); }, {59, 60, 0x500000},
         {"", "", "", ""}, "vell2-Q9x_0-TCfg.txt"},
        {"Predication without", kCpu, "Predication", [](IProperty*) {}, {60, 0x500000}, {"", "", "", ""},
         "vell2-Q9x_0-TCfg.txt"},
        {"write and read addresses", kCpu, "Memory",
         [](IProperty* root) {
             AddBoolean(root, "Write Address", true);
             AddBoolean(root, "Read Address", true);
         },
         {60, 59, 64, 66}, {"", "", "", ""}, "vell2-Q9x_0-TCfg.txt"},
        {"the file of a CPU name with a slash and a blank", "A/B C", "System",
         [this](IProperty* root) { AddTicked(AddNode(root, "Event 1"), "G", {"A"}); },
         {EventWord(5, 1, 3), 60, 59}, {"G:(A)", "", "", ""}, "A-B_C-TCfg.txt"},
    };
    // The last row makes its interface for this CPU, whose slash and blank become "-" and "_" in
    // the file name.
    LumenTest_AddCpu("A/B C", 12);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Held<JobManagerInterface> jobs = MakeInterface(row.cpu);
        Held<IProperty> root = TraceJob("Event", "Trace On");
        AddText(root.get(), "Global Category", row.category);
        row.build(root.get());
        // Rows share a settings file, so one left by an earlier row would satisfy the existence
        // check without a write.
        std::filesystem::remove(SettingsFile(row.file));
        const Configured configured = Configure(*jobs, root.get());
        EXPECT_EQ(configured.error, "");
        // Has to be an ASSERT, as the next line dereferences the category.
        ASSERT_NE(configured.category, nullptr);
        EXPECT_EQ(*configured.category, row.category);
        EXPECT_THAT(configured.codes, ElementsAreArray(row.codes));
        // Checked before ReadBack creates another manager, so the file found here comes from the
        // call under test.
        EXPECT_TRUE(std::filesystem::exists(SettingsFile(row.file)));
        EXPECT_EQ(ReadBack(row.cpu), row.texts);
    }
}

TEST_F(SystemEvents, AnUnknownCategoryIsReportedWithNothingAppendedOrWritten)
{
    std::filesystem::remove(SettingsFile("vell2-Q9x_0-TCfg.txt"));
    // A missing category, an unknown one and a nearly right one: the trailing blank in "System "
    // is enough to make it unknown, so the match is exact.
    for (const char* category : {static_cast<const char*>(nullptr), "Bogus", "System "}) {
        SCOPED_TRACE(category != nullptr ? category : "none");
        Held<IProperty> root = TraceJob("Event", "Trace On");
        if (category != nullptr) {
            AddText(root.get(), "Global Category", category);
        }
        // Under "System" this event would give a code word and a text, so the empty results are
        // due to the category and not to an empty tree.
        AddTicked(AddNode(root.get(), "Event 1"), "G", {"A"});
        const Configured configured = Configure(*jobs_, root.get());
        EXPECT_EQ(configured.error, kUnknownEventCategoryText);
        EXPECT_EQ(configured.category, nullptr);
        EXPECT_THAT(configured.codes, IsEmpty());
    }
    EXPECT_FALSE(std::filesystem::exists(SettingsFile("vell2-Q9x_0-TCfg.txt")));
}

TEST_F(SystemEvents, ExternalEventsKeepTheirIdAndBitWithTheFlagInTheSignalClass)
{
    Held<IProperty> root = NewJob("Trace");
    IProperty* list = AddNode(root.get(), "Event 1");
    AddTicked(list, "Ext 3", {"Ext 3"});
    AddTicked(list, "G", {"B"});
    // The list starts with a code in it to show that the call appends. It returns the number of
    // codes it added, 2, and not the list's new length of 3.
    Codes codes = {1};
    EXPECT_EQ(jobs_->GetExternalEventsForBit(list, codes, 2, true), 2u);
    // These words differ from EventWord: the bit goes in as given, without 1 added, and the flag
    // sits in bit 28. B, event 7 in the system event words, is 3007 here, so its word is 3007 | 2
    // << 16 | 4 << 20 | 1 << 28 = 0x10420BBF.
    EXPECT_THAT(codes, ElementsAre(1u, 4003u | 2u << 16 | 4u << 20 | 1u << 28, 3007u | 2u << 16 | 4u << 20 | 1u << 28));
    Codes plain;
    EXPECT_EQ(jobs_->GetExternalEventsForBit(list, plain, 0, false), 2u);
    EXPECT_THAT(plain, ElementsAre(4003u | 4u << 20, 3007u | 4u << 20));
    // A null list counts as one without events and returns 0.
    EXPECT_EQ(jobs_->GetExternalEventsForBit(nullptr, plain, 0, false), 0u);
}

// The library loads once a process: these run in a process of their own.
TEST_F(SystemEvents, AnAbsoluteLumenBinFolderIsWhereTheLibraryIsLoadedFrom)
{
    QxTesting::InFreshProcess([this] {
        const QxTesting::TemporaryFolder bin;
        const std::filesystem::path copy = bin.Path() / "SigprocDeviceConfigManager.so";
        std::filesystem::copy_file(kInstalledLibrary, copy);
        environment_.Set("LUMEN_BIN", bin.Path().string());
        const std::filesystem::path before = std::filesystem::current_path();
        Held<IProperty> root = SystemEventTrace("Trace On");
        const Configured configured = Configure(*jobs_, root.get());
        QxTesting::ChildRequire(std::filesystem::current_path() == before, "the working directory is unchanged");
        // RTLD_NOLOAD loads nothing: it gives a handle only when the library is already in the
        // process. That handle adds a reference, which dlclose gives back.
        void* loaded = ::dlopen(copy.c_str(), RTLD_NOW | RTLD_NOLOAD);
        QxTesting::ChildRequire(loaded != nullptr, "the copy is loaded");
        QxTesting::ChildRequire(Platform::LibraryPath(loaded) == copy.string(), "the copy's path");
        ::dlclose(loaded);
        // Both files have the same base name, so the full path has to be asked for to tell them
        // apart.
        QxTesting::ChildRequire(::dlopen(kInstalledLibrary.c_str(), RTLD_NOW | RTLD_NOLOAD) == nullptr,
                                "the installed library is not loaded");
        QxTesting::ChildRequire(std::filesystem::exists(SettingsFile("vell2-Q9x_0-TCfg.txt")), "the file is written");
        // The words of G's events A and B, then 60 and 59.
        QxTesting::ChildRequire(configured.codes.size() == 4, "the codes are built");
    });
}

TEST_F(SystemEvents, ARelativeLumenBinFolderIsNotSearched)
{
    QxTesting::InFreshProcess([this] {
        environment_.Set("LUMEN_BIN", "relative/bin");
        Held<IProperty> root = SystemEventTrace("Trace On");
        // The answers are dropped, as this test asks just which file was loaded.
        Configure(*jobs_, root.get());
        void* loaded = ::dlopen(kInstalledLibrary.c_str(), RTLD_NOW | RTLD_NOLOAD);
        QxTesting::ChildRequire(loaded != nullptr, "the library is loaded by its base name");
        ::dlclose(loaded);
    });
}

TEST_F(SystemEvents, WithoutTheLibraryNoFileIsWrittenAndTheCodesAreBuilt)
{
    QxTesting::InFreshProcess([this] {
        // Names the manager library as one that cannot be loaded, which has to be set before the
        // first call that needs it.
        environment_.Set(Platform::kUnloadableLibrariesVariable, kLibrary);
        Held<IProperty> root = SystemEventTrace("Trace On");
        const Configured configured = Configure(*jobs_, root.get());
        // Neither the code words nor the category depend on the manager; without it just the
        // settings file is lost.
        QxTesting::ChildRequire(configured.codes == Codes{EventWord(5, 1, 3), EventWord(7, 1, 3), 60, 59},
                                "the codes are built");
        QxTesting::ChildRequire(configured.category != nullptr && *configured.category == "System", "the category");
        QxTesting::ChildRequire(!std::filesystem::exists(SettingsFile("vell2-Q9x_0-TCfg.txt")), "no file");
    });
}

}  // namespace
