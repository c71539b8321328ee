// The external receiver on the plug-in stand-in: construction, channels, the
// channel driver, enabling and the receiver's end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "arm_debug_testing/recording_logger.h"
#include "vanta_receiver_fixture.h"

namespace EvxTrace {
namespace VantaTesting {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Trace::VantaChannel_t;
using Trace::VantaReceiver_t;

using VantaReceiver = VantaReceiverFixture;

// Construct puts this in front of every cause in the table below, so the cases list only the part
// that differs.
constexpr const char* kFailed = "Failed to create Vanta Receiver: ";

// Each case starts from a working installation and breaks one thing, so the message can be traced
// to that one cause. The cases follow the steps of construction: finding the entry, loading the
// library, finding the factory and calling it.
TEST_F(VantaReceiver, ConstructionFailuresNameTheirCause)
{
    const std::filesystem::path folder = libraryFolder.Path();
    const std::string library = (folder / "VantaRcvr.so").string();
    const struct {
        const char* name;
        std::function<void()> arrange;
        std::string expected;
    } cases[] = {
        {"no entry", [&] { WriteReceiverDatabase(folder, ""); }, "Vanta receiver not found in database"},
        {"library missing", [&] { std::filesystem::remove(library); }, "Vanta receiver not found in database"},
        {"library unreadable",
         [&] {
             // Removing the file first makes the stream create a new one instead of writing into
             // the installed library.
             std::filesystem::remove(library);
             std::ofstream(library) << "not a library";
         },
         "Failed to load VantaRcvr: failed to load " + library + " with error code 126"},
        {"factory throws the error object",
         [] { VantaRcvrTesting::InjectFault("CreateRcvr", kVantaRcvrFaultToolsError); },
         "Exception thrown from receiver dll: VantaRcvr: injected fault in CreateRcvr"},
        {"factory throws something else",
         [] { VantaRcvrTesting::InjectFault("CreateRcvr", kVantaRcvrFaultOtherException); },
         "Unknown exception thrown from receiver dll"},
        {"factory answers null", [] { VantaRcvrTesting::InjectFault("CreateRcvr", kVantaRcvrFaultNullResult); },
         "Null receiver returned from receiver dll: "},
        // Under a name of its own: a library stays loaded under its path.
        {"no factory",
         [&] {
             // The copied module does load, so construction gets as far as looking up the factory
             // function and fails there.
             WriteReceiverDatabase(folder, "TinyRcvr");
             std::filesystem::copy_file(QX_TEST_MODULE_FILE, folder / "TinyRcvr.so");
         },
         "Function CreateRcvr not found in TinyRcvr"},
    };
    for (const auto& failure : cases) {
        SCOPED_TRACE(failure.name);
        WriteReceiverDatabase(folder, "VantaRcvr");
        std::filesystem::remove(library);
        ASSERT_TRUE(InstallStandIn(folder));
        VantaRcvrTesting::Reset();
        failure.arrange();
        std::string error;
        EXPECT_EQ(VantaReceiver_t::Construct(device.get(), error), nullptr);
        EXPECT_EQ(error, kFailed + failure.expected);
        EXPECT_EQ(VantaRcvrTesting::ReceiverCount(), 0u);
    }
}

// The output name of the route decides which connection a channel joins. Two cores with the same
// output get separate channels on one connection.
TEST_F(VantaReceiver, RoutesOnOneOutputShareAConnection)
{
    VantaChannel_t* first = Channel("Core_0");
    VantaChannel_t* second = Channel("Core_1");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->GetConnection(), second->GetConnection());
    EXPECT_EQ(first->GetName(), "Soc/Core_0");
    EXPECT_EQ(first->GetReceiverName(), "Vanta Trace");
    // A second request for a route that already has a channel gives back that channel and makes no
    // new one.
    EXPECT_EQ(Channel("Core_0"), first);

    // The name is changed before the channel is made, since the connection is chosen at that
    // moment.
    Route("Core_2").Edit([](VantaRouteScript& script) { script.outputName = "TPIU_1"; });
    VantaChannel_t* other = Channel("Core_2");
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other->GetConnection(), first->GetConnection());
    EXPECT_EQ(other->GetConnection()->GetOutputName(), "TPIU_1");
}

// Three checks are covered: a route is given, it is of the plug-in's type, and its output still
// agrees with the channel it already has.
TEST_F(VantaReceiver, ChannelRequestsThatCannotBeServedFail)
{
    ASSERT_NE(Channel("Core_0"), nullptr);
    // The channel of Core_0 was made on the earlier output. Renaming the output afterwards creates
    // the contradiction that the third case asks about.
    Route("Core_0").Edit([](VantaRouteScript& script) { script.outputName = "TPIU_1"; });
    std::string etbError;
    TraceRoutePlatform_t* etbRoute = device->GetTraceRoute("Core_1", "ETB", etbError);
    ASSERT_NE(etbRoute, nullptr) << etbError;

    const struct {
        TraceRoutePlatform_t* route;
        const char* expected;
    } cases[] = {
        {nullptr, "Channel alllocation failed: Null trace route provided"},
        {etbRoute, "Channel alllocation failed: Route provided is not suitable - not a vanta-trace route"},
        {&Route("Core_0"),
         "Channel alllocation failed: Internal error: Core_0 is already connected to a different trace output"},
    };
    for (const auto& request : cases) {
        std::string error;
        EXPECT_EQ(Receiver().CreateChannel(request.route, error), nullptr);
        EXPECT_EQ(error, request.expected);
    }
}

// A refused request leaves two records in a fixed order, the error with its cause and then the
// exit message.
TEST_F(VantaReceiver, NullRouteIsLoggedAsErrorAndExit)
{
    // Built before recording starts, so that messages from construction do not mix with the two
    // expected ones.
    Receiver();
    const auto records = ArmDebugTesting::RecordPlatformLog(PLATFORM_LOG_ERROR | PLATFORM_LOG_FUNCTION_EXIT, [&] {
        std::string error;
        receiver->CreateChannel(nullptr, error);
    });
    EXPECT_THAT(ArmDebugTesting::LevelsAndMessages(records),
                ElementsAre("1 Channel alllocation failed: Null trace route provided", "8 Failed to allocate channel"));
    // The lines below read the first record, so an empty list has to end the test here.
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].function, "EvxTrace::Trace::VantaReceiver_t::CreateChannel");
    EXPECT_THAT(records[0].file, HasSubstr("trace_receiver_vanta"));
}

// A pointer the receiver does not know must be ignored. Neither its own channels nor the object
// behind the pointer may be touched.
TEST_F(VantaReceiver, DestroyingAnUnknownChannelChangesNothing)
{
    VantaChannel_t* channel = Channel("Core_0");
    ASSERT_NE(channel, nullptr);
    Receiver().DestroyChannel(nullptr);
    // A channel of another receiver.
    Trace::VantaConnection_t stranger(&Receiver(), "TPIU_9", "tpiu", "1.0");
    // This channel lives on the stack and was not made by CreateChannel, so a receiver that
    // deleted it would corrupt memory.
    VantaChannel_t foreign("Soc/Core_1", &Route("Core_1"), &stranger);
    Receiver().DestroyChannel(&foreign);
    EXPECT_EQ(Channel("Core_0"), channel);
    std::string error;
    EXPECT_TRUE(channel->Connect(error)) << error;

    // After a real destruction the same route can be served again. The new pointer is not compared
    // with the old one, because the allocator may hand out the same address.
    Receiver().DestroyChannel(channel);
    VantaChannel_t* again = Channel("Core_0");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->Connect(error)) << error;
}

// The driver belongs to the output and not to the channel that caused it, so its life is tied to
// the number of connected channels.
TEST_F(VantaReceiver, OneDriverServesTheOutputUntilItsLastChannelDisconnects)
{
    VantaChannel_t* first = Channel("Core_0");
    VantaChannel_t* second = Channel("Core_1");
    std::string error;
    // Core_1 connects first; its driver keeps the index its channel was added with.
    ASSERT_TRUE(second->Connect(error)) << error;
    // The second connect finds the driver in place, which is why the allocation count below stays
    // at one.
    ASSERT_TRUE(first->Connect(error)) << error;
    EXPECT_EQ(StandInCalls("AllocateChannel"), 1);
    EXPECT_EQ(StandInCalls("AllocateChannel Soc/Core_1 1"), 1);

    // Core_1 caused the allocation, yet its leaving releases nothing while Core_0 is still
    // connected.
    ASSERT_TRUE(second->Disconnect(error)) << error;
    EXPECT_EQ(StandInCalls("ReleaseChannel"), 0);
    ASSERT_TRUE(first->Disconnect(error)) << error;
    EXPECT_EQ(StandInCalls("ReleaseChannel"), 1);

    // With the driver released, the next connect allocates a new one, now under the name and index
    // of the channel that asks: Core_0 was added first and has index 0.
    ASSERT_TRUE(first->Connect(error)) << error;
    EXPECT_EQ(StandInCalls("AllocateChannel Soc/Core_0 0"), 1);
}

// An exception from the plug-in becomes an error text, and the channel must not count as connected
// afterwards.
TEST_F(VantaReceiver, AFailedAllocationLeavesTheChannelDisconnected)
{
    VantaChannel_t* channel = Channel("Core_0");
    VantaRcvrTesting::InjectFault("AllocateChannel", kVantaRcvrFaultToolsError);
    std::string error;
    EXPECT_FALSE(channel->Connect(error));
    EXPECT_EQ(error, "Exception thrown from vanta-receiver library: VantaRcvr: injected fault in AllocateChannel");
    // No channel is connected, so no route answers for the port.
    int width = 0;
    EXPECT_EQ(channel->GetConnection()->GetPortWidth(0, &width), XMTR_FAILED);

    // Clearing the fault is enough for a retry on the same channel, so the failed attempt left
    // nothing behind that blocks it.
    VantaRcvrTesting::InjectFault("AllocateChannel", kVantaRcvrFaultNone);
    EXPECT_TRUE(channel->Connect(error)) << error;
    EXPECT_EQ(channel->GetConnection()->GetPortWidth(0, &width), XMTR_OK);
}

// The pin check comes before any call to the route or the plug-in, so a refused enable leaves both
// as they were.
TEST_F(VantaReceiver, EnableWithoutDataPinsTouchesNothing)
{
    VantaChannel_t* channel = Channel("Core_0");
    std::string error;
    ASSERT_TRUE(channel->Connect(error)) << error;
    // Connecting may have logged calls of its own, and only those made by the enable are of
    // interest.
    calls->Clear();
    EXPECT_FALSE(channel->Enable(true, error));
    EXPECT_EQ(error, "No data pins selected for trace");
    EXPECT_THAT(calls->Calls(), ElementsAre());
    EXPECT_EQ(StandInCalls("SetConfiguration"), 0);
}

// The configuration is sent when it is new, and recording is started when it is not already
// running. The two counts are followed separately through three enables.
TEST_F(VantaReceiver, EnableConfiguresOnceAndStartsRecording)
{
    VantaChannel_t* channel = Channel("Core_0");
    ConnectWithPins(*channel);
    std::string error;
    ASSERT_TRUE(channel->Enable(true, error)) << error;
    EXPECT_EQ(StandInCalls("SetConfiguration"), 1);
    EXPECT_EQ(StandInCalls("StartRecording Soc/Core_0 1"), 1);
    // The width is set by the enable and again by the plug-in's port start.
    EXPECT_EQ(calls->Count("SetTraceDataOutputWidth Core_0 4"), 2);
    EXPECT_EQ(calls->Count("EnablePort Core_0"), 1);
    EXPECT_THAT(VantaRcvrTesting::Configuration("Soc/Core_0"), HasSubstr("2,5,4,1,0"));

    // Already recording: nothing is started again.
    ASSERT_TRUE(channel->Enable(true, error)) << error;
    EXPECT_EQ(StandInCalls("StartRecording"), 1);

    // Disabling ends the recording but keeps the configuration as sent. The next enable therefore
    // starts again without a second SetConfiguration, and the last number in the log shows its
    // false flag as 0.
    ASSERT_TRUE(channel->Disable(error)) << error;
    ASSERT_TRUE(channel->Enable(false, error)) << error;
    EXPECT_EQ(StandInCalls("SetConfiguration"), 1);
    EXPECT_EQ(StandInCalls("StartRecording Soc/Core_0 0"), 1);
}

// The settings are shared by the receiver's outputs. When one channel brings new ones, an output
// that is still recording has to be stopped and started again around the change.
TEST_F(VantaReceiver, NewSettingsStopAndRestartEveryRecordingOutput)
{
    Route("Core_2").Edit([](VantaRouteScript& script) { script.outputName = "TPIU_1"; });
    VantaChannel_t* channel = Channel("Core_0");
    VantaChannel_t* other = Channel("Core_2");
    ConnectWithPins(*channel);
    ConnectWithPins(*other);
    std::string error;
    ASSERT_TRUE(channel->Enable(true, error)) << error;
    ASSERT_TRUE(other->Enable(true, error)) << error;
    ASSERT_TRUE(channel->Disable(error)) << error;
    // Disabling Core_0 must leave the other output recording. This also proves that the stop
    // counted further down comes from the new settings.
    ASSERT_EQ(StandInCalls("StopRecording Soc/Core_2"), 0);

    // The property is set through Core_0 although the effect is checked on Core_2, which is not
    // called again itself.
    SetReceiverProperty(*channel, "Buffer size", "128 kB");
    ASSERT_TRUE(channel->Enable(true, error)) << error;
    EXPECT_EQ(StandInCalls("SetConfiguration Soc/Core_0"), 2);
    EXPECT_EQ(StandInCalls("StopRecording Soc/Core_2"), 1);
    // One start is from the test's own enable and the other from the restart.
    EXPECT_EQ(StandInCalls("StartRecording Soc/Core_2"), 2);
}

// The steps of an enable are made to fail one after another on the same channel: first the lookup
// of the route, then the width, then the configuration.
TEST_F(VantaReceiver, EnableFailuresNameTheirCause)
{
    VantaChannel_t* channel = Channel("Core_0");
    SetReceiverProperty(*channel, "Pins", "4");
    std::string error;
    // Not connected: no channel's route answers for the port.
    EXPECT_FALSE(channel->Enable(true, error));
    EXPECT_EQ(error, "Error on enable: Trace Route not supported");

    ASSERT_TRUE(channel->Connect(error)) << error;
    // The route's width is set before the plug-in is configured, so this failure must keep
    // SetConfiguration from being called at all.
    Route("Core_0").Edit([](VantaRouteScript& script) { script.failing = {"SetTraceDataOutputWidth"}; });
    EXPECT_FALSE(channel->Enable(true, error));
    EXPECT_EQ(error, "Error on enable: SetTraceDataOutputWidth failed");
    EXPECT_EQ(StandInCalls("SetConfiguration"), 0);

    Route("Core_0").Edit([](VantaRouteScript& script) { script.failing.clear(); });
    VantaRcvrTesting::InjectFault("SetConfiguration", kVantaRcvrFaultOtherException);
    EXPECT_FALSE(channel->Enable(true, error));
    EXPECT_EQ(error, "Error on enable: Unknown exception thrown from vanta-receiver library");
    // The failed configuration is tried again.
    VantaRcvrTesting::InjectFault("SetConfiguration", kVantaRcvrFaultNone);
    EXPECT_TRUE(channel->Enable(true, error)) << error;
    EXPECT_EQ(StandInCalls("SetConfiguration"), 2);
}

// Sample positions have 64 bits at the channel and 32 bits at the plug-in. A length that is too
// large is cut, while a start that is too large is an error.
TEST_F(VantaReceiver, ReadsAreCutToThePluginsRange)
{
    VantaChannel_t* channel = Channel("Core_0");
    ConnectWithPins(*channel);
    const uint64_t samples[] = {11, 22, 33};
    VantaRcvrTesting::SetSamples(samples, 3);
    uint64_t count = 0;
    std::string error;
    ASSERT_TRUE(channel->AvailableData(count, error)) << error;
    EXPECT_EQ(count, 3u);

    uint64_t buffer[3] = {};
    uint64_t read = 0;
    // The length is 2 above 2^32. Plain truncation would pass 2, and the result would look the
    // same here, so the log is checked for the largest 32-bit value, 4294967295. Starting at
    // sample 1 of three, two samples remain, 22 and 33.
    ASSERT_TRUE(channel->ReadData(1, 0x100000002ull, buffer, read, error)) << error;
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(buffer[0], 22u);
    EXPECT_EQ(StandInCalls("SeekReadTraceData Soc/Core_0 1 4294967295"), 1);

    // This start is the first value that no longer fits into 32 bits. The count of the earlier
    // read was 2, so the zero shows that a refused read resets it.
    EXPECT_FALSE(channel->ReadData(0x100000000ull, 1, buffer, read, error));
    EXPECT_EQ(error, "Start sample out of range");
    EXPECT_EQ(read, 0u);
}

// Drivers are objects of the plug-in's receiver, so they have to be released while it still
// exists, whether their output is recording or merely connected.
TEST_F(VantaReceiver, DestructionReleasesDriversBeforeThePluginEnds)
{
    VantaChannel_t* channel = Channel("Core_0");
    // A separate output gives Core_2 a driver of its own, which makes two releases to wait for.
    Route("Core_2").Edit([](VantaRouteScript& script) { script.outputName = "TPIU_1"; });
    ConnectWithPins(*channel);
    ConnectWithPins(*Channel("Core_2"));
    std::string error;
    ASSERT_TRUE(channel->Enable(true, error)) << error;

    receiver.reset();
    const std::string log = VantaRcvrTesting::CallLog();
    EXPECT_EQ(StandInCalls("ReleaseChannel"), 2);
    // The last release is compared with the first destroy, which covers both drivers. If no
    // release was logged, rfind gives npos and the check fails too.
    EXPECT_LT(log.rfind("ReleaseChannel"), log.find("DestroyRcvr"));
    EXPECT_EQ(VantaRcvrTesting::ReceiverCount(), 0u);
    EXPECT_EQ(VantaRcvrTesting::LateCalls(), 0u);
}

// The plug-in calls the port from its own thread while the test changes which channels are
// connected on that same output.
TEST_F(VantaReceiver, PortCallsFromThePluginsThreadMeetConnectsAndDisconnects)
{
    VantaChannel_t* lead = Channel("Core_0");
    VantaChannel_t* other = Channel("Core_1");
    ConnectWithPins(*lead);
    VantaRcvrTesting::SetOwnThread(true);
    std::string error;
    for (int round = 0; round < 100; ++round) {
        // This hands the calls to the plug-in's thread, so they can overlap with the connect, the
        // status query and the disconnect that follow.
        ASSERT_TRUE(VantaRcvrTesting::RunCalls("Soc/Core_0", "EnablePort; ShutdownPort; GetTraceStatus"));
        ASSERT_TRUE(other->Connect(error)) << error;
        TraceStatus_t status;
        ASSERT_TRUE(lead->TraceStatus(status, error)) << error;
        ASSERT_TRUE(other->Disconnect(error)) << error;
    }
    // The calls of the last rounds may still be running, and counting before they end would give
    // too few.
    VantaRcvrTesting::WaitIdle();
    // Core_0 stays connected in all rounds, so its route has to answer each call, however often
    // Core_1 comes and goes.
    EXPECT_EQ(calls->Count("EnablePort Core_0"), 100);
    EXPECT_EQ(calls->Count("DisablePort Core_0"), 100);
}

// A wrong lock order would show up as a test that hangs and not as a failed check.
TEST_F(VantaReceiver, ChannelsAreMadeWhileAnotherThreadEnables)
{
    // Making a channel and enabling one take the same locks in one order, so
    // that neither waits for the other forever.
    VantaChannel_t* channel = Channel("Core_0");
    ConnectWithPins(*channel);
    Route("Core_2").Edit([](VantaRouteScript& script) { script.outputName = "TPIU_1"; });
    // The routes are looked up before the thread starts, so the threads meet only in the receiver
    // and its channels.
    VantaTestRoute_t* routes[] = {&Route("Core_1"), &Route("Core_2")};
    std::thread maker([&] {
        for (int round = 0; round < 50; ++round) {
            std::string error;
            // Even rounds use Core_1, which joins the connection being enabled. Odd rounds use
            // Core_2, whose channel needs a connection of its own.
            VantaChannel_t* made = receiver->CreateChannel(routes[round % 2], error);
            ASSERT_NE(made, nullptr) << error;
            receiver->DestroyChannel(made);
        }
    });
    for (int round = 0; round < 50; ++round) {
        std::string error;
        ASSERT_TRUE(channel->Enable(true, error)) << error;
        ASSERT_TRUE(channel->Disable(error)) << error;
    }
    // The thread uses the local array of routes, so it has to end before this function does.
    maker.join();
}

}  // namespace
}  // namespace VantaTesting
}  // namespace EvxTrace
