/*
 * Plays the host against a trace operation and checks the outcome in three places: the operation's
 * own tree and error, the fake route, and the shared call log. A tree handed to SetProperties is
 * imported in passes until nothing changes; selecting a receiver makes the route, which then
 * brings its options into the tree. Enable connects and starts that route. The device keeps one
 * route per receiver, so the route a test asks for is the one the operation uses. Tests clear the
 * call log just before the step whose calls they count.
 */
#include "trace_operation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "receiver_names.h"
#include "trace_operation_fixture.h"

namespace EvxTrace {
namespace TestSoc {
namespace {

using namespace TargetOperations;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using EvxFrameworkTesting::AddInteger;
using EvxFrameworkTesting::AddText;
using EvxFrameworkTesting::AdoptProperty;
using Settings = std::map<std::string, std::string>;

// The option names in the order they stand below "Receiver"; the comparisons are order-sensitive.
// The last one is common to both receivers, while the others tell whose options the tree holds.
const std::vector<std::string> kEtbOptions{"Buffer Size", "Mode", "Synchronize with target"};
const std::vector<std::string> kVantaOptions{"Port Width", "Capture Mode", "Synchronize with target"};

// The last error as text, "(none)" for none.
std::string LastError(OperationDevice_t& operation)
{
    // Reading takes the error away, so a second call in a row gives "(none)". A test that needs
    // the text twice has to keep it.
    const char* text = operation.GetLastError(nullptr);
    return text != nullptr ? text : "(none)";
}

// ---------------------------------------------------------------------------
// The tree

using TraceOperationTree = TraceOperationFixture;

TEST_F(TraceOperationTree, ReceiverOffersTheDevicesReceiversButNoneAndThePod)
{
    // Four names go in and two must come out. "Vanta Trace" stands before "ETB" so that a list
    // sorted by name would be noticed.
    OfferReceivers({"None", "Vanta Trace", Trace::kTracePodReceiverName, "ETB"});
    Operation operation = NewOperation();
    ASSERT_EQ(operation->GetNumProperties(), 1u);

    HostTree host(*operation);
    ASSERT_NE(host.Root(), nullptr);
    EXPECT_STREQ(host.Root()->GetName(), "Receiver Settings");
    EXPECT_THAT(EvxPropertyKitTesting::SubPropertyNames(host.Root()), ElementsAre("Receiver"));
    const Held<StringProperty> receiver{CastString(host.Find("Receiver"))};
    ASSERT_NE(receiver, nullptr);
    EXPECT_STREQ(receiver->GetValue(), "") << "no receiver selected";
    EXPECT_STREQ(receiver->GetDescription(), "");
    // The caller provides the array: the number of choices is asked first, then GetAllowedValues
    // fills in one pointer for each.
    std::vector<const char*> allowed(receiver->GetNumAllowedValues());
    receiver->GetAllowedValues(allowed.data());
    EXPECT_THAT(allowed, ElementsAre(::testing::StrEq("Vanta Trace"), ::testing::StrEq("ETB"))) << "device's order";
    ASSERT_EQ(receiver->GetValueAttributes().size(), 2u);
    // The choices carry nothing beyond their names: both numbers are zero, the flag is off and the
    // text is empty.
    for (const ValueAttribute& attribute : receiver->GetValueAttributes()) {
        EXPECT_EQ(attribute.GetFirstNumber(), 0u);
        EXPECT_EQ(attribute.GetSecondNumber(), 0u);
        EXPECT_FALSE(attribute.GetFlag());
        EXPECT_STREQ(attribute.GetText(), "");
    }
    EXPECT_STREQ(receiver->GetValueAttributes()[0].GetValue(), "Vanta Trace");
    EXPECT_THAT(host.Below("Receiver"), IsEmpty());
    // Counts cannot be negative, so a sum of zero means that neither route was made, although the
    // operation exists and its tree has been read.
    EXPECT_EQ(Count("device CreateTraceRoute ArmCore_0/ETB") + Count("device CreateTraceRoute ArmCore_0/Vanta Trace"),
              0)
        << "no route until a receiver is selected";
}

TEST_F(TraceOperationTree, WithoutAUsableReceiverNothingCanBeEnabled)
{
    OfferReceivers({"None", Trace::kTracePodReceiverName});
    // Having no receiver to offer is not a failure of construction: the operation is made with an
    // empty list of choices and refuses later, when it is enabled.
    Operation operation = NewOperation();
    HostTree host(*operation);
    EXPECT_EQ(Held<IStringProperty>(CastIString(host.Find("Receiver")))->GetNumAllowedValues(), 0u);

    EXPECT_FALSE(operation->Enable(true));
    EXPECT_EQ(LastError(*operation), "No receiver selected.");
    // Without a route even disabling fails. An operation that has a route but was never enabled
    // answers true instead, as the test of the operation's own connection shows.
    EXPECT_FALSE(operation->Enable(false)) << "nothing to disable either";
    // The check above already took the first error, so this text can only come from the second
    // call.
    EXPECT_EQ(LastError(*operation), "No receiver selected.");
}

TEST_F(TraceOperationTree, TheHostGetsACopyItOwns)
{
    Operation operation = NewOperation();
    IProperty* first = nullptr;
    IProperty* second = nullptr;
    operation->GetProperties(&first);
    operation->GetProperties(&second);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    // A count of one shows that the operation keeps no reference to the copy, so the host's
    // Release is the last.
    EXPECT_EQ(EvxPropertyKitTesting::References(first), 1u) << "the host's only";
    EvxFrameworkTesting::SetText(FindProperty(first, "Receiver"), "ETB");
    first->Release();
    // Makes a third copy from the operation's own tree; the edit to the first copy must not show
    // in it.
    EXPECT_EQ(HostTree(*operation).Text("Receiver"), "") << "an edit counts once handed back";
    second->Release();
    // A null destination has to be tolerated; the call passes when it returns without a crash.
    operation->GetProperties(nullptr);
}

// ---------------------------------------------------------------------------
// Taking the host's tree

using TraceOperationImport = TraceOperationFixture;

TEST_F(TraceOperationImport, OneCallSelectsAReceiverAndSetsItsOptions)
{
    Operation operation = NewOperation();
    Held<IProperty> tree = HostSelection("ETB");
    IProperty* receiver = FindProperty(tree.get(), "Receiver");
    AddInteger(receiver, "Buffer Size", 8192);
    AddText(receiver, "Mode", "Stop on full");
    IProperty* list[] = {tree.get()};
    // When this call starts, the operation's own tree has no "Buffer Size" or "Mode" yet; they
    // appear once the receiver has been taken. An import of a single pass would therefore lose
    // both values.
    operation->SetProperties(list, 1);

    HostTree own(*operation);
    EXPECT_EQ(own.Text("Receiver"), "ETB");
    // "Synchronize with target" is there although the host's tree left it out: the route decides
    // which options exist, and the host's tree only gives values.
    EXPECT_EQ(own.Below("Receiver"), kEtbOptions);
    EXPECT_EQ(own.Integer("Buffer Size"), 8192u);
    EXPECT_EQ(own.Text("Mode"), "Stop on full");
    // The route keeps its settings as text, so the number 8192 comes back as "8192". The
    // synchronize option is not in this map but has its own getter.
    EXPECT_EQ(Route("ETB").Settings(), (Settings{{"Buffer Size", "8192"}, {"Mode", "Stop on full"}}));
    // The receiver, then its options, then a pass that changes nothing.
    EXPECT_EQ(RouteCalls("ETB", "UpdateReceiverProperties"), 3);
    EXPECT_EQ(Count("device CreateTraceRoute ArmCore_0/ETB"), 1);
}

TEST_F(TraceOperationImport, AnotherReceiverBringsItsOwnOptions)
{
    Operation operation = NewOperation();
    Select(*operation, "ETB");
    HostTree etb(*operation);
    EXPECT_EQ(etb.Below("Receiver"), kEtbOptions);
    // The host named a receiver and gave no values, so the options start from what the route holds
    // instead of from zero.
    EXPECT_EQ(etb.Integer("Buffer Size"), 4096u) << "the route's saved setting";
    EXPECT_EQ(Route("ETB").Settings(), (Settings{{"Buffer Size", "4096"}, {"Mode", "Circular"}}));

    Select(*operation, "Vanta Trace");
    // A fresh copy is needed, because the earlier one is a snapshot and still shows the options of
    // "ETB".
    HostTree vanta(*operation);
    EXPECT_EQ(vanta.Below("Receiver"), kVantaOptions);
    EXPECT_EQ(vanta.Find("Buffer Size"), nullptr);
    EXPECT_EQ(vanta.Integer("Port Width"), 16u);

    // The empty text is how the host deselects: the options go away, and Enable fails as on a new
    // operation.
    Select(*operation, "");
    EXPECT_THAT(HostTree(*operation).Below("Receiver"), IsEmpty()) << "no receiver, no options";
    EXPECT_FALSE(operation->Enable(true));
    EXPECT_EQ(LastError(*operation), "No receiver selected.");
}

TEST_F(TraceOperationImport, OptionsTheHostChangesReachTheRoute)
{
    Operation operation = NewOperation();
    Select(*operation, "ETB");
    // Fetched after the selection, since the options to edit are not in the tree before it.
    HostTree host(*operation);
    host.SetText("Mode", "Stop on full");
    EXPECT_TRUE(EvxTrace::SetBooleanValue(host.Find("Synchronize with target"), false));
    // The whole copy goes back, including the unchanged "Receiver". Taking that as a new selection
    // would make the route again, which the count at the end rules out.
    host.HandBack();

    FakeTraceRoute_t& route = Route("ETB");
    EXPECT_EQ(route.Settings().at("Mode"), "Stop on full");
    EXPECT_FALSE(route.SynchronizeWithTarget());
    HostTree own(*operation);
    EXPECT_EQ(own.Text("Mode"), "Stop on full");
    EXPECT_FALSE(GetBooleanProperty(own.Root(), "Synchronize with target"));
    EXPECT_EQ(Count("device CreateTraceRoute ArmCore_0/ETB"), 1) << "the route is kept";
}

TEST_F(TraceOperationImport, TreesItCannotTakeImportNothing)
{
    Operation operation = NewOperation();
    // Starts from a selected receiver with known option values, so that anything taken from a bad
    // tree shows as a change.
    Select(*operation, "ETB");
    // Each case breaks one condition: the count must be one, the root must be named "Receiver
    // Settings", and "Receiver" must be a string. In the last case "Mode" is well formed, yet must
    // not be taken from below a receiver that was refused.
    const struct {
        const char* name;
        std::function<std::vector<Held<IProperty>>()> trees;
        unsigned count;
    } cases[] = {
        {"no tree", [] { return std::vector<Held<IProperty>>{}; }, 0},
        {"two trees",
         [] {
             std::vector<Held<IProperty>> trees;
             trees.push_back(HostSelection("Vanta Trace"));
             trees.push_back(HostSelection("Vanta Trace"));
             return trees;
         },
         2},
        {"another root",
         [] {
             std::vector<Held<IProperty>> trees;
             trees.push_back(HostSelection("Vanta Trace", "Receiver Setup"));
             return trees;
         },
         1},
        {"a receiver of another kind, with options below it",
         [] {
             std::vector<Held<IProperty>> trees;
             trees.push_back(EvxFrameworkTesting::AdoptProperty(
                 Property::Construct(NameAndDescription("Receiver Settings", ""))));
             IProperty* receiver = AddInteger(trees.back().get(), "Receiver", 1);
             AddText(receiver, "Mode", "Stop on full");
             return trees;
         },
         1},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Drops the update calls of the selection and of the case before, so the limit of one pass
        // holds for each case alone.
        calls->Clear();
        // Keeps the references for the length of the call; the list below holds bare pointers to
        // the same trees.
        std::vector<Held<IProperty>> trees = testCase.trees();
        std::vector<IProperty*> list = PointersOf(trees);
        // Keeps the array from being empty, so that the case without trees still passes a valid
        // pointer. The null is not included in the count handed over.
        list.push_back(nullptr);
        operation->SetProperties(list.data(), testCase.count);

        HostTree own(*operation);
        EXPECT_EQ(own.Text("Receiver"), "ETB");
        EXPECT_EQ(own.Text("Mode"), "Circular");
        // Zero when the tree is turned away before the import, one when a pass runs and finds
        // nothing to change. A second pass would mean that the first had changed something.
        EXPECT_LE(RouteCalls("ETB", "UpdateReceiverProperties"), 1) << "one pass at most";
        EXPECT_EQ(Count("device CreateTraceRoute ArmCore_0/Vanta Trace"), 0);
    }
}

TEST_F(TraceOperationImport, AnImportThatNeverSettlesStopsAfterTwentySixPasses)
{
    device->RouteScript().neverConverges = true;
    Operation operation = NewOperation();
    Held<IProperty> tree = HostSelection("ETB");
    AddInteger(FindProperty(tree.get(), "Receiver"), "Buffer Size", 8192);
    IProperty* list[] = {tree.get()};
    operation->SetProperties(list, 1);

    EXPECT_EQ(RouteCalls("ETB", "UpdateReceiverProperties"), 26);
    // The host asked for 8192, so the values still differ when the import gives up. It keeps what
    // it has by then and does not go back to the tree it had before the call.
    EXPECT_EQ(HostTree(*operation).Integer("Buffer Size"), 8193u) << "the values of the last pass";
}

// ---------------------------------------------------------------------------
// Enabling

using TraceOperationEnable = TraceOperationFixture;

TEST_F(TraceOperationEnable, EnableConnectsAndStartsTheRouteOrSaysWhyNot)
{
    const struct {
        const char* name;
        const char* receiver;
        // The route calls the fake turns down; its error text is the name of the call followed by
        // "refused".
        std::set<std::string> refused;
        bool result;
        const char* error;
        // The route's calls since the enable, and its connections after it.
        std::vector<std::string> routeCalls;
        int connections;
    } cases[] = {
        {"no route", "", {}, false, "No receiver selected.", {}, 0},
        {"connect fails", "ETB", {"Connect"}, false, "Connect refused", {"Connect"}, 0},
        {"start fails", "ETB", {"Enable"}, false, "Enable refused", {"Connect", "Enable 1", "Disconnect"}, 0},
        {"success", "ETB", {}, true, "(none)", {"Connect", "Enable 1"}, 1},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Replaces the script of the case before. The selection below is not disturbed by it,
        // because an operation that is not enabled does not connect.
        device->RouteScript().refused = testCase.refused;
        Operation operation = NewOperation();
        Select(*operation, testCase.receiver);
        // Fetched before the log is cleared, because with no receiver selected this line makes the
        // route itself. That case needs the route too, to show that it got no connection.
        FakeTraceRoute_t& route = Route("ETB");
        calls->Clear();

        EXPECT_EQ(operation->Enable(true), testCase.result);
        EXPECT_EQ(LastError(*operation), testCase.error);
        EXPECT_EQ(static_cast<OperationTrace_t&>(*operation).IsEnabled(), testCase.result);
        std::vector<std::string> routeCalls;
        for (const std::string& call : calls->Calls()) {
            // Tests for the prefix at position 0 and keeps what follows it: "route ArmCore_0/ETB
            // Enable 1" becomes "Enable 1". Calls of the device and of other routes drop out.
            if (call.rfind("route ArmCore_0/ETB ", 0) == 0) {
                routeCalls.push_back(call.substr(std::string("route ArmCore_0/ETB ").size()));
            }
        }
        // The order counts as well. After a failed start the connection already made has to be
        // taken back, hence the "Disconnect" at the end of that case.
        EXPECT_EQ(routeCalls, testCase.routeCalls);
        EXPECT_EQ(route.Connections(), testCase.connections);
        operation.reset();
        // The route belongs to the device and outlives the operation, so the reference can still
        // be read. In the success case it is the destruction that takes the count from 1 to 0.
        EXPECT_EQ(route.Connections(), 0) << "gone with the operation";
    }
}

TEST_F(TraceOperationEnable, DisableTakesBackOnlyTheOperationsOwnConnection)
{
    Operation recording = NewOperation();
    // Both operations select the same receiver and so share one route, whose connections are
    // counted. Each must give back no more than it took.
    Operation idle = NewOperation();
    Select(*recording, "ETB");
    Select(*idle, "ETB");
    FakeTraceRoute_t& route = Route("ETB");
    ASSERT_TRUE(recording->Enable(true));
    ASSERT_TRUE(recording->Enable(true)) << "already enabled";
    EXPECT_EQ(RouteCalls("ETB", "Connect"), 1) << "connected once";
    EXPECT_EQ(route.Connections(), 1);

    // Succeeds without touching the route. A Disconnect here would take away the connection of the
    // operation that is recording.
    EXPECT_TRUE(idle->Enable(false)) << "never enabled";
    EXPECT_EQ(route.Connections(), 1);
    EXPECT_EQ(RouteCalls("ETB", "Disconnect"), 0);

    EXPECT_TRUE(recording->Enable(false));
    EXPECT_EQ(route.Connections(), 0);
    EXPECT_TRUE(recording->Enable(false)) << "disabled already";
    // Two disables of the same operation, but one Disconnect: the second finds nothing left to
    // take back.
    EXPECT_EQ(RouteCalls("ETB", "Disconnect"), 1);
}

TEST_F(TraceOperationEnable, DestroyingAnEnabledOperationDisconnectsItsRoute)
{
    Operation operation = NewOperation();
    Select(*operation, "Vanta Trace");
    ASSERT_TRUE(operation->Enable(true));
    FakeTraceRoute_t& route = Route("Vanta Trace");
    EXPECT_EQ(route.Connections(), 1);
    operation.reset();
    EXPECT_EQ(route.Connections(), 0);
    EXPECT_EQ(RouteCalls("Vanta Trace", "Disconnect"), 1);
}

TEST_F(TraceOperationEnable, AClonesConnectionsAreCountedOnTheSharedRoute)
{
    Operation operation = NewOperation();
    Select(*operation, "ETB");
    HostTree host(*operation);
    // Differs from the 4096 the route starts with, so the clone's value below shows that it
    // follows the edit.
    host.SetInteger("Buffer Size", 1024);
    host.HandBack();
    Operation clone(operation->Clone());
    ASSERT_NE(clone, nullptr);
    HostTree copied(*clone);
    EXPECT_EQ(copied.Text("Receiver"), "ETB");
    EXPECT_EQ(copied.Integer("Buffer Size"), 1024u);
    EXPECT_FALSE(static_cast<OperationTrace_t&>(*clone).IsEnabled());

    ASSERT_TRUE(operation->Enable(true));
    ASSERT_TRUE(clone->Enable(true)) << "the clone has the route without a selection of its own";
    FakeTraceRoute_t& route = Route("ETB");
    // Each operation adds a connection of its own, so disabling the clone leaves the original
    // recording with a count of 1.
    EXPECT_EQ(route.Connections(), 2);
    EXPECT_TRUE(clone->Enable(false));
    EXPECT_EQ(route.Connections(), 1);
    EXPECT_EQ(Count("device CreateTraceRoute ArmCore_0/ETB"), 1);
}

TEST_F(TraceOperationEnable, ChangingTheReceiverWhileEnabledMovesTheRecording)
{
    Operation operation = NewOperation();
    Select(*operation, "ETB");
    ASSERT_TRUE(operation->Enable(true));
    FakeTraceRoute_t& etb = Route("ETB");
    // Makes the second route ahead of the selection, so that both counts can be read before and
    // after the move.
    FakeTraceRoute_t& vanta = Route("Vanta Trace");

    // Handing back the tree is enough: the import itself disconnects the old route, then connects
    // and starts the new one, without a call of Enable by the host.
    Select(*operation, "Vanta Trace");
    EXPECT_EQ(etb.Connections(), 0) << "the old route is disconnected";
    EXPECT_EQ(vanta.Connections(), 1);
    EXPECT_EQ(RouteCalls("Vanta Trace", "Enable 1"), 1);
    EXPECT_TRUE(static_cast<OperationTrace_t&>(*operation).IsEnabled());
    EXPECT_EQ(HostTree(*operation).Below("Receiver"), kVantaOptions) << "options built before the start";

    // The new route refuses: the operation ends disabled, with the reason.
    device->RouteScript().refused = {"Connect"};
    Select(*operation, "ETB");
    // There is no way back to the former receiver: when the new route refuses, the old one stays
    // disconnected and neither records.
    EXPECT_EQ(vanta.Connections(), 0);
    EXPECT_EQ(etb.Connections(), 0);
    EXPECT_FALSE(static_cast<OperationTrace_t&>(*operation).IsEnabled());
    EXPECT_EQ(LastError(*operation), "Connect refused");
    device->RouteScript().refused.clear();
    // The selection of "ETB" survived the refusal, so enabling again works without handing back
    // another tree.
    ASSERT_TRUE(operation->Enable(true));
    EXPECT_EQ(etb.Connections(), 1);

    // No receiver at all.
    Select(*operation, "");
    // Deselecting while enabled also ends the recording, and the reason is left as the last error,
    // since SetProperties gives none back here.
    EXPECT_EQ(etb.Connections(), 0);
    EXPECT_FALSE(static_cast<OperationTrace_t&>(*operation).IsEnabled());
    EXPECT_EQ(LastError(*operation), "No receiver selected.");
}

// ---------------------------------------------------------------------------
// Errors and fixed replies

using TraceOperationReplies = TraceOperationFixture;

TEST_F(TraceOperationReplies, TheLastErrorIsHandedOutOnce)
{
    Operation operation = NewOperation();
    EXPECT_EQ(operation->GetLastError(nullptr), nullptr) << "nothing yet";
    EXPECT_FALSE(operation->Enable(true));
    // Starts as true so that the false written by the call can be seen. It is set again before the
    // second call, which has to write it even without an error to hand out.
    bool flag = true;
    const char* first = operation->GetLastError(&flag);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "No receiver selected.");
    EXPECT_FALSE(flag);
    flag = true;
    EXPECT_EQ(operation->GetLastError(&flag), nullptr);
    EXPECT_FALSE(flag);

    auto& trace = static_cast<OperationTrace_t&>(*operation);
    trace.SetError("first");
    trace.SetError("second");
    // One error is held, not a stack of them: "second" replaced "first", so clearing leaves
    // nothing to fall back on.
    trace.SetError(nullptr);
    EXPECT_EQ(operation->GetLastError(nullptr), nullptr) << "a null text clears";
}

TEST_F(TraceOperationReplies, BreakpointAndCounterCallsGetFixedReplies)
{
    Operation operation = NewOperation();
    auto& trace = static_cast<OperationTrace_t&>(*operation);
    // Not zero, so that a call clearing it would be noticed after the loop; the text in the array
    // below serves the same purpose.
    std::uint64_t value = 7;
    bool read = false;
    bool write = false;
    const char* types[1] = {"untouched"};
    // The answers are brought to one integer type so that all calls fit one table. Where a comma
    // and a zero follow the call, there is no answer to compare, and the call counts for what it
    // leaves untouched.
    const struct {
        const char* name;
        std::function<std::uint64_t()> call;
        std::uint64_t answer;
    } cases[] = {
        {"IsEqual", [&] { return trace.IsEqual(nullptr); }, 0},
        {"HaltsTarget", [&] { return trace.HaltsTarget(); }, 0},
        {"IsStillPresent", [&] { return trace.IsStillPresent(); }, 0},
        {"IsCounter", [&] { return trace.IsCounter(); }, 0},
        {"GetCounter", [&] { return trace.GetCounter(&value); }, 0},
        {"SetCounter", [&] { return trace.SetCounter(0); }, 0},
        {"HasSkipCount", [&] { return trace.HasSkipCount(); }, 0},
        {"CanDetectHalt", [&] { return trace.CanDetectHalt(); }, 0},
        {"IsModifiableWhileRunning", [&] { return trace.IsModifiableWhileRunning(); }, 1},
        {"IsWatchpoint", [&] { return trace.IsWatchpoint(&read, &write); }, 0},
        {"IsModifiableRegardlessOfExecution", [&] { return trace.IsModifiableRegardlessOfExecution(); }, 1},
        {"IsPrecisePCBreak", [&] { return trace.IsPrecisePCBreak(&value); }, 0},
        {"SetPrecisePCBreak", [&] { return trace.SetPrecisePCBreak(0x1000); }, 0},
        {"ChangeToCounter", [&] { return trace.ChangeToCounter(); }, 0},
        {"NumAvailableCounterTypes", [&] { return trace.NumAvailableCounterTypes(); }, 0},
        {"GetAvailableCounterTypes", [&] { return (trace.GetAvailableCounterTypes(types), 0); }, 0},
        {"SetCounterType", [&] { return (trace.SetCounterType("Cycles"), 0); }, 0},
        {"GetCounterType", [&] { return trace.GetCounterType() != nullptr; }, 0},
        {"CausedHalt", [&] { return trace.CausedHalt(); }, 0},
        {"SupportsFunction", [&] { return trace.SupportsFunction(1); }, 0},
        {"FunctionType", [&] { return static_cast<std::uint64_t>(trace.FunctionType()); }, 0},
        {"HaltUpdate", [&] { return static_cast<std::uint64_t>(trace.HaltUpdate()); }, 0},
    };
    for (const auto& testCase : cases) {
        // The calls happen here and not when the table is built, so the checks for untouched
        // arguments have to come after the loop.
        EXPECT_EQ(testCase.call(), testCase.answer) << testCase.name;
    }
    EXPECT_EQ(value, 7u) << "nothing written";
    EXPECT_FALSE(read || write);
    EXPECT_STREQ(types[0], "untouched");
    // One check covers the whole table, as an error set by any of the calls would still be waiting
    // unless a later one had cleared it.
    EXPECT_EQ(operation->GetLastError(nullptr), nullptr) << "no error for a fixed reply";
}

}  // namespace
}  // namespace TestSoc
}  // namespace EvxTrace
