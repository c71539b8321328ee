// The route's receiver properties, the "Synchronize with target" flag and the
// automatic start and stop it drives, and what the route base logs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "evx_property_kit_testing/kit_test.h"
#include "property_tree_helpers.h"
#include "qx_testing/platform_log_capture.h"
#include "route_test_fixture.h"
#include "trace_option_tables.h"

namespace EvxTrace {
namespace RouteTesting {
namespace {

using namespace TargetOperations;
using EvxPropertyKitTesting::Adopt;
using EvxPropertyKitTesting::SubPropertyNames;
using ReferenceCounting::Held;
using ::testing::ElementsAre;

class Properties : public RouteFixture {
protected:
    Held<IProperty> receiver = Adopt(Property::Construct(NameAndDescription("Receiver", "")));

    // Sets the flag in the tree as the host does and hands the tree back.
    bool Synchronize(bool value)
    {
        SetBooleanValue(FindProperty(receiver.get(), SyncWithTargetName), value);
        return Route().UpdateReceiverProperties(receiver.get());
    }

    int32_t Code()
    {
        TraceStatus_t record;
        Route().GetStatus(record);
        return record.code;
    }
};

TEST_F(Properties, FirstRefreshReadsTheSettingsOnceAndBuildsTheTree)
{
    Route().Edit([](RouteScript& script) { script.failing = {"_SetConfiguration"}; });
    ASSERT_TRUE(Route().UpdateReceiverProperties(receiver.get())) << "a missing settings file is no error";
    EXPECT_THAT(steps->Calls(), ElementsAre("device CreateTraceRoute Core_0",
                                            "_SetConfiguration /route-settings/TraceCntrl-Core_0-ETB.xml",
                                            "_CreateTraceProperties"));
    EXPECT_THAT(SubPropertyNames(receiver.get()), ElementsAre("Buffer Type", "Synchronize with target"));
    IProperty* synchronize = FindProperty(receiver.get(), SyncWithTargetName);
    EXPECT_TRUE(GetBooleanProperty(receiver.get(), SyncWithTargetName));
    EXPECT_STREQ(dynamic_cast<Property*>(synchronize)->GetDescription(), "Synchronize trace with target execution");

    // Later refreshes take the values back and build the tree anew.
    AddPropertyPath(receiver.get(), "", "Left over", "", kStringKind);
    steps->Clear();
    ASSERT_TRUE(Route().UpdateReceiverProperties(receiver.get()));
    EXPECT_THAT(steps->Calls(), ElementsAre("_RefreshTraceProperties", "_CreateTraceProperties"));
    EXPECT_THAT(SubPropertyNames(receiver.get()), ElementsAre("Buffer Type", "Synchronize with target"));
}

TEST_F(Properties, RefreshTakesTheFlagFromTheTree)
{
    ASSERT_TRUE(Route().UpdateReceiverProperties(receiver.get()));
    ASSERT_TRUE(Synchronize(false));
    EXPECT_FALSE(Route().IsSynchronizedWithTarget());
    EXPECT_FALSE(GetBooleanProperty(receiver.get(), SyncWithTargetName)) << "the rebuilt tree keeps it";
    ASSERT_TRUE(Synchronize(true));
    EXPECT_TRUE(Route().IsSynchronizedWithTarget());

    // A tree without the flag clears it.
    Held<IProperty> bare = Adopt(Property::Construct(NameAndDescription("Receiver", "")));
    AddPropertyPath(bare.get(), "", "Buffer Type", "", kStringKind);
    ASSERT_TRUE(Route().UpdateReceiverProperties(bare.get()));
    EXPECT_FALSE(Route().IsSynchronizedWithTarget());
}

TEST_F(Properties, FailedRefreshKeepsTheTree)
{
    ASSERT_TRUE(Route().UpdateReceiverProperties(receiver.get()));
    IProperty* synchronize = FindProperty(receiver.get(), SyncWithTargetName);
    Route().Edit([](RouteScript& script) { script.failing = {"_RefreshTraceProperties"}; });
    EXPECT_FALSE(Route().UpdateReceiverProperties(receiver.get()));
    EXPECT_EQ(FindProperty(receiver.get(), SyncWithTargetName), synchronize);

    Route().Edit([](RouteScript& script) { script.failing = {"_CreateTraceProperties"}; });
    Held<IProperty> empty = Adopt(Property::Construct(NameAndDescription("Receiver", "")));
    EXPECT_FALSE(Route().UpdateReceiverProperties(empty.get())) << "the route's own properties failed";
    EXPECT_THAT(SubPropertyNames(empty.get()), ElementsAre("Synchronize with target"));
    EXPECT_FALSE(Route().UpdateReceiverProperties(nullptr));
}

TEST_F(Properties, TargetRunningAndHaltingStartAndStopASynchronizedRoute)
{
    StartRecording();
    ASSERT_TRUE(Route().UpdateReceiverProperties(receiver.get()));
    // flag, CPU, host target state -> code afterwards
    const struct {
        bool synchronize;
        const char* cpu;
        int32_t state;
        int32_t code;
    } changes[] = {
        {true, "Core_0", 7, TraceStatusCode::Stopped},   {true, "Core_0", 6, TraceStatusCode::Stopped},
        {true, "Core_0", 5, TraceStatusCode::Recording}, {true, "Core_0", 5, TraceStatusCode::Recording},
        {true, "Core_0", 8, TraceStatusCode::Stopped},   {true, "Core_1", 5, TraceStatusCode::Stopped},
        {false, "Core_0", 5, TraceStatusCode::Stopped},  {true, "Core_0", 5, TraceStatusCode::Recording},
        {false, "Core_0", 7, TraceStatusCode::Recording}, {true, "Core_1", 7, TraceStatusCode::Recording},
    };
    for (const auto& step : changes) {
        SCOPED_TRACE(std::string(step.cpu) + " state " + std::to_string(step.state) +
                     (step.synchronize ? "" : " unsynchronized"));
        ASSERT_TRUE(Synchronize(step.synchronize));
        device->OnTargetStateChange(step.cpu, step.state);
        EXPECT_EQ(Code(), step.code);
    }
}

// ---------------------------------------------------------------------------
// The log

TEST(RouteBaseLog, RecordsLifeAttributesAndAutomaticStartAndStop)
{
    QxTesting::InFreshProcessWithPlatformLog([](const std::string& logFile) {
        const auto steps = std::make_shared<CallLog>();
        RouteTestPlatform_t platform;
        auto device = std::make_unique<RouteTestDevice_t>(&platform, steps);
        ScriptedTraceRoute_t& route = device->Route("Core_0");
        route.Edit([](RouteScript& script) { script.attributes["Mode"] = {"Circular", 8}; });
        std::string error;
        std::string value;
        int32_t type = 0;
        route.GetTraceAttribute("Timing Clock Frequency", value, type, error);
        route.GetTraceAttribute("buffersamplesize", value, type, error);
        route.SetTraceAttribute("Mode", "Circular", error);
        route.SetTraceAttribute("Speed", "1", error);
        int32_t dataType = 0;
        route.GetDspStreamDecoderInfo(dataType, type, value, error);
        route.Connect(error);
        route.Enable(true, error);
        device->OnTargetStateChange("Core_0", 7);
        device->OnTargetStateChange("Core_0", 5);
        route.Edit([](RouteScript& script) { script.failing = {"_Disable"}; });
        device->OnTargetStateChange("Core_0", 8);
        device.reset();

        for (const char* message :
             {"Fetch Attribute Timing Clock Frequency = 0.0.", "Unknown Attribute buffersamplesize",
              "Set attribute Mode = Circular.", "Unknown Attribute Speed",
              "Return success(true), dataType(4), dataFormat(2), decoderName(Q8xDecoder)",
              "Target halted.  Automatically stop trace", "Target running.  Automatically start trace",
              "Failed to stop trace: _Disable failed"}) {
            QxTesting::ChildRequire(QxTesting::LogShows(logFile, message), std::string("the log shows ") + message);
        }
        const std::string log = QxTesting::ReadFile(logFile);
        for (const char* message : {"Created trace route 0x", "Deleted trace route 0x"}) {
            QxTesting::ChildRequire(log.find(message) != std::string::npos, std::string("the log shows ") + message);
        }
    });
}

}  // namespace
}  // namespace RouteTesting
}  // namespace EvxTrace
