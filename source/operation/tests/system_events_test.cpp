// A module loads its configuration-manager library once and keeps it: the
// tests of this program share one LUMEN_BIN folder holding the fake library,
// and the cases that need the library missing, or found elsewhere, run in the
// program started afresh.
#include <dlfcn.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "disabled_item.h"
#include "evx_property_kit_testing/kit_test.h"
#include "evxt_framework_testing/fake_config_manager.h"
#include "evxt_framework_testing/job_trees.h"
#include "evxt_framework_testing/recording_job_target.h"
#include "job_manager_interface.h"
#include "lumenToolsError.h"
#include "platform/dynamic_library.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "uDll.h"
#include "uLogManager.h"

namespace {

using namespace TargetOperations;
using namespace EvxPropertyKitTesting;
using namespace EvxFrameworkTesting;
using Codes = std::vector<std::uint32_t>;
using Texts = std::vector<std::string>;

// A code of the job manager's own collector, which has no signal class.
std::uint32_t Code(std::uint32_t number, std::uint32_t bitField, std::uint32_t category, std::uint32_t encoding)
{
    // The fields do not overlap as long as the number stays below 0x10000 and the bit field and
    // category below 16. Code(17, 1, 1, 1) gives 0x11 | 0x10000 | 0x100000 | 0x1000000 =
    // 0x1110011.
    return number | bitField << 16 | category << 20 | encoding << 24;
}

// These two codes carry no bit, category or encoding and are appended after the event codes. Most
// categories put the program address before the time stamp, and the tests compare that order too.
constexpr std::uint32_t kProgramAddress = 60;
constexpr std::uint32_t kTimeStamp = 59;

// A folder for the whole program, removed by the process that made it (not
// by the children it forks).
class ProgramFolder {
public:
    // The process id in the name keeps test programs running at the same time apart.
    ProgramFolder()
        : owner_(::getpid()),
          path_(std::filesystem::temp_directory_path() / ("qx_lumen_bin_" + std::to_string(owner_)))
    {
        std::filesystem::create_directories(path_);
    }
    ~ProgramFolder()
    {
        // A forked child inherits this object and would run the destructor on exit, deleting the
        // folder while the parent still uses it. The ids differ in the child, so it leaves the
        // folder alone.
        if (::getpid() == owner_) {
            // The error code overload is used so that a failed removal cannot throw out of the
            // destructor.
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    // Has to stay declared before path_: members are initialized in declaration order, and the
    // path is built from this id.
    pid_t owner_;
    std::filesystem::path path_;
};

// The program's LUMEN_BIN folder, with the fake library in it.
const std::filesystem::path& LumenBin()
{
    // Made at the first call and kept until the program ends, so the path stays valid for a
    // library loaded from it.
    static const ProgramFolder folder;
    FakeConfigManager::Install(folder.Path());
    return folder.Path();
}

// A job made by hand with the "Global Category".
Held<IProperty> HandJob(const char* category)
{
    // The job has no more than this one text, so a test adds just the nodes its case is about. The
    // caller's Held owns the tree, including what is added to it later.
    Held<IProperty> root = NewJob("Trace");
    AddText(root.get(), "Global Category", category);
    return root;
}

// A bit list holding ticked copies of the database's events.
IProperty* AddBitList(int database, IProperty* root, const char* name, std::initializer_list<const char*> events)
{
    IProperty* list = AddNode(root, name);
    for (const char* event : events) {
        // The event is copied from the database with its id, which is what the codes are later
        // made from; ticking marks it as chosen.
        Tick(AddFromDatabase(database, list, event));
    }
    return list;
}

// Runs the configuration against the fake library and gathers its three results: the codes, the
// recorded library calls and the settings file. The environment points the library at a settings
// folder of the test's own, and the fake's record starts empty in each test.
class SystemEvents : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        // The variable has to be set before the first configuration, since that is when the
        // library is looked for.
        environment_.Set("LUMEN_BIN", LumenBin().string());
        environment_.Set("QX_TRACE_SETTINGS_DIR", settings_.Path().string());
        fake_.Reset();
    }

    struct Configured {
        Codes codes;
        // The "Global Category" value answered; null when none was.
        std::unique_ptr<std::string> category;
    };

    Configured Configure(JobManagerInterface& manager, IProperty* root)
    {
        Configured result;
        // The call is wrapped so that configuring is also checked to leave things unchanged. The
        // wrapper expects a value from the lambda, hence the plain 0.
        Unchanged([&] {
            // The returned property belongs to the caller. Held releases it at the end of the
            // lambda, so its text is copied out before that.
            const Held<IStringProperty> category{manager.ConfigureSystemEvents(root, result.codes, errors_.Callback())};
            if (category) {
                result.category = std::make_unique<std::string>(category->GetValue());
            }
            return 0;
        });
        return result;
    }

    // A trace job from the database whose "Global Category" offers its
    // events in the four event bits.
    Held<IProperty> TraceJob(const char* category)
    {
        Held<IProperty> root = DatabaseJob(database_, "Trace");
        Choose(database_, root.get(), "Global Category", category);
        return root;
    }

    // Ticks the named events below the node; a ticked group shows its events.
    void TickShown(IProperty* node, std::initializer_list<const char*> names)
    {
        // The order of the names counts: "L1D" has to be ticked and updated first, because "Miss"
        // and "Hit" can be found only after the group shows them.
        for (const char* name : names) {
            IProperty* event = manager_.PropertyFind(node, name);
            Tick(event);
            // A fatal failure leaves this helper, not the test that called it, so the test goes on
            // with the events ticked so far.
            ASSERT_TRUE(UpdateSubProperties(database_, event)) << name;
        }
    }

    // The descriptions set, as the fake recorded them.
    Texts EventBitCalls() const
    {
        Texts calls;
        for (const std::string& call : fake_.Calls()) {
            // Searching backwards from position 0 can match at the start only, which makes this a
            // prefix test.
            if (call.rfind("SetTraceProperty ", 0) == 0) {
                calls.push_back(call);
            }
        }
        return calls;
    }

    static std::string EventBitCall(int bit, const std::string& text)
    {
        // The bits count from 0 here, while the job's lists count from 1: the list "Event 2" ends
        // up as "Event Bit1".
        return "SetTraceProperty Event Bit" + std::to_string(bit) + " = " + text + " (kind 6, number 0)";
    }

    Texts SettingsFile(const char* name) const { return QxTesting::ReadLines(settings_.Path() / name); }

    QxTesting::TemporaryFolder settings_;
    QxTesting::ScopedEnvironment environment_;
    // Constructed before SetUp runs, so the library file is in place by the time LUMEN_BIN is set
    // to its folder.
    FakeConfigManager fake_{LumenBin()};
    int database_ = TestDatabase();
    // The name holds a slash and a space on purpose of the file name checks: the settings file
    // replaces them by a hyphen and an underscore.
    JobManagerInterface manager_{"DSP_0/core 1"};
    ErrorRecorder errors_;
};

TEST_F(SystemEvents, EventBitsBecomeCodesAndDescriptionsInTheCpusTraceConfiguration)
{
    Held<IProperty> root = TraceJob("Memory");
    Choose(database_, root.get(), "Encoding Mode", "Prioritized");
    // Ticking the group alone gives no code. The two leaves below it do, and the group's name
    // appears in the description as "L1D:(Miss|Hit)".
    TickShown(manager_.PropertyFind(root.get(), "Event 1"), {"L1D", "Miss", "Hit"});

    const Configured result = Configure(manager_, root.get());
    // "Prioritized" sets the encoding field to 1, so Miss becomes 0x1110011 and Hit 0x1110012; the
    // two plain codes follow.
    EXPECT_EQ(result.codes, (Codes{Code(17, 1, 1, 1), Code(18, 1, 1, 1), kProgramAddress, kTimeStamp}));
    ASSERT_NE(result.category, nullptr);
    EXPECT_EQ(*result.category, "Memory");
    EXPECT_TRUE(errors_.Reports().empty());
    // The calls are compared in order: the descriptions must be set before the configuration is
    // saved, and the manager destroyed last. The database job has four bit lists, so the unused
    // ones are set to an empty text.
    EXPECT_EQ(fake_.Calls(), (Texts{"CreateDeviceConfigManager DSP_0/core 1", EventBitCall(0, "L1D:(Miss|Hit)"),
                                    EventBitCall(1, ""), EventBitCall(2, ""), EventBitCall(3, ""),
                                    "SaveConfiguration DSP_0-core_1-TCfg.txt 1 for DSP_0/core 1",
                                    "DestroyDeviceConfigManager"}));
    EXPECT_EQ(fake_.LiveManagers(), 0);
    // The file's own "Encoding Mode" stays 0 although the job chose "Prioritized": that choice
    // goes into the codes, and the descriptions are what this configuration writes.
    EXPECT_EQ(SettingsFile("DSP_0-core_1-TCfg.txt"),
              (Texts{"Trace Mode = 0", "Encoding Mode = 0", "Sync Frequency = 0", "Number of XEG = 0",
                     "Memory Mode = 0", "CEMU Status = 0", "Event Bit0 = L1D:(Miss|Hit)", "Event Bit1 = ",
                     "Event Bit2 = ", "Event Bit3 = ", "ZEL_Protocol = 0"}));
}

TEST_F(SystemEvents, BitListsAndTheirDescriptions)
{
    // The text is 130 characters long, 10 more than are kept. It names an event of the database,
    // so the two have to be changed together.
    const std::string longName = "Event With A Description Longer Than The Configuration Keeps With A Description "
                                 "Longer Than The Configuration Keeps With A Descrip";
    ASSERT_EQ(longName.size(), 130u);
    // Each row builds a small job by hand and lists what it must give. A description is expected
    // just for a bit whose list is in the job, so a row with one list has one call and a row
    // without lists has none.
    const struct {
        const char* name;
        const char* category;
        std::function<void(IProperty*, int)> lists;
        Codes codes;
        Texts descriptions;
    } cases[] = {
        {"\"Event Bit 2\" stands in for \"Event 2\"", "Memory",
         [](IProperty* r, int d) { AddBitList(d, r, "Event Bit 2", {"Load"}); },
         {Code(1, 2, 1, 0), kProgramAddress, kTimeStamp}, {EventBitCall(1, "Load")}},
        {"\"Event 2\" comes first", "Memory",
         [](IProperty* r, int d) {
             AddBitList(d, r, "Event Bit 2", {"Load"});
             AddBitList(d, r, "Event 2", {"Store"});
         },
         {Code(2, 2, 1, 0), kProgramAddress, kTimeStamp}, {EventBitCall(1, "Store")}},
        {"two leaves join without a separator", "Memory",
         [](IProperty* r, int d) { AddBitList(d, r, "Event 1", {"A", "B"}); },
         {Code(31, 1, 1, 0), Code(32, 1, 1, 0), kProgramAddress, kTimeStamp}, {EventBitCall(0, "AB")}},
        {"a long description is cut to 120 characters", "Memory",
         [&](IProperty* r, int d) { AddBitList(d, r, "Event 1", {longName.c_str()}); },
         {Code(33, 1, 1, 0), kProgramAddress, kTimeStamp}, {EventBitCall(0, longName.substr(0, 120))}},
        {"a composite stall is five codes", "Stall",
         [](IProperty* r, int d) { AddBitList(d, r, "Event 4", {"Pipeline"}); },
         {Code(15, 4, 2, 0), Code(16, 4, 2, 0), Code(17, 4, 2, 0), Code(18, 4, 2, 0), Code(20, 4, 2, 0),
          kProgramAddress, kTimeStamp},
         {EventBitCall(3, "Pipeline")}},
        {"external events are not collected from the bits", "External(8)",
         [](IProperty* r, int d) { AddBitList(d, r, "Event 1", {"Load"}); },
         {kProgramAddress, kTimeStamp, 0x400000}, {EventBitCall(0, "")}},
        {"predication with a time stamp and both addresses", "Predication",
         [](IProperty* r, int) {
             // The flags add one code each at the end, 64 for writing and 66 for reading. Asking
             // for the time stamp puts it in front of the program address here, the reverse of the
             // other categories.
             AddText(r, "Additional Data", "Time Stamp");
             AddBoolean(r, "Write Address", true);
             AddBoolean(r, "Read Address", true);
         },
         {kTimeStamp, kProgramAddress, 0x500000, 64, 66}, {}},
        {"predication without a time stamp", "Predication",
         [](IProperty* r, int) { AddText(r, "Additional Data", "Cycles"); }, {kProgramAddress, 0x500000}, {}},
        {"system events and read addresses", "System", [](IProperty* r, int) { AddBoolean(r, "Read Address", true); },
         {kProgramAddress, kTimeStamp, 66}, {}},
    };
    for (const auto& row : cases) {
        // The rows share one loop, so the row's name is attached to a failure to tell which case
        // it came from.
        SCOPED_TRACE(row.name);
        // The fake collects calls until it is reset; without this a row would also see the
        // descriptions of the rows before it.
        fake_.Reset();
        Held<IProperty> root = HandJob(row.category);
        row.lists(root.get(), database_);
        const Configured result = Configure(manager_, root.get());
        EXPECT_EQ(result.codes, row.codes);
        ASSERT_NE(result.category, nullptr);
        EXPECT_EQ(*result.category, row.category);
        EXPECT_EQ(EventBitCalls(), row.descriptions);
        // Each configuration makes its own manager and has to destroy it again before it returns.
        EXPECT_EQ(fake_.LiveManagers(), 0);
    }
    EXPECT_TRUE(errors_.Reports().empty());
}

TEST_F(SystemEvents, AnUnknownCategoryIsReportedAndNothingIsSaved)
{
    // Three ways to have no usable category: an unknown value, no property at all, and a property
    // that is a boolean instead of a text.
    Held<IProperty> bus = HandJob("Bus");
    Held<IProperty> none = NewJob("Trace");
    Held<IProperty> notText = NewJob("Trace");
    AddBoolean(notText.get(), "Global Category", true);
    for (IProperty* root : {bus.get(), none.get(), notText.get()}) {
        errors_.Clear();
        const Configured result = Configure(manager_, root);
        EXPECT_EQ(result.category, nullptr);
        EXPECT_TRUE(result.codes.empty());
        // The reports are cleared for each root, so this also shows that the message comes once
        // per configuration and not once per bit.
        EXPECT_EQ(errors_.Messages(), Texts{"Unknown Event Category"});
    }
    EXPECT_TRUE(fake_.Calls().empty()) << "no manager is made";
    EXPECT_TRUE(std::filesystem::is_empty(settings_.Path()));
}

TEST_F(SystemEvents, TheJobManagersOwnCodesHaveNoSignalClass)
{
    Held<IProperty> cases{GetPropertyFromDB(database_, "Event Code Cases")};
    Codes codes;
    std::string text;
    // The mask has all bits set so that no event is filtered out by it, and the bit field is 0,
    // which leaves the number and the category in the codes.
    EXPECT_EQ(Unchanged([&] {
                  return manager_.GetEventsForBit(cases.get(), codes, 0xFFFFFFFF, 0, 0, true, &text, nullptr);
              }),
              2u);
    // The category of an event without one given is its id / 1000 when that
    // is 1 to 4: 3015 is a system event, 5015 none.
    EXPECT_EQ(codes, (Codes{Code(15, 0, 3, 0), Code(15, 0, 0, 0)}));
    EXPECT_EQ(text, "Event Code Cases:(Timer Tick|Predicate Hit)");
}

TEST_F(SystemEvents, ExternalEventsOfABit)
{
    Held<IProperty> root = NewJob("Trace");
    IProperty* list = AddBitList(database_, root.get(), "Event 1", {"Load", "Store", "L1D"});
    // Unticked again, so Store stands for an event that is listed but not chosen.
    Tick(manager_.PropertyFind(list, "Store"), false);
    // The group has to show its events before "Hit" can be found below it. "Miss" stays unticked.
    ASSERT_TRUE(UpdateSubProperties(database_, manager_.PropertyFind(list, "L1D")));
    Tick(manager_.PropertyFind(list, "Hit"));
    // Ticked but made by hand rather than copied from the database; it must not add a code.
    AddBoolean(list, "Made Here", true);

    for (const bool flag : {false, true}) {
        // The list starts with a code in it to show that new ones are appended and the old one is
        // kept.
        Codes codes{7};
        EXPECT_EQ(Unchanged([&] { return manager_.GetExternalEventsForBit(list, codes, 2, flag); }), 2u);
        // External codes keep the whole id, not its last three digits. For bit 2 the Load event is
        // 1001 | 0x20000 | 0x400000 = 0x4203E9, and the flag adds 0x10000000 to that.
        const std::uint32_t external = 2u << 16 | 4u << 20 | (flag ? 0x10000000u : 0u);
        EXPECT_EQ(codes, (Codes{7, 1001 | external, 1018 | external})) << "flag " << flag;
    }
    Codes none;
    // A missing list counts as one without events: the answer is 0 and the codes stay as they
    // were.
    EXPECT_EQ(manager_.GetExternalEventsForBit(nullptr, none, 0, true), 0u);
    EXPECT_TRUE(none.empty());
}

// Keeps the codes its system-event configuration made.
class CodesSpy : public JobManagerInterface {
public:
    using JobManagerInterface::JobManagerInterface;

    IStringProperty* ConfigureSystemEvents(IProperty* root, std::vector<std::uint32_t>& codes,
                                           JobErrorCallback* callback) override
    {
        // The base class does the real work. Its result is passed on untouched, so the caller
        // still owns the property as without the spy.
        IStringProperty* category = JobManagerInterface::ConfigureSystemEvents(root, codes, callback);
        // A copy is needed because the vector belongs to the caller, which does not hand it out
        // when the configuration runs inside AddJob.
        configured = codes;
        return category;
    }

    Codes configured;
};

TEST_F(SystemEvents, AnEventTraceJobEndToEnd)
{
    CodesSpy manager("DSP_0/core 1");
    Held<IProperty> root = TraceJob("Memory");
    Choose(database_, root.get(), "Trace Type", "Event");
    Choose(database_, root.get(), "Encoding Mode", "Prioritized");
    TickShown(manager.PropertyFind(root.get(), "Event 1"), {"L1D", "Miss"});
    // Bits 1 and 3 are used and bit 2 is left empty, so a mix-up of neighbouring bits would show
    // in the codes and in the file.
    TickShown(manager.PropertyFind(root.get(), "Event 3"), {"Load", "Store"});

    DisabledItem* item = nullptr;
    // The answer -1 stands for no running job of its own here. What the job claims comes back
    // through the item, which the caller has to delete.
    EXPECT_EQ(Unchanged([&] { return manager.AddJob(root.get(), &item, false, -1, errors_.Callback()); }), -1);
    ASSERT_NE(item, nullptr);
    const std::unique_ptr<DisabledItem> claim(item);
    EXPECT_STREQ(item->GetPropertyName(), "Global Category");
    EXPECT_STREQ(item->GetPropertyValue(), "Memory");
    EXPECT_EQ(item->GetNumJobs(), 1);
    // The item is tied to the same number the call answered.
    EXPECT_EQ(item->GetJob(0), -1);
    // The codes go by bit and then by event: one for bit 1, two for bit 3, then the two plain
    // ones.
    EXPECT_EQ(manager.configured, (Codes{Code(17, 1, 1, 1), Code(1, 3, 1, 1), Code(2, 3, 1, 1), kProgramAddress,
                                         kTimeStamp}));
    EXPECT_TRUE(errors_.Reports().empty());
    EXPECT_EQ(SettingsFile("DSP_0-core_1-TCfg.txt"),
              (Texts{"Trace Mode = 0", "Encoding Mode = 0", "Sync Frequency = 0", "Number of XEG = 0",
                     "Memory Mode = 0", "CEMU Status = 0", "Event Bit0 = L1D:(Miss)", "Event Bit1 = ",
                     "Event Bit2 = LoadStore", "Event Bit3 = ", "ZEL_Protocol = 0"}));
    EXPECT_EQ(fake_.LiveManagers(), 0);
}

TEST_F(SystemEvents, ConfigurationsOfTwoCpusDoNotMix)
{
    // Repeating the configuration gives the two threads many chances to overlap.
    constexpr int kRounds = 10;
    JobManagerInterface first("Core A");
    JobManagerInterface second("Core B");
    // The trees are built before the threads start and each thread reads its own, so what the
    // threads share is the library and its loading.
    Held<IProperty> firstJob = HandJob("Memory");
    AddBitList(database_, firstJob.get(), "Event 1", {"Load"});
    Held<IProperty> secondJob = HandJob("Memory");
    AddBitList(database_, secondJob.get(), "Event 1", {"Store"});

    const auto configure = [](JobManagerInterface* manager, IProperty* root) {
        for (int round = 0; round < kRounds; ++round) {
            Codes codes;
            // The property is released in each round by the thread that got it. No error callback
            // is passed, as none is needed to save.
            const Held<IStringProperty> category{manager->ConfigureSystemEvents(root, codes, nullptr)};
        }
    };
    std::thread one(configure, &first, firstJob.get());
    std::thread other(configure, &second, secondJob.get());
    one.join();
    other.join();

    int saves = 0;
    for (const std::string& call : fake_.Calls()) {
        if (call.rfind("SaveConfiguration ", 0) == 0) {
            ++saves;
            // A name from one CPU paired with the file of the other would match neither text and
            // fail here.
            EXPECT_TRUE(call == "SaveConfiguration Core_A-TCfg.txt 1 for Core A" ||
                        call == "SaveConfiguration Core_B-TCfg.txt 1 for Core B")
                << call;
        }
    }
    // Two CPUs with 10 rounds each make 20 saves; fewer would mean that a configuration was lost.
    EXPECT_EQ(saves, 2 * kRounds);
    // The last save of each CPU decides what its file holds, and it must be that CPU's own event.
    EXPECT_THAT(SettingsFile("Core_A-TCfg.txt"), ::testing::Contains("Event Bit0 = Load"));
    EXPECT_THAT(SettingsFile("Core_B-TCfg.txt"), ::testing::Contains("Event Bit0 = Store"));
    EXPECT_EQ(fake_.LiveManagers(), 0);
}

// The manager reads its CPU's name through the pointer it was given for as
// long as it lives, also after the job manager that asked for it is gone and
// another CPU's manager was made.
TEST_F(SystemEvents, AManagerKeepsItsCpusNameForItsWholeLife)
{
    auto gone = std::make_unique<JobManagerInterface>("DSP_1/core 0 of the second cluster");
    // The manager is asked for directly, so the test has to destroy it itself at the end.
    Qx::Kel::Trace::CDeviceConfigManager* kept = GetQ4xCfgMgr(*gone);
    ASSERT_NE(kept, nullptr);
    // Releasing the job manager before the name is read again is the point of the test: a name
    // still kept in it would be freed memory by now.
    gone.reset();
    JobManagerInterface other("Core B");
    Qx::Kel::Trace::CDeviceConfigManager* second = GetQ4xCfgMgr(other);
    ASSERT_NE(second, nullptr);

    // Clears the recorded calls while the two managers stay usable, so the list below holds just
    // the two saves.
    fake_.Reset();
    kept->SaveConfiguration("kept.txt", 1);
    second->SaveConfiguration("second.txt", 1);
    EXPECT_THAT(fake_.Calls(),
                ::testing::ElementsAre("SaveConfiguration kept.txt 1 for DSP_1/core 0 of the second cluster",
                                       "SaveConfiguration second.txt 1 for Core B"));
    fake_.Destroy(kept);
    fake_.Destroy(second);
    EXPECT_EQ(fake_.LiveManagers(), 0);
}

// A property of another library whose sub-properties are the given ones.
class ForeignParent : public ForeignProperty {
public:
    // The children are borrowed: the constructor takes no reference, so they have to outlive this
    // object.
    ForeignParent(const char* name, std::vector<IProperty*> children)
        : ForeignProperty(name), children_(std::move(children))
    {
    }
    unsigned GetNumSubProperties() override { return static_cast<unsigned>(children_.size()); }
    void GetSubProperties(IProperty** subProperties) override
    {
        for (IProperty* child : children_) {
            // The receiver releases what it is given, so each pointer handed out needs a reference
            // of its own.
            child->AddRef();
            *subProperties++ = child;
        }
    }

private:
    std::vector<IProperty*> children_;
};

// A bit list whose sub-properties cannot be fetched.
class UnreadableList : public ForeignProperty {
public:
    using ForeignProperty::ForeignProperty;
    // The count has to be above 0, otherwise a caller would have no reason to fetch the
    // sub-properties and the exception would not be met.
    unsigned GetNumSubProperties() override { return 1; }
    void GetSubProperties(IProperty**) override { throw std::runtime_error("unreadable"); }
};

// Fails at the point where the events of a bit are collected, before a manager is involved.
class ThrowingWalk : public JobManagerInterface {
public:
    using JobManagerInterface::JobManagerInterface;
    std::uint32_t GetEventsForBit(IProperty*, std::vector<std::uint32_t>&, std::uint32_t, std::int32_t, std::int32_t,
                                  bool, std::string*, bool*) override
    {
        throw std::runtime_error("walk");
    }
};

// Fails after the system events were configured, while the trace job goes on to look for its
// trigger. It throws the tools' own error class, whose text is expected in the log.
class UnreadableTrigger : public JobManagerInterface {
public:
    using JobManagerInterface::JobManagerInterface;
    void PropertyGetTriggerLocation(IProperty*, JobDescriptor&) override
    {
        throw Qx::Kel::Lumen::lumenToolsError("Trigger unreadable", Qx::Kel::Lumen::lumenToolsError::Error);
    }
};

TEST_F(SystemEvents, FailingCallsAreLoggedAndTheConfigurationGoesOn)
{
    QxTesting::TemporaryFolder logFolder;
    // The log is set up from the environment for a whole process, so a child makes it and the
    // test's own process stays without one. The child's answer comes back as a text.
    const std::string report = QxTesting::InChildProcess(logFolder, [&] {
        QxTesting::ScopedEnvironment logging;
        // The variables have to be set before CreateLog, which is given the names of the switch
        // and of the folder variable.
        logging.Set("USERPROFILE", logFolder.Path().string());
        logging.Set("QX_TRACE_LOGGING", "1");
        logging.Set("QX_TRACE_LOGGING_DIR", logFolder.Path().string());
        QxTesting::ChildRequire(
            QX_KEL::uLogManager::Instance().CreateLog("trace.txt", "QX_TRACE_LOGGING", "QX_TRACE_LOGGING_DIR", false),
            "the trace log is made");

        // Two used bits make two calls that set a description, which is how a failure of the first
        // can be seen not to stop the second.
        Held<IProperty> twoBits = HandJob("Memory");
        AddBitList(database_, twoBits.get(), "Event 1", {"Load"});
        AddBitList(database_, twoBits.get(), "Event 2", {"Store"});
        std::string outcomes;
        const auto outcome = [&](const char* name, JobManagerInterface& manager, IProperty* root) {
            Codes codes;
            const Held<IStringProperty> category{manager.ConfigureSystemEvents(root, codes, nullptr)};
            const std::filesystem::path saved = settings_.Path() / "Core_0-TCfg.txt";
            // One line per case: the number of codes, whether a category was answered, whether the
            // file exists, and how many managers are left over.
            outcomes += std::string(name) + ": " + std::to_string(codes.size()) + " codes" +
                        (category ? ", category" : "") + (std::filesystem::exists(saved) ? ", saved" : "") + ", " +
                        std::to_string(fake_.LiveManagers()) + " managers\n";
            // The cases share one file name, so the file is removed to keep it from counting for
            // the next case. Removing a file that is not there is no error.
            std::filesystem::remove(saved);
        };
        JobManagerInterface manager("Core 0");
        for (const char* operation :
             {"CreateDeviceConfigManager", "SetTraceProperty", "SaveConfiguration", "DestroyDeviceConfigManager"}) {
            // Takes back the failure planned in the round before, so one operation fails at a
            // time.
            fake_.Reset();
            fake_.Throw(operation);
            outcome(operation, manager, twoBits.get());
        }
        fake_.Reset();

        // The job comes from another library in this case, so its children are built as single
        // properties and handed out by the foreign parent.
        Held<IProperty> category = AdoptProperty(StringProperty::Construct(NameAndDescription("Global Category", ""),
                                                                           "Memory"));
        Held<IProperty> encoding = AdoptProperty(StringProperty::Construct(NameAndDescription("Encoding Mode", ""),
                                                                           "Normal"));
        UnreadableList list("Event 1");
        ForeignParent foreignJob("Type", {category.get(), encoding.get(), &list});
        outcome("GetSubProperties", manager, &foreignJob);
        ThrowingWalk walk("Core 0");
        outcome("GetEventsForBit", walk, twoBits.get());

        UnreadableTrigger trigger("Core 0");
        Held<IProperty> startTrace = HandJob("Memory");
        AddText(startTrace.get(), "Trace Type", "Event");
        AddText(startTrace.get(), "Actions", "Start Trace");
        DisabledItem* item = nullptr;
        // The category is claimed even though reading the trigger fails afterwards, so the item
        // exists and has to be deleted here.
        trigger.DoTrace(startTrace.get(), &item, nullptr);
        QxTesting::ChildRequire(item != nullptr, "the category is claimed");
        delete item;
        return outcomes;
    });
    // A failing library call costs at most the saved file: the 4 codes (Load, Store, program
    // address, time stamp) and the category still come back. A failure while reading the events
    // gives neither codes nor category.
    EXPECT_EQ(report, "CreateDeviceConfigManager: 4 codes, category, 0 managers\n"
                      "SetTraceProperty: 4 codes, category, saved, 0 managers\n"
                      "SaveConfiguration: 4 codes, category, 0 managers\n"
                      "DestroyDeviceConfigManager: 4 codes, category, saved, 0 managers\n"
                      "GetSubProperties: 0 codes, 0 managers\n"
                      "GetEventsForBit: 0 codes, 0 managers\n");

    Texts errorRecords;
    for (const std::string& line : QxTesting::ReadLines(logFolder / "trace.txt")) {
        const std::string::size_type text = line.find(" | ");
        // An error record begins with its level, and the message follows the first separator. The
        // 3 skips the separator's own characters, leaving the bare message to compare.
        if (line.rfind("    E ", 0) == 0 && text != std::string::npos) {
            errorRecords.push_back(line.substr(text + 3));
        }
    }
    // The records are in the order of the cases. The SetTraceProperty message is there twice, once
    // for each of the two bits.
    EXPECT_EQ(errorRecords, (Texts{"EVXOperationServer: Exception to call GetQ4xCfgMgr()",
                                   "EVXOperationServer: Exception to call SetTraceProperty()",
                                   "EVXOperationServer: Exception to call SetTraceProperty()",
                                   "EVXOperationServer: Exception to call SaveConfiguration()",
                                   "EVXOperationServer: Exception to call DestroyDeviceConfigManager()",
                                   "EVXOperationServer: Exception to call GetSubProperties()",
                                   "EVXOperationServer: Exception to call GetEventsForBit()",
                                   "EVXOperationServer: Exception in function DoEventTraceByTrigger(): "
                                   "Trigger unreadable"}));
}

// Runs the scenario in this program started again for this one test, so that
// no library this process loaded is there. The scenario passes by answering
// true; it says on standard error why it fails.
void InFreshProcess(const std::function<bool()>& scenario)
{
    // The style is a setting of the whole program, so it is put back afterwards for death tests
    // that follow.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style starts the program again and runs the test up to this statement, so
    // code in front of it runs in the new process too. The scenario has returned before exit is
    // called, which gives its folders and environment the chance to clean up.
    EXPECT_EXIT(std::exit(scenario() ? 0 : 1), ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

// Configures a memory trace job with one event on "Core 0" and tells whether
// the codes came back and the configuration was saved as expected.
bool ConfigureOneEvent(bool saved, int database = CreatePropertyDBByName(kTestDatabase, 0))
{
    QxTesting::TemporaryFolder settings;
    QxTesting::ScopedEnvironment environment;
    // Only the settings folder is set here. Where the library is looked for is left to the
    // scenario that calls this.
    environment.Set("QX_TRACE_SETTINGS_DIR", settings.Path().string());
    JobManagerInterface manager("Core 0");
    Codes codes;
    {
        // The job tree and the category are released at the end of this block, before the results
        // are judged.
        Held<IProperty> root = HandJob("Memory");
        AddBitList(database, root.get(), "Event 1", {"Load"});
        const Held<IStringProperty> category{manager.ConfigureSystemEvents(root.get(), codes, nullptr)};
    }
    const Texts lines = QxTesting::ReadLines(settings.Path() / "Core_0-TCfg.txt");
    // Load on bit 1 of a memory job is 0x110001, followed by the two plain codes. They are
    // expected whether or not a library was found.
    const bool codesBack = codes == Codes{Code(1, 1, 1, 0), kProgramAddress, kTimeStamp};
    // A complete file has 11 lines, and the seventh, index 6, is the first event bit. Without a
    // library no file is written, which reads as no lines.
    const bool savedAsExpected = saved ? lines.size() == 11 && lines[6] == "Event Bit0 = Load" : lines.empty();
    std::fprintf(stderr, "codes back: %d, saved as expected: %d\n", codesBack, savedAsExpected);
    return codesBack && savedAsExpected;
}

TEST(SystemEventsInAFreshProcess, WithoutALibraryTheCodesStillComeBack)
{
    InFreshProcess([] {
        // LUMEN_BIN unset, and a copy of the library in the working directory,
        // which is never searched; the library of the build, which the
        // loader's search would find, is made unloadable.
        QxTesting::TemporaryFolder workingDirectory;
        // This copy could be loaded if the working directory were searched, so the case would
        // notice it.
        FakeConfigManager::Install(workingDirectory.Path());
        // The property database is opened while the kit's folder can still be
        // told from a relative library path.
        const int database = CreatePropertyDBByName(kTestDatabase, 0);
        std::filesystem::current_path(workingDirectory.Path());
        QxTesting::ScopedEnvironment environment;
        environment.Unset("LUMEN_BIN");
        environment.Set(Platform::kUnloadableLibrariesVariable, "SigprocDeviceConfigManager");
        const std::string copy = (workingDirectory.Path() / FakeConfigManager::kFileName).string();
        // With RTLD_NOLOAD the loader answers a handle just for a library that is already loaded.
        // Null therefore shows that the copy was not picked up by the configuration.
        return ConfigureOneEvent(false, database) && ::dlopen(copy.c_str(), RTLD_NOW | RTLD_NOLOAD) == nullptr;
    });
    InFreshProcess([] {
        // LUMEN_BIN names a folder without the library.
        QxTesting::TemporaryFolder emptyFolder;
        QxTesting::ScopedEnvironment environment;
        // The variable is set here, so the folder it names is what is searched, and it holds
        // nothing.
        environment.Set("LUMEN_BIN", emptyFolder.Path().string());
        return ConfigureOneEvent(false);
    });
    InFreshProcess([] {
        // The library there lacks its factory.
        QxTesting::TemporaryFolder folder;
        // The file gets the name that is looked for, so it is found, and the failure comes from
        // the missing function rather than from a missing file.
        std::filesystem::copy_file(QX_CONFIG_MANAGER_WITHOUT_FACTORY_FILE, folder.Path() / FakeConfigManager::kFileName);
        QxTesting::ScopedEnvironment environment;
        environment.Set("LUMEN_BIN", folder.Path().string());
        return ConfigureOneEvent(false);
    });
}

TEST(SystemEventsInAFreshProcess, WithoutLumenBinTheLoaderSearchFindsTheLibrary)
{
    // The program started again searches this folder first.
    QxTesting::ScopedEnvironment environment;
    const char* libraryPath = std::getenv("LD_LIBRARY_PATH");
    // The dynamic loader reads this variable when a program starts, so it has no effect on this
    // process but does on the one started below. The old value is kept behind the new folder for
    // the other libraries the program needs.
    environment.Set("LD_LIBRARY_PATH", LumenBin().string() + ":" + (libraryPath != nullptr ? libraryPath : ""));
    environment.Unset("LUMEN_BIN");
    InFreshProcess([] { return ConfigureOneEvent(true); });
}

TEST(SystemEventsInAFreshProcess, TheLibraryOfTheBuildKeepsTheEventBitsForTheNextManager)
{
    QxTesting::ScopedEnvironment environment;
    environment.Unset("LUMEN_BIN");
    // The property kit this program links and the library both export the
    // error class, as they do in a host: AddressSanitizer is told to report
    // only definitions of different sizes, not the one class met twice. The
    // library's trace-log manager lives as long as the library, which the job
    // layer unloads at exit before the leak checker runs, so the checker
    // would count the manager as lost.
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    environment.Set("ASAN_OPTIONS", std::string(sanitizerOptions != nullptr ? sanitizerOptions : "") +
                                        ":detect_odr_violation=1:detect_leaks=0");
    InFreshProcess([] {
        // The library publishes the settings folder below the user's profile.
        QxTesting::TemporaryFolder profile;
        QxTesting::ScopedEnvironment environment;
        environment.Set("USERPROFILE", profile.Path().string());
        const int database = CreatePropertyDBByName(kTestDatabase, 0);
        // The slash and the space become a hyphen and an underscore in the file name looked for
        // below.
        JobManagerInterface manager("Core 0/DSP");
        Codes codes;
        {
            Held<IProperty> root = HandJob("Memory");
            AddBitList(database, root.get(), "Event 1", {"Load"});
            // Bits 1 and 3 are used, so reading back two different keys shows that the texts are
            // kept per bit.
            AddBitList(database, root.get(), "Event 3", {"Store"});
            const Held<IStringProperty> category{manager.ConfigureSystemEvents(root.get(), codes, nullptr)};
        }
        const Texts lines = QxTesting::ReadLines(profile.Path() / ".QX-trace" / "settings" / "Core_0-DSP-TCfg.txt");
        const bool saved = lines == Texts{"Trace Mode = 0",    "Encoding Mode = 0",  "Sync Frequency = 0",
                                          "Number of XEG = 0", "Memory Mode = 0",    "CEMU Status = 0",
                                          "Event Bit0 = Load", "Event Bit1 = ",      "Event Bit2 = Store",
                                          "Event Bit3 = ",     "ZEL_Protocol = 0"};
        // A new manager of the same library reads the bits back.
        QX_KEL::uDll library;
        // The path is checked as well as the loading: reading the bits back from a fake library
        // would prove nothing about this one.
        std::string path;
        const bool loaded = library.FindAndLoad("SigprocDeviceConfigManager") &&
                            library.GetModulePath(path).find("/bin/SigprocDeviceConfigManager.so") != std::string::npos;
        const auto create =
            library.GetFunction<Qx::Kel::Trace::CreateDeviceConfigManagerFunction>(
                Qx::Kel::Trace::kCreateDeviceConfigManager);
        const auto destroy =
            library.GetFunction<Qx::Kel::Trace::DestroyDeviceConfigManagerFunction>(
                Qx::Kel::Trace::kDestroyDeviceConfigManager);
        std::string bits;
        // A missing function leaves the bits empty, which makes the scenario answer false instead
        // of calling through null.
        if (create != nullptr && destroy != nullptr) {
            const char* cpuName = "Core 0/DSP";
            // The configuration has destroyed its manager by now, so what this one reads must have
            // been kept by the library. It is given the address of the name pointer, which
            // therefore stays in scope until the manager is destroyed.
            Qx::Kel::Trace::CDeviceConfigManager* reader = create(&cpuName, nullptr);
            for (const char* key : {"Event Bit0", "Event Bit2"}) {
                TracePropertyValue value;
                reader->GetProperty(key, value);
                bits += value.text + ";";
            }
            destroy(reader);
        }
        std::fprintf(stderr, "saved: %d, the build's library: %d, bits read back: %s\n", saved, loaded, bits.c_str());
        return saved && loaded && bits == "Load;Store;";
    });
}

}  // namespace
