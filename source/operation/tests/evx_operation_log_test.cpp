// What the event-triggering operation writes into the platform log: the
// dumps of its tree and the failures of its server. The platform log is set
// up once per process, so each case runs in a process of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "evx_operation.h"
#include "evx_operation_server_base.h"
#include "evx_property_kit_testing/kit_test.h"
#include "evxt_framework_testing/job_trees.h"
#include "evxt_framework_testing/recording_job_target.h"
#include "platform_log.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/platform_log_capture.h"

namespace {

using namespace TargetOperations;
using namespace EvxPropertyKitTesting;
using namespace EvxFrameworkTesting;
using EvxTrace::OperationEvx_t;
using QxTesting::ChildRequire;
using QxTesting::InFreshProcessWithPlatformLog;
using QxTesting::LogShows;
using QxTesting::PlatformLogRecords;
using Records = std::vector<std::string>;

// A string property of another library whose text is missing.
class TextlessProperty : public IProperty, public IStringProperty {
public:
    // The count is kept but never deletes the object, because the test makes it on the stack.
    unsigned AddRef() override { return ++references_; }
    unsigned Release() override { return --references_; }
    void* QueryInterface(ReferenceCounting::_ClassID id) override
    {
        // Only the string interface is offered, so code that probes for a boolean, integer or
        // location gets null and has to treat the property as a string.
        if (id != ReferenceCounting::ClassID_IStringProperty) {
            return nullptr;
        }
        // The caller receives a reference of its own and has to release it.
        AddRef();
        // The cast matters because the class has two bases: a void pointer must carry the address
        // of the string part, or calls through it would reach the wrong table of functions.
        return static_cast<IStringProperty*>(this);
    }
    const char* GetName() override { return "Text"; }
    unsigned GetNumSubProperties() override { return 0; }
    void GetSubProperties(IProperty**) override {}
    // The missing text must come out as [NULL] in the dump instead of being passed on as a string.
    const char* GetValue() override { return nullptr; }
    bool SetValue(const char*) override { return false; }
    unsigned GetNumAllowedValues() override { return 0; }
    void GetAllowedValues(const char**) override {}

private:
    // The first reference stands for the test's own variable, so balanced AddRef and Release calls
    // bring the count back to 1.
    unsigned references_ = 1;
};

TEST(EvxOperationLog, TheDumpShowsNamesValuesAndAllowedValuesByDepth)
{
    InFreshProcessWithPlatformLog([](const std::string& logFile) {
        const int database = CreatePropertyDBByName(kTestDatabase, 0);
        Held<IProperty> flag = AdoptProperty(BooleanProperty::Construct(NameAndDescription("Flag", ""), true));
        Held<IProperty> burst(GetPropertyFromDB(database, "Burst Length"));
        TextlessProperty text;
        Held<IProperty> narrow = AdoptProperty(LocationProperty::Construct(NameAndDescription("Narrow", ""), 0));
        // The dump prints the second argument first, in four hex digits, and then the first in
        // eight: 0x1234 with 5 becomes 0005:00001234.
        Held<ILocationProperty>(CastILocation(narrow.get()))->SetValue(0x1234, 5);
        Held<IProperty> wide = AdoptProperty(LocationProperty2::Construct(NameAndDescription("Wide", ""), 0));
        // This address needs 40 bits, so a dump that cut it to 32 would lose the leading 12 of
        // 123456789a.
        Held<ILocationProperty2>(CastILocation2(wide.get()))->SetValue(0x123456789AULL, 0x1F);
        Held<IProperty> parent = AdoptProperty(Property::Construct(NameAndDescription("Parent", "")));
        // The child checks the indentation: a level adds two spaces, so its name is indented by
        // two and its value by six, against none and four at the top.
        AddChild(parent.get(), BooleanProperty::Construct(NameAndDescription("Child", ""), false));

        IProperty* list[] = {flag.get(), burst.get(), &text, narrow.get(), wide.get(), parent.get()};
        // The arguments after the list are its length and the depth to start from. A length that
        // does not match the array would make the dump read past it or leave entries out.
        OperationEvx_t::DumpPropTree(list, 6, 0);

        const Records dump = PlatformLogRecords(logFile, {"MP"});
        // The order is part of the check: a name comes first, then its value, then the allowed
        // values, and a parent is written before its child. The parent has no value of its own and
        // so gets no value record.
        const Records expected = {
            "MP DumpPropTree|EVX Operation: Flag",
            "MP DumpPropValue|EVX Operation:     [true]",
            "MP DumpPropTree|EVX Operation: Burst Length",
            "MP DumpPropValue|EVX Operation:     [8]",
            "MP DumpPropAllowedValues|EVX Operation:     <4>",
            "MP DumpPropAllowedValues|EVX Operation:     <8>",
            "MP DumpPropAllowedValues|EVX Operation:     <16>",
            "MP DumpPropAllowedValues|EVX Operation:     <1-16>",
            "MP DumpPropTree|EVX Operation: Text",
            "MP DumpPropValue|EVX Operation:     [NULL]",
            "MP DumpPropTree|EVX Operation: Narrow",
            "MP DumpPropValue|EVX Operation:     [0005:00001234]",
            "MP DumpPropTree|EVX Operation: Wide",
            "MP DumpPropValue|EVX Operation:     [001f:123456789a]",
            "MP DumpPropTree|EVX Operation: Parent",
            "MP DumpPropTree|EVX Operation:   Child",
            "MP DumpPropValue|EVX Operation:       [false]",
        };
        ChildRequire(dump == expected, "dump records:\n" + ::testing::PrintToString(dump));
        // One entry and one exit per list: the top list and each property's
        // sub-properties.
        const Records frame = PlatformLogRecords(logFile, {"FE", "FX"});
        // There are eight lists: the top one, those of its six properties and that of the child.
        // An entry and an exit for each make 16 records, with the top list's pair enclosing the
        // rest.
        ChildRequire(frame.size() == 16 && frame.front() == "FE DumpPropTree|" && frame.back() == "FX DumpPropTree|.",
                     "frame records:\n" + ::testing::PrintToString(frame));
        ChildRequire(QxTesting::ReadFile(logFile).find("evx_operation.cpp") != std::string::npos, "source file");
    });
}

// Keeps the level of every record.
class LevelRecorder : public platform_logger_t {
public:
    // The text is dropped and the level kept, since the case below compares nothing but which
    // kinds of record arrive and in which order.
    void Log(uint32_t level, const char*, int, const char*, const char*) override { levels.push_back(level); }
    int32_t GetLevelMask() override { return 0; }

    std::vector<uint32_t> levels;
};

TEST(EvxOperationLog, WithoutPlatformMessagesOnlyTheDumpsFrameIsWritten)
{
    QxTesting::TemporaryFolder folder;
    // The child shares no memory with the test, so what it recorded comes back as the returned
    // string.
    const std::string report = QxTesting::InChildProcess(folder, [] {
        LevelRecorder recorder;
        platform_log_logger = &recorder;
        // The platform bit alone is taken out of the mask, so the entry and exit records still
        // pass while the names and values are held back.
        platform_log_mask = 0x7FFFFFFF & ~PLATFORM_LOG_PLATFORM;
        // The logger and the mask are set before the flag is raised, so code that sees the flag
        // finds both ready. The end of the case goes the other way round: the flag falls before
        // the pointer to the local recorder is cleared.
        platform_log_bound.store(true);
        Held<IProperty> flag = AdoptProperty(BooleanProperty::Construct(NameAndDescription("Flag", ""), true));
        IProperty* list[] = {flag.get()};
        OperationEvx_t::DumpPropTree(list, 1, 0);
        // This direct call must add no record at all, since a value is written as a platform
        // message.
        OperationEvx_t::DumpPropValue(flag.get(), 0);
        platform_log_bound.store(false);
        platform_log_logger = nullptr;
        std::string levels;
        for (uint32_t level : recorder.levels) {
            levels += std::to_string(level) + " ";
        }
        return levels;
    });
    // The dump goes through two lists, the given one and the flag's empty one. They nest, so both
    // entries (4 4) come before both exits (8 8). The last space comes from the loop, which puts
    // one after every level.
    EXPECT_EQ(report, "4 4 8 8 ");
}

// An operation of the recording device's "Core 0", in the child.
struct Scene {
    // The members are already built when the body runs, so a failure is reported by the name of
    // the first part that is missing.
    Scene()
    {
        ChildRequire(server != nullptr, "server");
        ChildRequire(operation != nullptr, "operation");
    }

    // The order of the members matters: the server is built from the device and the operation from
    // the server, and destruction runs backwards, so the operation goes first.
    RecordingDevice device;
    std::unique_ptr<EvxTrace::EvxOperationServerBase_t> server{
        EvxTrace::EvxOperationServerBase_t::Construct(&device, "Core 0")};
    // Without the test for null, a failed server would be dereferenced here, before the
    // constructor could report it.
    std::unique_ptr<EvxTrace::OperationDevice_t> operation{server != nullptr ? server->CreateOperation() : nullptr};
};

TEST(EvxOperationLog, TheOperationDumpsWhatTheHostSeesAndSends)
{
    InFreshProcessWithPlatformLog([](const std::string& logFile) {
        Scene scene;
        std::unique_ptr<EvxTrace::OperationDevice_t>& operation = scene.operation;
        IProperty* root = nullptr;
        operation->GetProperties(&root);
        operation->SetProperties(&root, 1);
        operation->Enable(true);
        operation->Enable(false);
        root->Release();
        // The operation is destroyed before the log is read, so the records cover its whole life.
        operation.reset();

        // Entry records are left out on purpose: the dump's own entry would stand between a
        // headline and the first property, and the check for neighbours below would fail.
        const Records records = PlatformLogRecords(logFile, {"MP", "FX"});
        auto follows = [&](const std::string& record, const std::string& next) {
            const auto found = std::find(records.begin(), records.end(), record);
            // The first match decides, and a headline that is the very last record counts as not
            // followed, which keeps found[1] inside the list.
            return found != records.end() && found + 1 != records.end() && found[1] == next;
        };
        const std::string typeRecord = "MP DumpPropTree|EVX Operation: Type";
        ChildRequire(follows("MP GetProperties|EVX Operation: Dumping EVX property tree returned from GetProperties.",
                             typeRecord),
                     "GetProperties");
        ChildRequire(follows("MP SetProperties|EVX Operation: Dumping EVX property tree passed to SetProperties.",
                             typeRecord),
                     "SetProperties, received");
        ChildRequire(follows("MP SetProperties|EVX Operation: Dumping EVX property tree after SetProperties.",
                             typeRecord),
                     "SetProperties, taken");
        ChildRequire(follows("MP Enable|EVX Operation: Dumping EVX property tree before Enable.", typeRecord),
                     "Enable");
        ChildRequire(follows("MP Enable|EVX Operation: Dumping EVX property tree before Disable.", typeRecord),
                     "Disable");
        // The host called SetProperties once, so a second exit would mean that the operation calls
        // the host's function for its own purposes.
        ChildRequire(std::count(records.begin(), records.end(), "FX SetProperties|.") == 1, "SetProperties exit");
        ChildRequire(LogShows(logFile, "EVX Operation:     [Breakpoint]\n"), "the root's value");
    });
}

// Destruction removes the enabled job itself: the log shows no Enable, which
// only the host calls.
TEST(EvxOperationLog, DestroyingAnEnabledOperationRemovesItsJobWithoutEnable)
{
    InFreshProcessWithPlatformLog([](const std::string& logFile) {
        Scene scene;
        ChildRequire(scene.operation->Enable(true), "enabled operation");
        RecordingJobTarget& target = scene.device.Target("Core 0");
        target.ClearCalls();
        // The log keeps growing, so the number of entries so far marks where the records of the
        // destruction begin.
        const std::size_t before = PlatformLogRecords(logFile, {"FE"}).size();
        scene.operation.reset();

        ChildRequire(target.Hooks() == std::vector<std::string>{"_JobRemove"}, "the job is removed");
        const Records entries = PlatformLogRecords(logFile, {"FE"});
        // The destructor's entry must be the only new one. A destructor that went through Enable,
        // or dumped the tree, would add entries of its own.
        ChildRequire(Records(entries.begin() + static_cast<std::ptrdiff_t>(before), entries.end()) ==
                         Records{"FE ~OperationEvx_t|"},
                     "entry records:\n" + ::testing::PrintToString(entries));
    });
}

TEST(EvxOperationLog, FailuresOfTheServerAreLoggedAsErrors)
{
    InFreshProcessWithPlatformLog([](const std::string& logFile) {
        RecordingDevice device;
        device.Target("Core 1").SetDatabaseFile("EVXT_property_missing.xml");
        ChildRequire(EvxTrace::EvxOperationServerBase_t::Construct(&device, "Core 1") == nullptr, "no database");
        std::unique_ptr<EvxTrace::EvxOperationServerBase_t> server(
            EvxTrace::EvxOperationServerBase_t::Construct(&device, "Core 0"));
        ChildRequire(server != nullptr, "server");
        device.Target("Core 0").OfferJobManager(false);
        ChildRequire(server->CreateOperation() == nullptr, "no job manager");
        // The job manager is offered again so that the next creation gets past that check and
        // fails at the root.
        device.Target("Core 0").OfferJobManager(true);
        EvxPropertyKitTest_RefuseRoot(server->GetDatabaseId(), true);
        ChildRequire(server->CreateOperation() == nullptr, "no root");

        const Records errors = PlatformLogRecords(logFile, {"E"});
        // The log adds a full stop to the message. The text about the job manager already ends in
        // a full stop and a space, which gives the odd ending of the second record.
        const Records expected = {
            "E Construct|Failed to load EVX database.",
            "E CreateOperation|Error creating operation, no job manager available. .",
            "E CreateOperation|Could not create root property from database.",
        };
        ChildRequire(errors == expected, "error records:\n" + ::testing::PrintToString(errors));
    });
}

}  // namespace
