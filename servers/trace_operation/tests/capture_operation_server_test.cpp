/*
 * Tests the capture operation server against a pipe factory and target supplied by the fixture,
 * which record the calls made to them. The first group covers connecting, matching the core name,
 * the loose properties, the list of enabled operations and the power state. The second queues
 * channel events that arrive on a delivery thread, so its tests wait for the deliveries before
 * they check final states. Several tests let the server go at the end of an inner scope, because
 * the calls made by its destruction are part of what they check.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

#include "capture_server_fixture.h"
#include "receiver_names.h"

namespace {

using namespace CaptureServerTesting;
using TargetOperations::CaptureOperationServer;
using TargetOperations::IAttachableProperty;
using TargetOperations::IProperty;

// Runs the call on a thread of its own and waits for it at most 10 s; a call
// that does not end by then ends the program, which would otherwise hang.
void EndsInBoundedTime(const std::function<void()>& call)
{
    // Shared with the detached thread, which may still be inside set_value when this function
    // returns; a local promise could be gone by then.
    auto finished = std::make_shared<std::promise<void>>();
    std::future<void> done = finished->get_future();
    std::thread([call, finished] {
        call();
        finished->set_value();
    }).detach();
    if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        std::fprintf(stderr, "the call did not end within 10 s\n");
        // Leaves without running destructors or exit handlers, which the thread still stuck in the
        // call could hold up.
        std::_Exit(1);
    }
}

class CaptureServer : public CaptureServerTest {};

TEST_F(CaptureServer, ConnectsFindsItsCoreAndReadsItsCpuRecord)
{
    AddLiveSystem();
    pipeFactory_.SetCpuInfo(kCore, 0x42, 5);
    pipeFactory_.SetCpuFamily(kCore, 2, 3);
    {
        const auto server = MakeServer();
        EXPECT_STREQ(server->GetServerName(), "Trace");
        EXPECT_EQ(server->GetCoreName(), kCore);
        EXPECT_EQ(server->GetCpuInfo()->cpuId, 0x42u);
        EXPECT_EQ(server->GetCpuInfo()->family, 2u);
        EXPECT_EQ(server->GetCpuInfo()->subfamily, 3u);
        EXPECT_EQ(server->GetNumHaltingOperations(), 0u);
        // The order matters: the server registers for events before it asks for the cores, so an
        // event can arrive before its own core is known.
        EXPECT_EQ(pipeFactory_.CallLog(), (Texts{"CreatePipeFactory", "CreateChannelServer create", "RegisterForEvents",
                                                "GetAttachedCores", "GetTracingCpuInfo vell2/Armv8a_0"}));
    }
    // Checked after the inner scope has destroyed the server. The teardown runs opposite to the
    // setup: events are unregistered first, then the channel server goes, and the factory last.
    EXPECT_EQ(CallsFrom("UnRegister"), (Texts{"UnRegister", "DestroyChannelServer unforced", "DestroyPipeFactory"}));
    EXPECT_FALSE(pipeFactory_.FactoryAlive());
}

TEST_F(CaptureServer, TheCoreNameIsReadWholeAndComparedExactly)
{
    // 6 + 300 = 306 characters, too long for the first buffer of 256, so a second read with 512 is
    // expected.
    const std::string longName = "vell2/" + std::string(300, 'A');
    const struct {
        const char* name;
        std::string targetName;
        bool made;
        std::vector<int> readSizes;
    } cases[] = {
        {"the listed core", kCore, true, {256}},
        {"a 306-character name, read into a doubled buffer", longName, true, {256, 512}},
        {"another case", "VELL2/armv8a_0", false, {256}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        pipeFactory_.AddCpu(kCore, "");
        pipeFactory_.AddCpu(longName.c_str(), "");
        HostTesting::TestTarget target(row.targetName);
        bool made = false;
        try {
            const auto server = MakeServer(&target);
            // Stays false when the constructor throws, so the refused row is checked both by its
            // error text and by this flag.
            made = server->GetCoreName() == row.targetName;
        } catch (const Qx::Kel::Lumen::lumenToolsError& error) {
            EXPECT_EQ(error.GetErrorText(), "core \"" + row.targetName + "\" is not traceable");
        }
        EXPECT_EQ(made, row.made);
        EXPECT_EQ(target.NameReadSizes(), row.readSizes);
        EXPECT_FALSE(pipeFactory_.FactoryAlive()) << "the factory is given back";
    }
}

// Each row makes one property and names the kind it is classified as, with its value as text. Page
// 3 of the plain location is expected to read back as 0, hence "0:2000". The wide location's value
// needs more than 32 bits and is classified as plain, so it has to be recognised in another way
// below.
TEST_F(CaptureServer, TheLooseProperties)
{
    AddLiveSystem();
    const auto server = MakeServer();
    const struct {
        const char* name;
        std::function<IAttachableProperty*()> make;
        int kind;
        std::string value;
    } cases[] = {
        {"boolean", [&] { return server->CreateBooleanProperty("Flag", true); }, TargetOperations::PropertyValue::kBoolean,
         "true"},
        {"integer", [&] { return server->CreateIntegerProperty("Count", 1234); },
         TargetOperations::PropertyValue::kInteger, "1234"},
        {"string", [&] { return server->CreateStringProperty("Mode", "Fast"); },
         TargetOperations::PropertyValue::kString, "Fast"},
        {"location, its page not kept", [&] { return server->CreateLocationProperty("Base", 0x2000, 3); },
         TargetOperations::PropertyValue::kLocation, "0:2000"},
        {"wide location", [&] { return server->CreateLocationProperty2("Wide", 0x123456789ull, 1); },
         TargetOperations::PropertyValue::kPlain, "123456789"},
        {"plain, its flag cleared", [&] { return server->CreateProperty("Group"); },
         TargetOperations::PropertyValue::kPlain, "flag false"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Takes over the reference the server hands out without adding one, which is why the count
        // below is 1.
        const Held<IAttachableProperty> made(row.make());
        ASSERT_TRUE(made);
        auto* property = dynamic_cast<TargetOperations::Property*>(made.get());
        ASSERT_NE(property, nullptr);
        EXPECT_EQ(EvxPropertyKitTesting::References(made.get()), 1u) << "the caller's reference only";
        const TargetOperations::PropertyValue value = TargetOperations::TraceOperation::QueryPropertyValue(property);
        EXPECT_EQ(value.kind, row.kind);
        std::string text;
        unsigned page = 0;
        if (value.boolean) {
            text = value.boolean->GetValue() ? "true" : "false";
        } else if (value.integer) {
            text = std::to_string(value.integer->GetValue());
        } else if (value.string) {
            text = value.string->GetValue();
        } else if (value.location) {
            char hex[32];
            // Read in a statement of its own: the call fills in the page, and the order in which
            // the arguments of one call are evaluated is not fixed.
            const std::uint32_t address = value.location->GetValue(&page);
            std::snprintf(hex, sizeof(hex), "%u:%x", page, address);
            text = hex;
        } else if (const Held<TargetOperations::ILocationProperty2> wide{::CastILocation2(property)}) {
            char hex[32];
            std::snprintf(hex, sizeof(hex), "%llx", static_cast<unsigned long long>(wide->GetValue(&page)));
            text = hex;
        } else {
            text = property->GetFlag() ? "flag true" : "flag false";
        }
        EXPECT_EQ(text, row.value);
        EXPECT_STREQ(property->GetDescription(), "");
    }
}

TEST_F(CaptureServer, OperationsListedWhileEnabled)
{
    AddLiveSystem();
    const auto server = MakeServer();
    const auto first = MakeOperation(*server);
    const auto second = MakeOperation(*server);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->Enable(true));
    ASSERT_TRUE(second->Enable(true));
    EXPECT_EQ(server->GetNumOperations(), 2u);
    ASSERT_TRUE(second->Enable(false));
    // Asserted, not merely expected, because GetOperations below is given room for a single
    // pointer.
    ASSERT_EQ(server->GetNumOperations(), 1u);
    TargetOperations::IOperation* listed = nullptr;
    server->GetOperations(&listed);
    EXPECT_EQ(listed, first.get());
    // One reference is held by the test and one was added for the listed pointer, which therefore
    // has to be released by hand.
    EXPECT_EQ(EvxPropertyKitTesting::References(first.get()), 2u) << "one reference added";
    listed->Release();
    {
        // One destroyed while enabled leaves the list.
        auto third = MakeOperation(*server);
        ASSERT_TRUE(third->Enable(true));
        EXPECT_EQ(server->GetNumOperations(), 2u);
    }
    // The third operation was never disabled; its destruction at the end of the scope took it off
    // the list.
    EXPECT_EQ(server->GetNumOperations(), 1u);
}

// The same server is asked each time, so the answer has to follow the target's present state and
// not one remembered from its construction.
TEST_F(CaptureServer, LowPowerOnlyInPowerState3)
{
    AddLiveSystem();
    const auto server = MakeServer();
    EXPECT_FALSE(server->IsTargetLowPower()) << "no power state";
    target_.SetPowerState(2);
    EXPECT_FALSE(server->IsTargetLowPower());
    target_.SetPowerState(3);
    EXPECT_TRUE(server->IsTargetLowPower());
}

// ---------------------------------------------------------------------------
// Channel events

class CaptureServerEvents : public CaptureServerTest {};

TEST_F(CaptureServerEvents, EventsFromTheDeliveryThreadWhileTheHostReads)
{
    AddLiveSystem();
    const auto server = MakeServer();
    constexpr int kEvents = 200;
    for (int event = 0; event < kEvents; ++event) {
        // Even events go to one core and odd ones to the other, with states running from 0 to 20
        // and round again.
        pipeFactory_.QueueChannelEvent(event % 2 == 0 ? kCore : kOtherCore, event % 21);
    }
    for (int read = 0; read < 2000; ++read) {
        const int state = server->GetCoreState(kCore);
        // While events arrive, any state from 0 to 20 may be seen, in no predictable progress; a
        // value outside that range would mean a bad read.
        ASSERT_TRUE(state >= 0 && state <= 20) << state;
    }
    ASSERT_TRUE(pipeFactory_.WaitForDeliveries());
    // The last even event is 198, and 198 % 21 = 9; the last odd one is 199, which gives 10.
    EXPECT_EQ(server->GetCoreState(kCore), (kEvents - 2) % 21);
    EXPECT_EQ(server->GetCoreState(kOtherCore), (kEvents - 1) % 21);
    EXPECT_EQ(server->GetCoreState("vell2/Armv8a_1"), 0) << "no event yet";
}

TEST_F(CaptureServerEvents, AnEventDuringConstructionWaitsUntilTheServerIsReady)
{
    AddLiveSystem();
    // Delivered on registration, which comes before the cores are listed, so the event meets a
    // server still under construction.
    pipeFactory_.QueueEventOnRegister(kCore, Qx::Kel::Trace::traceChannelRecording);
    ConfigManagerTesting::TraceLogCapture log;
    const auto server = MakeServer();
    ASSERT_TRUE(pipeFactory_.WaitForDeliveries());
    EXPECT_EQ(server->GetCoreState(kCore), Qx::Kel::Trace::traceChannelRecording);
    const Texts messages = log.Messages();
    const auto position = [&messages](const std::string& text) {
        // A missing message gives the number of messages as its position. The assertion below
        // rules that out for the event, and a missing core line would then fail the comparison
        // after it.
        return std::find(messages.begin(), messages.end(), text) - messages.begin();
    };
    const auto found = position("M Capture Operation Server: \tvell2/Armv8a_0");
    const auto event = position("M Capture Operation Server: Channel Event on core \"vell2/Armv8a_0\": event[6] (Recording)");
    ASSERT_LT(event, static_cast<std::ptrdiff_t>(messages.size()));
    EXPECT_LT(found, event) << "the event is applied once the core was found";
}

TEST_F(CaptureServerEvents, AFailedConstructionWithAnEventInFlightEnds)
{
    // Only the other core is attached, so the server does not find its own and its constructor
    // throws while an event may still be on its way.
    pipeFactory_.AddCpu(kOtherCore, "");
    pipeFactory_.QueueEventOnRegister(kOtherCore, Qx::Kel::Trace::traceChannelReady);
    // Guards against a deadlock: the failing constructor has to unregister although the delivery
    // thread may be busy with the event.
    EndsInBoundedTime([this] {
        EXPECT_THROW(MakeServer(), Qx::Kel::Lumen::lumenToolsError);
    });
    EXPECT_TRUE(pipeFactory_.WaitForDeliveries());
    EXPECT_EQ(CallsFrom("GetAttachedCores"),
              (Texts{"GetAttachedCores", "UnRegister", "DestroyChannelServer unforced", "DestroyPipeFactory"}));
}

TEST_F(CaptureServerEvents, AfterTheShutdownTheChannelServerIsNotUsedAgain)
{
    AddLiveSystem();
    {
        auto server = MakeServer();
        pipeFactory_.QueueShutdown();
        ASSERT_TRUE(pipeFactory_.WaitForDeliveries());
        EXPECT_EQ(server->GetChannelServer(), nullptr);
        EXPECT_FALSE(MakeOperation(*server)) << "the receivers cannot be listed";
    }
    // Compare the usual teardown: after a shutdown there is neither an unregistering nor a
    // destruction of the channel server, and only the factory is given back.
    EXPECT_EQ(CallsFrom("GetTracingCpuInfo"), (Texts{"GetTracingCpuInfo vell2/Armv8a_0", "DestroyPipeFactory"}));
}

}  // namespace
