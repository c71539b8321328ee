/*
 * Drives the device's trace interface against scripted fake routes and receivers, and checks
 * results, error texts and the calls recorded in a shared log. One table of operations is run
 * twice: over a declared pair, to see that arguments and results pass through, and over undeclared
 * pairs, to see that no route is touched. Further tests follow routes and receivers as they are
 * made on request, kept, shared, and asked for again after a refusal or deletion. The last group
 * sends status through the device to a listener, which has to stay alive until
 * SetChannelServer(nullptr) has returned.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device_base.h"
#include "fake_receiver.h"
#include "fake_trace_route.h"
#include "recording_listener.h"
#include "test_soc_fixture.h"

namespace EvxTrace {
namespace TestSoc {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using TraceCall =
    std::function<uint64_t(IDevicePlatform_t&, const std::string& cpu, const std::string& receiver, std::string&)>;

// One row of the dispatch table: how to run an operation and what must come of it. Results are
// widened to uint64_t so that yes/no operations and the sample count share one comparison, with
// true as 1 and false as 0.
struct DispatchCase {
    // Goes into failure messages, to tell which row went wrong; nothing is compared with it.
    const char* slot;
    // What the route must receive, once.
    const char* routeCall;
    // The device's result when the route answers true (or 7 samples), and
    // when it answers false (or 0 samples).
    uint64_t whenRouteSucceeds;
    // DisconnectTrace has 1 here too, because the device reports success even when the route
    // answers false. A row with a value other than 0 here is also left out of the check on the
    // error text.
    uint64_t whenRouteFails;
    TraceCall call;
};

// Every trace operation that the device passes to the route, with the
// arguments the route must see.
const std::vector<DispatchCase>& DispatchCases()
{
    // Built on first use and shared by the two tests that walk it. The lambdas capture nothing, so
    // a row can be run against another device or another pair without change.
    static const std::vector<DispatchCase> cases = {
        {"DisconnectTrace", "Disconnect", 1, 1,
         [](IDevicePlatform_t& device, const std::string& cpu, const std::string& receiver, std::string& error) {
             return device.DisconnectTrace(cpu, receiver, error);
         }},
        {"ConnectTrace", "Connect", 1, 0,
         [](IDevicePlatform_t& device, const std::string& cpu, const std::string& receiver, std::string& error) {
             return device.ConnectTrace(cpu, receiver, error);
         }},
        {"ConfigureTrace", "SetConfiguration TraceCntrl-a.xml", 1, 0,
         [](IDevicePlatform_t& device, const std::string& cpu, const std::string& receiver, std::string& error) {
             return device.ConfigureTrace(cpu, receiver, "TraceCntrl-a.xml", error);
         }},
        {"StopTrace", "Disable", 1, 0,
         [](IDevicePlatform_t& device, const std::string& cpu, const std::string& receiver, std::string& error) {
             return device.StopTrace(cpu, receiver, error);
         }},
        {"StartTrace", "Enable 1", 1, 0,
         [](IDevicePlatform_t& device, const std::string& cpu, const std::string& receiver, std::string& error) {
             // The caller gives no flag, yet the route must see "Enable 1": the device supplies
             // that argument itself.
             return device.StartTrace(cpu, receiver, error);
         }},
        {"ResetTrace", "Reset 0", 1, 0,
         [](IDevicePlatform_t& device, const std::string& cpu, const std::string& receiver, std::string& error) {
             // The false passed here has to arrive as the 0 in "Reset 0".
             return device.ResetTrace(cpu, receiver, false, error);
         }},
        {"ReadTraceData", "ReadData 5 3", 1, 0,
         [](IDevicePlatform_t& device, const std::string& cpu, const std::string& receiver, std::string& error) {
             // Four elements for a request of three. Two samples are to be had, so the last two
             // elements must keep their zeros; a write beyond the samples read would show up here.
             uint64_t buffer[4] = {};
             // Starts at a count that a request for three samples cannot yield, so a successful
             // read that forgets to set it is caught.
             uint64_t samplesRead = 99;
             const bool read = device.ReadTraceData(cpu, receiver, 5, 3, buffer, samplesRead, error);
             if (read) {
                 // The read starts at index 5 and asks for 3, but with 7 samples the last index is
                 // 6, so it is cut to two. The expected values 5 and 6 show that a sample's value
                 // equals its index.
                 EXPECT_EQ(samplesRead, 2u) << "samples 5 and 6 of 7";
                 EXPECT_THAT(buffer, ElementsAre(5u, 6u, 0u, 0u));
             }
             return read;
         }},
        {"AvailableTraceData", "DataAvailable", 7, 0,
         [](IDevicePlatform_t& device, const std::string& cpu, const std::string& receiver, std::string& error) {
             return device.AvailableTraceData(cpu, receiver, error);
         }},
        {"GetTraceAttribute", "GetTraceAttribute BufferSampleSize 6", 1, 0,
         [](IDevicePlatform_t& device, const std::string& cpu, const std::string& receiver, std::string& error) {
             std::string value;
             // The type goes in and comes out through the same variable: the route must see the 6,
             // as the expected call text says, and the caller must get 2 back.
             int32_t valueType = 6;
             const bool got = device.GetTraceAttribute(cpu, receiver, "BufferSampleSize", value, valueType, error);
             if (got) {
                 EXPECT_EQ(value, "26");
                 EXPECT_EQ(valueType, 2);
             }
             return got;
         }},
        {"SetTraceAttribute", "SetTraceAttribute Mode=Wrap", 1, 0,
         [](IDevicePlatform_t& device, const std::string& cpu, const std::string& receiver, std::string& error) {
             return device.SetTraceAttribute(cpu, receiver, "Mode", "Wrap", error);
         }},
        {"GetDspStreamDecoderInfo", "GetDspStreamDecoderInfo", 1, 0,
         [](IDevicePlatform_t& device, const std::string& cpu, const std::string& receiver, std::string& error) {
             // The outputs start at values other than the expected ones, so a call that reports
             // success without filling them in fails the checks below.
             int32_t dataType = 0;
             int32_t dataFormat = 0;
             std::string decoderName;
             const bool got = device.GetDspStreamDecoderInfo(cpu, receiver, dataType, dataFormat, decoderName, error);
             if (got) {
                 EXPECT_EQ(dataType, 4);
                 EXPECT_EQ(dataFormat, 2);
                 EXPECT_EQ(decoderName, "Q8xDecoder");
             }
             return got;
         }},
    };
    return cases;
}

// Tells whether the log holds a call to a route or an attempt to make one. Searching backwards
// from position 0 can match just at the start of the text, so this is a prefix test: "route
// ArmCore_0/ETB Connect" counts, a line with "route " further in does not.
bool AnyRouteCall(const std::vector<std::string>& calls)
{
    return std::any_of(calls.begin(), calls.end(), [](const std::string& call) {
        return call.rfind("route ", 0) == 0 || call.rfind("device CreateTraceRoute", 0) == 0;
    });
}

using TraceDispatch = TestSocFixture;

// Calls go in under the global CPU name while the log is searched for "ArmCore_0/ETB", so each row
// also proves that the name is translated before the route is looked up.
TEST_F(TraceDispatch, EachTraceOperationPassesItsArgumentsAndResult)
{
    // The first 0 after 0x41000400 picks the core: it maps this name to ArmCore_0, while tests
    // further down pass 1 there and get ArmCore_1.
    device->RegisterGlobalComponent("Board/Cortex-A53 #0", 0x41000400, 0, 0, 0);
    for (const DispatchCase& testCase : DispatchCases()) {
        // Refused first: a connected route would take a second Connect
        // without asking.
        for (const bool routeSucceeds : {false, true}) {
            device->RouteScript().result = routeSucceeds;
            device->RouteScript().available = routeSucceeds ? 7 : 0;
            // Makes the expected count of 1 mean once in this pass. Without it the refused pass
            // would leave its entry behind and the second pass would count 2.
            calls->Clear();
            std::string error;
            const uint64_t result = testCase.call(*device, "Board/Cortex-A53 #0", "ETB", error);
            // AvailableTraceData, for example, must give 0 in the refused pass and 7 in the next,
            // while DisconnectTrace must give 1 in both.
            EXPECT_EQ(result, routeSucceeds ? testCase.whenRouteSucceeds : testCase.whenRouteFails)
                << testCase.slot << (routeSucceeds ? "" : " refused");
            EXPECT_EQ(Count(std::string("route ArmCore_0/ETB ") + testCase.routeCall), 1) << testCase.slot;
            // Leaves out two rows that have no refusal to explain: DisconnectTrace, which succeeds
            // even when the route answers false, and AvailableTraceData, where 0 is a sample count
            // and not an error.
            if (!routeSucceeds && testCase.whenRouteFails == 0 && testCase.whenRouteSucceeds == 1) {
                EXPECT_THAT(error, ::testing::EndsWith(" refused")) << testCase.slot << ": the route's reason";
            }
        }
    }
}

TEST_F(TraceDispatch, UndeclaredPairsFailWithoutTouchingRoutes)
{
    // Four ways to miss: a known CPU with a receiver not declared for it, a name not declared with
    // ETB, an unknown name, and a declared pair with its halves swapped, which shows that the
    // order of the two names matters.
    const struct {
        const char* cpu;
        const char* receiver;
    } pairs[] = {{"ArmCore_0", "SWO"}, {"SystemStm", "ETB"}, {"Board/Nothing", "ETB"}, {"ETB", "ArmCore_0"}};
    for (const auto& pair : pairs) {
        for (const DispatchCase& testCase : DispatchCases()) {
            std::string error;
            // Here 0 is expected from DisconnectTrace too, although it gives 1 for a route that
            // refuses: a missing route is a failure, a refused disconnect is not.
            EXPECT_EQ(testCase.call(*device, pair.cpu, pair.receiver, error), 0u) << testCase.slot;
            EXPECT_EQ(error, "Trace Route not supported") << testCase.slot;
        }
        EXPECT_FALSE(device->TraceRouteExists(pair.cpu, pair.receiver));
        std::string error;
        EXPECT_EQ(device->GetTraceRoute(pair.cpu, pair.receiver, error), nullptr);
    }
    // Checked after the loops, so it covers the TraceRouteExists and GetTraceRoute lookups as well
    // as the table of operations.
    EXPECT_FALSE(AnyRouteCall(calls->Calls()));
}

using TraceRoutes = TestSocFixture;

// HasRouteKey must answer from the declarations alone. TraceRouteExists differs: it makes the
// route as a side effect, as the next test shows, so the two cannot be exchanged where creation
// matters.
TEST_F(TraceRoutes, DeclaredPairsAreKnownBeforeAnyRouteIsMade)
{
    EXPECT_TRUE(device->HasRouteKey("Q5x_0", "ETB"));
    EXPECT_TRUE(device->HasRouteKey("ArmCore_1", "Vanta Trace"));
    EXPECT_FALSE(device->HasRouteKey("SystemStm", "ETB"));
    EXPECT_FALSE(device->HasRouteKey("Q5x_0", "SWO"));
    EXPECT_FALSE(AnyRouteCall(calls->Calls()));
}

TEST_F(TraceRoutes, RoutesAreMadeOnceAndAgainAfterTheyGo)
{
    // The first query makes the route and the second finds it, hence one creation for two calls.
    EXPECT_TRUE(device->TraceRouteExists("Q5x_0", "ETB"));
    EXPECT_TRUE(device->TraceRouteExists("Q5x_0", "ETB"));
    EXPECT_EQ(Count("device CreateTraceRoute Q5x_0/ETB"), 1);

    std::string error;
    TraceRoutePlatform_t* route = device->GetTraceRoute("Q5x_0", "ETB", error);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->GetSourceName(), "Q5x_0");
    EXPECT_EQ(route->GetReceiverType(), "ETB");

    // Deleting a route from outside must also make the device forget it. Otherwise the next
    // GetTraceRoute would hand out a dangling pointer instead of making a new route.
    delete route;
    EXPECT_EQ(Count("route Q5x_0/ETB destroyed"), 1);
    TraceRoutePlatform_t* again = device->GetTraceRoute("Q5x_0", "ETB", error);
    ASSERT_NE(again, nullptr);
    // The log is not cleared in this test, so 2 is the first creation plus the one after the
    // deletion.
    EXPECT_EQ(Count("device CreateTraceRoute Q5x_0/ETB"), 2);
}

TEST_F(TraceRoutes, RefusedRoutesPassTheReasonOnAndAreAskedForAgain)
{
    // Stays in force until the second RefuseRoutes call below, so the two connects and the listing
    // in between all meet the same refusal.
    device->RefuseRoutes("Receiver not supported for ARM CPU trace");
    for (int attempt = 1; attempt <= 2; ++attempt) {
        std::string error;
        EXPECT_FALSE(device->ConnectTrace("ArmCore_1", "ETB", error));
        EXPECT_EQ(error, "Receiver not supported for ARM CPU trace");
        // The count rises with the attempt, 1 and then 2, so a refusal is not remembered and the
        // next request tries to make the route again.
        EXPECT_EQ(Count("device CreateTraceRoute ArmCore_1/ETB"), attempt);
    }
    IDevicePlatform_t::RouteList routes;
    device->GetTraceRoutes("ArmCore_1", routes);
    EXPECT_THAT(routes, IsEmpty());
    // Two attempts from the loop plus one from the listing. GetTraceRoutes has no error argument,
    // so a route that cannot be made is left out of the list and not entered as null.
    EXPECT_EQ(Count("device CreateTraceRoute ArmCore_1/ETB"), 3);

    device->RefuseRoutes("");
    std::string error;
    EXPECT_TRUE(device->ConnectTrace("ArmCore_1", "ETB", error)) << error;
}

TEST(TraceRouteLog, RefusedRoutesAreLogged)
{
    // The work runs in a child process with a log file of its own, so platform and device are
    // built here and not taken from the fixture. Checks go through ChildRequire, because a gtest
    // failure recorded in a child process does not reach the parent's result by itself.
    InFreshProcessWithPlatformLog([](const std::string& logFile) {
        const auto calls = std::make_shared<CallLog>();
        TestSocPlatform_t platform(calls);
        TestSocDevice_t device("TestSoc", &platform, 1, calls);
        device.RefuseRoutes("Receiver not supported for ARM CPU trace");
        std::string error;
        QxTesting::ChildRequire(!device.ConnectTrace("ArmCore_1", "ETB", error), "refused");
        QxTesting::ChildRequire(!device.ConnectTrace("ArmCore_1", "SWO", error), "undeclared");
        // The texts with the receiver's reason come from the refused pair, once bare and once
        // behind "Trace not created: ". The last one comes from the undeclared pair ArmCore_1/SWO.
        for (const char* message :
             {"Receiver not supported for ARM CPU trace", "Trace not created: Receiver not supported for ARM CPU trace",
              "Trace not created", "Trace not created: Trace Route not supported"}) {
            QxTesting::ChildRequire(LogShows(logFile, message), std::string("the log shows ") + message);
        }
    });
}

TEST_F(TraceRoutes, GetTraceRoutesMakesTheDeclaredRoutes)
{
    // Starts with one null entry to show that GetTraceRoutes appends and does not clear: the entry
    // stays at index 0 and the CPU's two routes follow at 1 and 2.
    IDevicePlatform_t::RouteList routes{nullptr};
    device->GetTraceRoutes("Board/ArmCore_1", routes);
    ASSERT_EQ(routes.size(), 3u) << "appended";
    EXPECT_EQ(routes[1]->GetReceiverType(), "ETB");
    EXPECT_EQ(routes[2]->GetReceiverType(), "Vanta Trace");
    // The request used the name "Board/ArmCore_1", but the route itself carries the local name.
    EXPECT_EQ(routes[1]->GetSourceName(), "ArmCore_1");

    IDevicePlatform_t::RouteList all;
    device->GetTraceRoutes(all);
    // Three CPUs with two receivers each. In key order ArmCore_0 takes entries 0 and 1, ArmCore_1
    // takes 2 and 3, and Q5x_0 takes 4 and 5, so the pointers compared below are those from the
    // first listing.
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[2], routes[1]) << "ArmCore_1's routes are kept, in key order";
    EXPECT_EQ(all[3], routes[2]);
    EXPECT_EQ(Count("device CreateTraceRoute ArmCore_1/ETB"), 1);

    IDevicePlatform_t::RouteList none;
    device->GetTraceRoutes("Board/Nothing", none);
    EXPECT_THAT(none, IsEmpty());
}

TEST_F(TraceRoutes, AssociatedReceiversListConnectedRoutesOfTheCpu)
{
    // Filled beforehand to prove that the call empties the error text even when it has nothing to
    // list.
    std::string error = "stale";
    EXPECT_THAT(device->AssociatedReceivers("ArmCore_0", error), IsEmpty());
    EXPECT_EQ(error, "");
    EXPECT_EQ(Count("device CreateTraceRoute ArmCore_0/ETB"), 0) << "routes are not made here";

    // Connected in the reverse of the order expected below, so the result shows that receivers are
    // listed by key and not by time of connection.
    ASSERT_TRUE(device->ConnectTrace("ArmCore_0", "Vanta Trace", error)) << error;
    ASSERT_TRUE(device->ConnectTrace("ArmCore_0", "ETB", error)) << error;
    ASSERT_TRUE(device->ConnectTrace("ArmCore_1", "ETB", error)) << error;
    ASSERT_TRUE(device->DisconnectTrace("ArmCore_1", "ETB", error));
    // Makes a route without connecting it, the third state next to connected and disconnected. A
    // list built from existing routes alone would wrongly include it.
    ASSERT_TRUE(device->TraceRouteExists("Q5x_0", "ETB"));

    EXPECT_THAT(device->AssociatedReceivers("Board/ArmCore_0", error), ElementsAre("ETB", "Vanta Trace"));
    EXPECT_THAT(device->AssociatedReceivers("ArmCore_1", error), IsEmpty()) << "disconnected";
    EXPECT_THAT(device->AssociatedReceivers("Q5x_0", error), IsEmpty()) << "made, never connected";
}

TEST_F(TraceRoutes, RoutesShareOneReceiverPerName)
{
    std::string error;
    ASSERT_TRUE(device->ConnectTrace("ArmCore_0", "Vanta Trace", error)) << error;
    ASSERT_TRUE(device->ConnectTrace("Q5x_0", "Vanta Trace", error)) << error;
    // Cast to the fake to reach Receiver(), which the platform type is not used for here; the null
    // checks also catch a route that is missing or of another class.
    auto* first = dynamic_cast<FakeTraceRoute_t*>(device->GetTraceRoute("ArmCore_0", "Vanta Trace", error));
    auto* second = dynamic_cast<FakeTraceRoute_t*>(device->GetTraceRoute("Q5x_0", "Vanta Trace", error));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first->Receiver(), nullptr);
    EXPECT_EQ(first->Receiver(), second->Receiver());
    // The receiver is made for the CPU that connects first, and the log names that one. The second
    // CPU takes the existing object, so no creation is logged for Q5x_0.
    EXPECT_EQ(Count("device CreateReceiver Vanta Trace for ArmCore_0"), 1);
    EXPECT_EQ(Count("device CreateReceiver Vanta Trace for Q5x_0"), 0);
}

TEST_F(TraceRoutes, ReceiversThatCannotBeMadeAreAskedForAgain)
{
    std::string error;
    // ETB routes can be connected, as the tests above show, yet this device has no receiver object
    // to give for that name. The null result is not kept: two requests lead to two attempts.
    EXPECT_EQ(device->GetReceiver("ETB", "ArmCore_0", error), nullptr);
    EXPECT_EQ(error, "Receiver is not supported on this device");
    EXPECT_EQ(device->GetReceiver("ETB", "ArmCore_0", error), nullptr);
    EXPECT_EQ(Count("device CreateReceiver ETB for ArmCore_0"), 2);

    device->RefuseReceivers("Failed to create Vanta Receiver: no receiver library");
    // The reason given when the receiver is made has to travel through the route up to the caller
    // of ConnectTrace. Once the refusal is lifted the same pair connects, so neither the route nor
    // the device holds on to the failure.
    EXPECT_FALSE(device->ConnectTrace("ArmCore_0", "Vanta Trace", error));
    EXPECT_EQ(error, "Failed to create Vanta Receiver: no receiver library");
    device->RefuseReceivers("");
    EXPECT_TRUE(device->ConnectTrace("ArmCore_0", "Vanta Trace", error)) << error;
}

TEST_F(TraceRoutes, AvailableReceiversComeFromAnExistingTarget)
{
    EXPECT_THAT(device->AvailableReceivers("ArmCore_0"), IsEmpty());
    EXPECT_EQ(Count("device CreateTarget ArmCore_0"), 0) << "no target is made here";
    std::string error;
    // GetTarget is the step that makes the target. The same query was empty before it and has an
    // answer after it, so callers must ask for the target first.
    ASSERT_NE(device->GetTarget("ArmCore_0", error), nullptr);
    EXPECT_THAT(device->AvailableReceivers("Board/ArmCore_0"), ElementsAre("ETB", "Vanta Trace"));
    EXPECT_THAT(device->AvailableReceivers("Board/Nothing"), IsEmpty());
}

TEST_F(TraceRoutes, TargetStateReachesEveryExistingRoute)
{
    // Maps the name to ArmCore_1, a core that has no route in this test.
    device->RegisterGlobalComponent("Board/Core", 0x41000400, 1, 0, 0);
    ASSERT_TRUE(device->TraceRouteExists("ArmCore_0", "ETB"));
    ASSERT_TRUE(device->TraceRouteExists("Q5x_0", "Vanta Trace"));
    // The change is passed to routes of other CPUs too: those of ArmCore_0 and Q5x_0 both hear of
    // ArmCore_1, under its local name. No route is made for ArmCore_1 just to tell it.
    device->OnTargetStateChange("Board/Core", 7);
    EXPECT_EQ(Count("route ArmCore_0/ETB OnTargetStateChange ArmCore_1 7"), 1);
    EXPECT_EQ(Count("route Q5x_0/Vanta Trace OnTargetStateChange ArmCore_1 7"), 1);
    EXPECT_EQ(Count("device CreateTraceRoute ArmCore_1/ETB"), 0);
}

using RouteStatus = TestSocFixture;

TEST_F(RouteStatus, StatusFromARouteThreadReachesTheSinkUnderTheGlobalName)
{
    device->RegisterGlobalComponent("Board/Cortex-A53 #0", 0x41000400, 0, 0, 0);
    std::string error;
    auto* route = dynamic_cast<FakeTraceRoute_t*>(device->GetTraceRoute("ArmCore_0", "ETB", error));
    // Q5x_0 gets no global name in this test, so its report must reach the listener under the
    // local one.
    auto* unmapped = dynamic_cast<FakeTraceRoute_t*>(device->GetTraceRoute("Q5x_0", "ETB", error));
    ASSERT_NE(route, nullptr);
    ASSERT_NE(unmapped, nullptr);

    RecordingListener_t listener;
    // Without a listener the report must be dropped and not stored for later, or the list below
    // would hold more than two entries.
    route->Publish(4, "dropped without a sink");
    device->SetChannelServer(&listener);
    route->Publish(8, "Recording trace data ");
    unmapped->Publish(3, "Trace Connected");
    // From here on no report may reach the listener, so of the four published codes 4, 8, 3 and 10
    // just 8 and 3 remain.
    device->SetChannelServer(nullptr);
    route->Publish(10, "dropped after the sink left");

    const std::vector<RecordingListener_t::Change> changes = listener.Changes();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].cpuName, "Board/Cortex-A53 #0");
    EXPECT_EQ(changes[0].receiverName, "ETB");
    EXPECT_EQ(changes[0].code, 8);
    EXPECT_EQ(changes[0].text, "Recording trace data ");
    // The listener is called on a thread other than the test's, so a listener has to guard the
    // data it shares with its owner.
    EXPECT_NE(changes[0].thread, std::this_thread::get_id());
    EXPECT_EQ(changes[1].cpuName, "Q5x_0");
}

// The session maps the host's names while routes already report: a report
// sees the local name or the global one, never a torn map (the thread
// sanitizer build checks that the two do not race).
TEST_F(RouteStatus, StatusReportsMeetTheMappingOfGlobalNames)
{
    RecordingListener_t listener;
    device->SetChannelServer(&listener);
    TraceStatus_t status;
    status.code = 8;
    std::atomic<bool> started{false};
    std::atomic<bool> mapped{false};
    std::thread reporter([&] {
        started = true;
        // Reports until the mapping is done; the limit keeps the loop finite should the other
        // thread be slow.
        for (int report = 0; report < 20000 && !mapped; ++report) {
            device->NotifyChannelServer("ArmCore_1", "ETB", status);
        }
    });
    // Holds the registrations back until the reporter is running, so that the two have a chance to
    // overlap.
    while (!started) {
        std::this_thread::yield();
    }
    device->RegisterGlobalComponent("Board/Core 0", 0x41000400, 0, 0, 0);
    device->RegisterGlobalComponent("Board/Core 1", 0x41000400, 1, 0, 0);
    device->RegisterGlobalComponent("Board/Dsp", 0x05000000, 0, 0, 0);
    mapped = true;
    reporter.join();
    // Sent after the join, with the mapping complete, so this report must carry the global name.
    // It also makes sure that the list is not empty and has a known last entry.
    device->NotifyChannelServer("ArmCore_1", "ETB", status);
    device->SetChannelServer(nullptr);

    const std::vector<RecordingListener_t::Change> changes = listener.Changes();
    ASSERT_FALSE(changes.empty());
    for (const RecordingListener_t::Change& change : changes) {
        // The other two registered names belong to other components, so seeing one here would mean
        // a wrong lookup. ASSERT stops at the first bad entry, which avoids thousands of messages.
        ASSERT_TRUE(change.cpuName == "ArmCore_1" || change.cpuName == "Board/Core 1") << change.cpuName;
    }
    EXPECT_EQ(changes.back().cpuName, "Board/Core 1");
}

// A sink that holds the report until the test lets it go.
class BlockingListener_t : public TraceStatusListener_t {
public:
    // Signals that the report has come in, then keeps the reporting thread here until Release.
    // Waiting gives up the mutex, so Release can take it, and the ten-second limit frees the
    // thread if Release is never called.
    void OnTraceStatusChange(const std::string&, const std::string&, const TraceStatus_t&) override
    {
        std::unique_lock<std::mutex> lock(mutex_);
        entered_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::seconds(10), [this] { return released_; });
    }

    // Gives false after ten seconds without a report. The predicate looks at the flag, so a report
    // that came in before this call is not missed.
    bool WaitUntilEntered()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return entered_; });
    }

    void Release()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    // Guards both flags. One condition variable serves both waits, so each wait checks its own
    // flag after waking.
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool released_ = false;
};

TEST_F(RouteStatus, DetachingTheSinkWaitsForAReportInProgress)
{
    std::string error;
    auto* route = dynamic_cast<FakeTraceRoute_t*>(device->GetTraceRoute("ArmCore_0", "ETB", error));
    ASSERT_NE(route, nullptr);
    BlockingListener_t listener;
    device->SetChannelServer(&listener);

    // The listener holds the report, which can keep Publish from returning, so it is called off
    // the test's thread.
    std::thread reporter([&] { route->Publish(8, "Recording trace data "); });
    ASSERT_TRUE(listener.WaitUntilEntered());
    // The detach is expected to block and so gets a thread as well. std::launch::async forces one;
    // a deferred task would make wait_for answer deferred and not timeout.
    auto detached = std::async(std::launch::async, [&] { device->SetChannelServer(nullptr); });
    EXPECT_EQ(detached.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout)
        << "the session may delete its sink once the device has let go of it";
    // The order counts: this ends the report, which lets the detach finish, and then the reporter
    // can be joined. Joining first could wait out the listener's ten-second limit.
    listener.Release();
    EXPECT_EQ(detached.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    reporter.join();
}

}  // namespace
}  // namespace TestSoc
}  // namespace EvxTrace
