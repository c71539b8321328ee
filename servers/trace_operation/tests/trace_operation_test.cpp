/*
 * Exercises the trace operation that a capture server hands out, against doubles for the pipe to
 * the channel server and, in most tests that pick a receiver, for the manager of that receiver. A
 * test sets up the live system first, then makes the server, then the operation. Host edits go
 * through a copy of the property tree that is handed back to the operation, and enabling turns the
 * choice into a SelectRcvr call. Results are read from the call log, the counters in
 * ManagerScript, the trace log and the operation's last error. Failures are armed late, so that
 * they hit just the step under test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "capture_server_fixture.h"
#include "qx_testing/temporary_folder.h"
#include "receiver_plugin.h"

namespace {

using namespace CaptureServerTesting;
using TargetOperations::IOperation;
using TargetOperations::IOperation4;
using TargetOperations::IProperty;

// Adds two helpers to the shared capture server fixture: one for the file with the saved receiver
// choices, one for the text shown with the Receiver property.
class TraceOperationTest : public CaptureServerTest {
protected:
    // Call this before making the operation that should see the choice. A server that already
    // exists is no obstacle: the first test writes the file between the two steps.
    void WriteChoices(const std::string& content) const
    {
        QxTesting::WriteFile(SettingsFolder() + "/TraceCntrl.ini", content);
    }

    // Works on a tree fetched anew, so it shows the operation's present state. The text is copied
    // into the returned string before the tree's holder goes out of scope.
    static std::string Description(IOperation& operation)
    {
        IProperty* tree = nullptr;
        operation.GetProperties(&tree);
        const Held<IProperty> held(tree);
        // A dynamic_cast of null gives null, so a property that is not found and one of another
        // type both end in the empty string below.
        auto* receiver = dynamic_cast<TargetOperations::Property*>(EvxTrace::FindProperty(tree, "Receiver"));
        return receiver != nullptr ? receiver->GetDescription() : "";
    }
};

TEST_F(TraceOperationTest, TheReceiverChoiceLeavesOutNoneAndThePod)
{
    // Four receivers with indices 0 to 3. Two of them, "None" and the pod, must be missing from
    // the choices offered, which leaves "ETB" and "Other".
    AddLiveSystem({"None", "ETB", "PYLH Trace Pod", "Other"});
    const auto server = MakeServer();
    // The round without a file has to come first, because the file written in the second round
    // stays in the settings folder.
    for (const char* saved : {"", "[RECEIVERS]\nvell2/Armv8a_0=Other\n"}) {
        SCOPED_TRACE(saved);
        if (*saved != '\0') {
            WriteChoices(saved);
        }
        const auto operation = MakeOperation(*server);
        ASSERT_TRUE(operation);
        EXPECT_EQ(operation->GetNumProperties(), 1u);
        IProperty* tree = nullptr;
        operation->GetProperties(&tree);
        const Held<IProperty> held(tree);
        ASSERT_STREQ(tree->GetName(), "Receiver Settings");
        EXPECT_EQ(EvxPropertyKitTesting::SubPropertyNames(tree), Texts{"Receiver"});
        auto* receiver = dynamic_cast<TargetOperations::StringProperty*>(EvxTrace::FindProperty(tree, "Receiver"));
        ASSERT_NE(receiver, nullptr);
        // GetAllowedValues takes a bare array without a length, so the vector must already have
        // the full size.
        std::vector<const char*> choices(receiver->GetNumAllowedValues());
        receiver->GetAllowedValues(choices.data());
        EXPECT_EQ(Texts(choices.begin(), choices.end()), (Texts{"ETB", "Other"}));
        // The value attributes run parallel to the choices: two entries, with "Other" at index 1
        // in both lists.
        ASSERT_EQ(receiver->GetValueAttributes().size(), 2u);
        EXPECT_STREQ(receiver->GetValueAttributes()[1].GetValue(), "Other");
        // Without a saved choice the value is "None", although "None" is not among the allowed
        // values. Code that checks the value against the choices has to allow for this.
        EXPECT_STREQ(receiver->GetValue(), *saved != '\0' ? "Other" : "None");
        EXPECT_STREQ(receiver->GetDescription(), "Selected receiver");
    }
    // Two operations times four receivers gives eight calls: the list is asked for again per
    // operation, and the receivers left out of the choices are queried too.
    EXPECT_EQ(CallsFrom("GetRcvrInfo 0"), (Texts{"GetRcvrInfo 0", "GetRcvrInfo 1", "GetRcvrInfo 2", "GetRcvrInfo 3",
                                                "GetRcvrInfo 0", "GetRcvrInfo 1", "GetRcvrInfo 2", "GetRcvrInfo 3"}));
}

TEST_F(TraceOperationTest, NoTreeWhenTheReceiversCannotBeListed)
{
    AddLiveSystem();
    const auto server = MakeServer();
    // Armed after the server is made, so the failure can only come from making the operation,
    // which then yields nothing instead of an operation with an empty tree.
    pipeFactory_.SetThrowing("GetNumRcvrs");
    EXPECT_FALSE(MakeOperation(*server));
}

TEST_F(TraceOperationTest, ReceiverSettingsPaths)
{
    AddLiveSystem();
    const auto server = MakeServer();
    auto operation = MakeOperation(*server);
    auto* trace = dynamic_cast<TargetOperations::TraceOperation*>(operation.get());
    ASSERT_NE(trace, nullptr);
    // The slash in the core name turns into a hyphen; otherwise "board/cpu" would name a
    // subfolder.
    EXPECT_EQ(trace->GetReceiverSettingsPath("board/cpu", "ETB"), SettingsFolder() + "/TraceCntrl-board-cpu-ETB.xml");
    // The same operation answers differently after this, so the folder is looked up at the time of
    // the call and not kept from construction.
    environment_.Set("QX_TRACE_SETTINGS_DIR", "");
    EXPECT_EQ(trace->GetReceiverSettingsPath("board/cpu", "ETB"), "TraceCntrl-board-cpu-ETB.xml")
        << "no folder, not the root";
}

TEST_F(TraceOperationTest, TheChannelDriverIsFetchedOnce)
{
    AddLiveSystem();
    const auto server = MakeServer();
    const auto operation = MakeOperation(*server);
    auto* trace = dynamic_cast<TargetOperations::TraceOperation*>(operation.get());
    Qx::Kel::Trace::CChannelDriver* driver = trace->GetChannelDriver();
    ASSERT_NE(driver, nullptr);
    // The same pointer alone would not prove a single fetch; the call log below does, with one
    // GetChannelDriver entry for two requests.
    EXPECT_EQ(trace->GetChannelDriver(), driver);
    driver->StopRecording();
    EXPECT_EQ(CallsFrom("GetChannelDriver"), (Texts{"GetChannelDriver vell2/Armv8a_0", "StopRecording vell2/Armv8a_0"}));
}

// An import copies the host's values into the operation's own tree and then refreshes the manager,
// which may alter values in turn. It repeats until a pass changes nothing. For "Buffer Size"
// 4096->8192, pass one copies the new value and pass two finds nothing left to change, hence two
// refreshes; an untouched tree needs one.
TEST_F(TraceOperationTest, TheHostsEditsAreImportedLevelByLevel)
{
    AddLiveSystem();
    ManagerScript script;
    const ScopedManagerDouble managers(script);
    const auto server = MakeServer();
    using Editing = std::function<void(IProperty*)>;
    // Returns an editing function for one named property. The name and value are captured by copy,
    // since the function runs long after this call has returned.
    const auto setInteger = [](const char* name, std::uint64_t value) -> Editing {
        return [name, value](IProperty* tree) {
            EvxTrace::SetIntegerValue(EvxTrace::FindProperty(tree, name), value);
        };
    };
    const struct {
        const char* name;
        Editing edit;
        // Refreshes of the manager: one per import pass.
        int passes;
        // The expected log line, without its prefix. Copies are logged even when the value stays
        // the same, as in "false->false", so the rows with one pass have a line to look for as
        // well.
        std::string copied;
    } cases[] = {
        {"nothing changed", [](IProperty*) {}, 1, "Copying bool property \"Stall CPU\": false->false"},
        {"boolean", [](IProperty* tree) { EvxTrace::SetBooleanValue(EvxTrace::FindProperty(tree, "Stall CPU"), true); },
         2, "Copying bool property \"Stall CPU\": false->true"},
        {"integer", setInteger("Buffer Size", 8192), 2, "Copying integer property \"Buffer Size\": 4096->8192"},
        {"string", [](IProperty* tree) { SetString(tree, "Trace Mode", "Stop on full"); }, 2,
         "Copying string property \"Trace Mode\": \"Continuous\"->\"Stop on full\""},
        {"location and page",
         [](IProperty* tree) {
             const Held<TargetOperations::ILocationProperty> view{
                 ::CastILocation(EvxTrace::FindProperty(tree, "Buffer Base"))};
             // 0x1000 is 4096, the address already set, so only the page goes from 0 to 2. A
             // changed page alone must count as a change and cause the second pass.
             view->SetValue(0x1000, 2);
         },
         2, "Copying location property \"Buffer Base\": (4096, 0)->(4096, 2)"},
        {"a child of a group", setInteger("Pin Count", 8), 2, "Copying integer property \"Pin Count\": 4->8"},
        {"a property the own tree lacks",
         [](IProperty* tree) {
             auto* receiver = dynamic_cast<TargetOperations::Property*>(EvxTrace::FindProperty(tree, "Receiver"));
             // Only the host's tree gets this child. The import has to pass over it without
             // counting a change, and still reach "Pin Count", whose copy line is the one
             // expected.
             EvxPropertyKitTesting::AddChild(receiver,
                                             TargetOperations::BooleanProperty::Construct({"Unknown", ""}, true));
         },
         1, "Copying integer property \"Pin Count\": 4->4"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // A new operation per row keeps one row's edits out of the next; the server and the script
        // are shared.
        const auto operation = MakeOperation(*server);
        // The receiver is chosen in an edit of its own, because the options edited by the row come
        // from its manager and are not in the tree before.
        Edit(*operation, [](IProperty* tree) { SetString(tree, "Receiver", "ETB"); });
        ASSERT_EQ(ReceiverValue(*operation), "ETB");
        // Choosing the receiver may have refreshed the manager already. Resetting here, and
        // starting the log capture afterwards, leaves just the row's own edit to be measured.
        script.refreshes = 0;
        ConfigManagerTesting::TraceLogCapture log;
        Edit(*operation, row.edit);
        EXPECT_EQ(script.refreshes, row.passes);
        const Texts messages = log.Messages();
        EXPECT_NE(std::find(messages.begin(), messages.end(), "M Trace Operation: " + row.copied), messages.end());
    }
}

TEST_F(TraceOperationTest, ValuesThatNeverSettleStopAfter26Passes)
{
    AddLiveSystem();
    ManagerScript script;
    const ScopedManagerDouble managers(script);
    const auto server = MakeServer();
    const auto operation = MakeOperation(*server);
    Edit(*operation, [](IProperty* tree) { SetString(tree, "Receiver", "ETB"); });
    // Switched on after the receiver is chosen, so that the first edit is not affected by the
    // flipping.
    script.flipOnRefresh = true;
    script.refreshes = 0;
    ConfigManagerTesting::TraceLogCapture log;
    // Each import takes the host's true, each refresh turns it over again.
    Edit(*operation, [](IProperty* tree) { EvxTrace::SetBooleanValue(EvxTrace::FindProperty(tree, "Stall CPU"), true); });
    // The import sets the value to true, the refresh turns it back to false, and so the next pass
    // sees a difference again. Only the limit on passes ends this; the count pins that limit.
    EXPECT_EQ(script.refreshes, 26);
    const Texts messages = log.Messages();
    EXPECT_EQ(messages.back(), "E Trace Operation: Bug detected in \"ImportProperties()\" and/or "
                               "\"RefreshPropTree()\".  Updated values are not converging.");
}

TEST_F(TraceOperationTest, SetPropertiesWithTwoTreesOnlyLogsThem)
{
    AddLiveSystem();
    const auto server = MakeServer();
    const auto operation = MakeOperation(*server);
    IProperty* trees[2] = {nullptr, nullptr};
    operation->GetProperties(&trees[0]);
    operation->GetProperties(&trees[1]);
    const Held<IProperty> first(trees[0]);
    const Held<IProperty> second(trees[1]);
    // Only the first tree is edited. If either the first tree or both were imported, the receiver
    // would end up as "ETB" instead of "None".
    SetString(trees[0], "Receiver", "ETB");
    operation->SetProperties(trees, 2);
    EXPECT_EQ(ReceiverValue(*operation), "None");
}

TEST_F(TraceOperationTest, TheManagerOfTheChosenReceiver)
{
    AddLiveSystem({"None", "ETB", "Other"});
    ManagerScript script;
    const ScopedManagerDouble managers(script);
    const auto server = MakeServer();
    const auto operation = MakeOperation(*server);
    const auto choose = [&operation](const char* receiver) {
        Edit(*operation, [receiver](IProperty* tree) { SetString(tree, "Receiver", receiver); });
    };
    // Looks the receiver up by its path in the operation's own tree, not in a copy fetched for the
    // host.
    const auto options = [&operation] {
        return EvxPropertyKitTesting::SubPropertyNames(
            dynamic_cast<TargetOperations::TraceOperation&>(*operation).FindProperty({"Receiver Settings", "Receiver"}));
    };
    choose("ETB");
    EXPECT_EQ(script.made, 1);
    // The group "Pins" is listed, but its child "Pin Count" is not: these are the direct children
    // of the receiver.
    EXPECT_EQ(options(), (Texts{"Stall CPU", "Buffer Size", "Trace Mode", "Buffer Base", "Pins"}));
    choose("None");
    EXPECT_EQ(options(), Texts{}) << "the options go with the manager";
    choose("ETB");
    // Going back to "ETB" does not revive the first manager: the count rises from 1 to 2, so
    // settings held only by the old manager are gone.
    EXPECT_EQ(script.made, 2) << "a fresh manager";
}

TEST_F(TraceOperationTest, AManagerThatCannotBeMade)
{
    AddLiveSystem();
    // Each pair holds the failure text and the text reported for it. An empty failure is still a
    // failure and gets the general message naming the receiver.
    for (const auto& [failure, reported] :
         {std::pair<std::string, std::string>{"ETB is not supported here", "ETB is not supported here"},
          {"", "An error occurred initializing ETB receiver settings"}}) {
        SCOPED_TRACE(reported);
        ManagerScript script;
        script.makeFails = failure;
        const ScopedManagerDouble managers(script);
        const auto server = MakeServer();
        const auto operation = MakeOperation(*server);
        ConfigManagerTesting::TraceLogCapture log;
        Edit(*operation, [](IProperty* tree) { SetString(tree, "Receiver", "ETB"); });
        // One failure shows up in three places: the receiver's description, an error in the trace
        // log, and the last error once enabling is tried.
        EXPECT_EQ(Description(*operation), reported);
        const Texts messages = log.Messages();
        EXPECT_NE(std::find(messages.begin(), messages.end(), "E Trace Operation ETB: " + reported), messages.end());
        EXPECT_FALSE(operation->Enable(true));
        EXPECT_EQ(operation->GetLastError(), reported);
    }
}

// Enabling checks the power state and the manager before it selects anything, then selects the
// receiver by its index and has the manager configure it. The rows follow this order, so an empty
// list of selections means the attempt ended before the channel server was asked. Disabling
// selects "None" if the system has it.
TEST_F(TraceOperationTest, Enabling)
{
    const struct {
        const char* name;
        Texts receivers;
        // Runs after the receiver is chosen and after any preparatory enable, so what it sets up
        // affects only the call being tested.
        std::function<void(ConfigManagerTesting::PipeFactoryDouble&, HostTesting::TestTarget&, ManagerScript&)> arrange;
        // The receiver chosen before, "" for the one saved.
        const char* receiver;
        bool enable;
        bool answer;
        std::string error;
        // The flag filled in by GetLastError: true only in the rows where SelectRcvr itself is
        // refused, not for failures before or after it.
        bool selectionRefused;
        // Operations the server lists afterwards. A successful enable adds the operation and a
        // successful disable removes it; a failed disable leaves it listed.
        unsigned listed;
        // The number at the end of a call is the receiver's position in the row's list: with
        // {"ETB", "None"}, "None" is 1.
        Texts selections;
    } cases[] = {
        {"low power", {"None", "ETB"},
         [](auto&, HostTesting::TestTarget& target, auto&) { target.SetPowerState(3); }, "", true, false,
         "Error configuring trace since target is running at low power state", false, 0, {}},
        {"no manager", {"None", "ETB", "Other"}, [](auto&, auto&, auto&) {}, "Other", true, false,
         "Receiver failed to initialize for this device.", false, 0, {}},
        {"refused with a lumen error", {"None", "ETB"},
         [](ConfigManagerTesting::PipeFactoryDouble& pipeFactory, auto&, auto&) {
             pipeFactory.SetThrowing("SelectRcvr");
         },
         "", true, false, "unable to select receiver:  SelectRcvr failed", true, 0, {"SelectRcvr vell2/Armv8a_0 0"}},
        {"refused otherwise", {"None", "ETB"},
         [](ConfigManagerTesting::PipeFactoryDouble& pipeFactory, auto&, auto&) {
             // With the second argument false the double throws something other than a lumen
             // error, so the message has no detail after "unable to select receiver".
             pipeFactory.SetThrowing("SelectRcvr", false);
         },
         "", true, false, "unable to select receiver", true, 0, {"SelectRcvr vell2/Armv8a_0 0"}},
        {"\"None\"", {"ETB", "None"}, [](auto&, auto&, auto&) {}, "", true, true, "", false, 1,
         {"SelectRcvr vell2/Armv8a_0 1"}},
        {"a manager that configures", {"None", "ETB"}, [](auto&, auto&, auto&) {}, "ETB", true, true, "", false, 1,
         {"SelectRcvr vell2/Armv8a_0 1"}},
        {"a manager that fails", {"None", "ETB"}, [](auto&, auto&, ManagerScript& script) {
             // Configuring comes after the selection, so the call with index 1 is in the log
             // although enabling fails. The operation is not listed and leaves no error text.
             script.configureAnswer = false;
         },
         "ETB", true, false, "", false, 0, {"SelectRcvr vell2/Armv8a_0 1"}},
        {"disabled: \"None\" selected", {"ETB", "None"}, [](auto&, auto&, auto&) {}, "ETB", false, true, "", false, 0,
         {"SelectRcvr vell2/Armv8a_0 0", "SelectRcvr vell2/Armv8a_0 1"}},
        {"disabled without \"None\"", {"ETB"}, [](auto&, auto&, auto&) {}, "ETB", false, false, "", false, 1,
         {"SelectRcvr vell2/Armv8a_0 0"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // A new double per row starts with an empty call log, so the selections compared below
        // belong to this row alone.
        ConfigManagerTesting::PipeFactoryDouble pipeFactory;
        AddLiveSystem(row.receivers);
        // Enabling saves the choice in this file. Without the removal, a row that leaves the
        // receiver alone could start with the choice of an earlier row. A file that does not exist
        // is no error here.
        std::filesystem::remove(SettingsFolder() + "/TraceCntrl.ini");
        HostTesting::TestTarget target{std::string(kCore)};
        ManagerScript script;
        const ScopedManagerDouble managers(script);
        const auto server = MakeServer(&target);
        const auto operation = MakeOperation(*server);
        if (*row.receiver != '\0') {
            Edit(*operation, [&row](IProperty* tree) { SetString(tree, "Receiver", row.receiver); });
        }
        // A row that disables needs an enabled operation first, and that adds a selection to the
        // log. In the row without "None", the single entry comes from here: the disabling selects
        // nothing.
        if (!row.enable) {
            ASSERT_TRUE(operation->Enable(true));
        }
        row.arrange(pipeFactory, target, script);
        EXPECT_EQ(operation->Enable(row.enable), row.answer);
        bool refused = false;
        const char* error = dynamic_cast<IOperation4&>(*operation).GetLastError(&refused);
        // No text and an empty text count as the same, since the string cannot be built from a
        // null pointer.
        EXPECT_EQ(error != nullptr ? error : "", row.error);
        EXPECT_EQ(refused, row.selectionRefused);
        EXPECT_EQ(server->GetNumOperations(), row.listed);
        Texts selections;
        for (const std::string& call : pipeFactory.CallLog()) {
            // Searching backwards from position 0 can match only at the start, which makes this a
            // test for the prefix.
            if (call.rfind("SelectRcvr", 0) == 0) {
                selections.push_back(call);
            }
        }
        EXPECT_EQ(selections, row.selections);
    }
}

TEST_F(TraceOperationTest, EnablingRemembersTheChoicePerCore)
{
    AddLiveSystem({"None", "ETB"});
    ManagerScript script;
    const ScopedManagerDouble managers(script);
    // The saved choice belongs to another core, so it must neither be taken over by this operation
    // nor be lost when the file is written again.
    WriteChoices("[RECEIVERS]\nvell2/Q9x_0=ETB\n");
    const auto server = MakeServer();
    const auto operation = MakeOperation(*server);
    Edit(*operation, [](IProperty* tree) { SetString(tree, "Receiver", "ETB"); });
    ASSERT_TRUE(operation->Enable(true));
    const Texts lines = QxTesting::ReadLines(SettingsFolder() + "/TraceCntrl.ini");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "vell2/Armv8a_0=ETB"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "vell2/Q9x_0=ETB"), lines.end()) << "other cores kept";
    EXPECT_EQ(ReceiverValue(*MakeOperation(*server)), "ETB") << "a new operation starts with the saved choice";
}

TEST_F(TraceOperationTest, TheLastErrorIsHandedOutOnce)
{
    AddLiveSystem();
    const auto server = MakeServer();
    const auto operation = MakeOperation(*server);
    pipeFactory_.SetThrowing("SelectRcvr");
    EXPECT_FALSE(operation->Enable(true));
    EXPECT_STREQ(operation->GetLastError(), "unable to select receiver:  SelectRcvr failed");
    // Reading the text also clears it, so a second read without a new failure gives null.
    EXPECT_EQ(operation->GetLastError(), nullptr);

    auto& fourth = dynamic_cast<IOperation4&>(*operation);
    EXPECT_FALSE(operation->Enable(true));
    bool refused = false;
    EXPECT_STREQ(fourth.GetLastError(&refused), "unable to select receiver:  SelectRcvr failed");
    EXPECT_TRUE(refused);
    // Set to true beforehand, so that a call that wrongly resets the flag to false can be told
    // from one that does not touch it.
    refused = true;
    EXPECT_EQ(fourth.GetLastError(&refused), nullptr);
    EXPECT_TRUE(refused) << "left alone without a text";
}

TEST_F(TraceOperationTest, AClone)
{
    AddLiveSystem();
    ManagerScript script;
    const ScopedManagerDouble managers(script);
    const auto server = MakeServer();
    const auto operation = MakeOperation(*server);
    Edit(*operation, [](IProperty* tree) {
        SetString(tree, "Receiver", "ETB");
        EvxTrace::SetIntegerValue(EvxTrace::FindProperty(tree, "Buffer Size"), 64);
    });
    // Enabled before cloning, so the server already lists one operation. The count must still be 1
    // once the copy exists.
    ASSERT_TRUE(operation->Enable(true));
    const Held<IOperation> copy(operation->Clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(script.clones, 1);
    EXPECT_EQ(server->GetNumOperations(), 1u) << "the copy is not registered";
    IProperty* trees[2] = {nullptr, nullptr};
    operation->GetProperties(&trees[0]);
    copy->GetProperties(&trees[1]);
    const Held<IProperty> first(trees[0]);
    const Held<IProperty> second(trees[1]);
    EXPECT_TRUE(EvxTrace::ComparePropertyTrees(trees[0], trees[1]));
    EXPECT_EQ(copy->GetLastError(), nullptr);
    EXPECT_TRUE(copy->Enable(true)) << "the cloned manager configures it";
    // One configuration from enabling the original and one from enabling the copy, which shows
    // that the copy has a working manager of its own from the clone.
    EXPECT_EQ(script.configures, 2);
}

TEST_F(TraceOperationTest, TheFixedAnswers)
{
    AddLiveSystem();
    const auto server = MakeServer();
    const auto operation = MakeOperation(*server);
    auto& trace = dynamic_cast<TargetOperations::TraceOperation&>(*operation);
    std::uint32_t address32 = 0;
    std::uint64_t address64 = 0;
    bool read = false;
    bool write = false;
    const struct {
        const char* name;
        std::function<long long()> call;
        // Wide enough for both the yes or no answers and the counter count, so one table serves
        // for all: false compares as 0 and true as 1.
        long long answer;
    } cases[] = {
        {"HaltsTarget", [&] { return trace.HaltsTarget(); }, false},
        {"IsPrecisePCBreak (32)", [&] { return trace.IsPrecisePCBreak(&address32); }, false},
        {"SetPrecisePCBreak (32)", [&] { return trace.SetPrecisePCBreak(std::uint32_t{1}); }, false},
        {"IsStillPresent", [&] { return trace.IsStillPresent(); }, false},
        {"IsCounter", [&] { return trace.IsCounter(); }, false},
        {"GetCounter", [&] { return trace.GetCounter(&address64); }, false},
        {"SetCounter", [&] { return trace.SetCounter(0); }, false},
        {"HasSkipCount", [&] { return trace.HasSkipCount(); }, false},
        {"CanDetectHalt", [&] { return trace.CanDetectHalt(); }, false},
        {"IsModifiableWhileRunning", [&] { return trace.IsModifiableWhileRunning(); }, true},
        {"IsWatchpoint", [&] { return trace.IsWatchpoint(&read, &write); }, false},
        {"IsModifiableRegardlessOfExecution", [&] { return trace.IsModifiableRegardlessOfExecution(); }, true},
        {"IsPrecisePCBreak (64)", [&] { return trace.IsPrecisePCBreak(&address64); }, false},
        {"SetPrecisePCBreak (64)", [&] { return trace.SetPrecisePCBreak(std::uint64_t{1}); }, false},
        {"ChangeToCounter", [&] { return trace.ChangeToCounter(); }, false},
        {"NumAvailableCounterTypes", [&] { return trace.NumAvailableCounterTypes(); }, 0},
        {"GetCounterType", [&] { return trace.GetCounterType() != nullptr; }, false},
        {"IsEqual", [&] { return trace.IsEqual(&trace); }, false},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(row.call(), row.answer) << row.name;
    }
    // Setting a counter type has no effect that can be read back: the type is still null
    // afterwards.
    trace.SetCounterType("Cycles");
    EXPECT_EQ(trace.GetCounterType(), nullptr);
}

TEST_F(TraceOperationTest, AfterTheShutdownNothingReachesTheChannelServer)
{
    AddLiveSystem();
    const auto server = MakeServer();
    const auto operation = MakeOperation(*server);
    auto& trace = dynamic_cast<TargetOperations::TraceOperation&>(*operation);
    ASSERT_TRUE(operation->Enable(true));
    pipeFactory_.QueueShutdown();
    // The shutdown is only queued by the call before, so the test must wait for its delivery
    // before it can expect the operation to know of it.
    ASSERT_TRUE(pipeFactory_.WaitForDeliveries());
    const struct {
        const char* name;
        std::function<bool()> fails;
    } cases[] = {
        {"enabling", [&] { return !operation->Enable(true); }},
        {"disabling", [&] { return !operation->Enable(false); }},
        {"the channel server", [&] { return trace.GetChannelServer() == nullptr; }},
        {"the channel driver", [&] { return trace.GetChannelDriver() == nullptr; }},
        {"rebuilding the tree", [&] {
             // The rebuild returns nothing to check here, so its failure is seen in the tree: no
             // properties are left, where a working operation has one.
             trace.RebuildPropertyTree();
             return operation->GetNumProperties() == 0;
         }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(row.fails());
        // Since reading clears the text, every row has to produce it anew; a text left over from
        // the row before cannot make this pass.
        EXPECT_STREQ(operation->GetLastError(), "trace system has shut down");
    }
    // Neither the enabling nor the disabling after the shutdown got as far as a selection.
    EXPECT_EQ(CallsFrom("SelectRcvr"), (Texts{"SelectRcvr vell2/Armv8a_0 0"})) << "only the enable before";
}

}  // namespace
