// The channel server of a live device over the test SoC: receiver
// selection, the channel drivers it hands out, configuring and stopping a
// channel, the device's routes and trace attributes, and the server's life
// with the device (events of loaded programs, disconnect, the session's
// clients).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "device_channel_driver.h"
#include "device_channel_server.h"
#include "device_channels_fixture.h"
#include "device_trace_route.h"
#include "trace_route_platform.h"

namespace {

using namespace SessionTesting;
using EvxTrace::TraceRoute_t;
using Qx::Kel::Trace::CChannelDriver;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST_F(DeviceChannels, TheDeviceShowsThePlatformRoutesUnderSessionNames)
{
    EvxTrace::IDevice_t::RouteList all;
    device_->GetTraceRoutes(all);
    EXPECT_EQ(all.size(), 6u) << "three cores to two receivers";

    EvxTrace::IDevice_t::RouteList ofCpu;
    device_->GetTraceRoutesForCpu(kCpu, ofCpu);
    ASSERT_EQ(ofCpu.size(), 2u);
    for (TraceRoute_t* route : ofCpu) {
        EXPECT_EQ(route->GetName(), kCpu);
    }
    EXPECT_EQ(ofCpu[0]->GetReceiverType(), "ETB");
    EXPECT_EQ(ofCpu[0], Route("ETB"));
    EXPECT_EQ(ofCpu[1], Route("Vanta Trace"));

    std::string error;
    EXPECT_EQ(device_->GetTraceRoute(kCpu, "Marl V2 Trace", error), nullptr);
    EXPECT_EQ(error, "Route does not exist");

    TestSocTesting::Script("attribute", "1234");
    TestSocTesting::Script("attributeType", "6");
    std::string value;
    int32_t type = 0;
    ASSERT_TRUE(device_->GetTraceAttribute(kCpu, "ETB", "Timing Clock Frequency", value, type, error)) << error;
    EXPECT_EQ(value, "1234");
    EXPECT_EQ(type, 6);
}

TEST_F(DeviceChannels, RouteWrappersDoNotRepeatAStateTheRouteIsIn)
{
    TraceRoute_t* route = Route("ETB");
    std::string error;
    ASSERT_TRUE(route->Disable(error)) << "not recording: nothing to do";
    ASSERT_TRUE(route->Connect(error));
    ASSERT_TRUE(route->Connect(error));
    ASSERT_TRUE(route->Enable(true, error));
    ASSERT_TRUE(route->Enable(false, error));
    ASSERT_TRUE(route->Disable(error));
    EXPECT_THAT(RouteCalls("ArmCore_0/ETB"), ElementsAre("Connect", "Enable 1", "Disable"));

    TestSocTesting::Script("refuse", "Reset");
    EXPECT_FALSE(route->Reset(true, error));
    EXPECT_EQ(error, "Reset refused");
}

TEST(TraceRouteWrapper, WithoutAPlatformRouteAnswersFalseEmptyOrZero)
{
    EvxTrace::DeviceSupported_t::trace_route_t route(nullptr, nullptr, "ETB");
    std::string error;
    std::string text;
    int32_t number = 0;
    uint64_t read = 0;
    EvxTrace::TraceStatus_t status;
    std::vector<EvxTrace::TraceModule_t*> modules;
    EXPECT_FALSE(route.Connect(error));
    EXPECT_FALSE(route.Enable(true, error));
    EXPECT_FALSE(route.Disable(error));
    EXPECT_FALSE(route.Reset(false, error));
    EXPECT_FALSE(route.Calibrate(error));
    EXPECT_FALSE(route.GetStatus(status));
    EXPECT_FALSE(route.IsConnected());
    EXPECT_FALSE(route.IsEnabled());
    EXPECT_FALSE(route.SetConfiguration("file", error));
    EXPECT_FALSE(route.GetTraceAttribute("name", text, number, error));
    EXPECT_FALSE(route.SetTraceAttribute("name", "value", error));
    EXPECT_FALSE(route.ReadData(0, 1, nullptr, read, error));
    EXPECT_FALSE(route.GetDspStreamDecoderInfo(number, number, text, error));
    EXPECT_FALSE(route.RefreshTraceProperties(nullptr));
    EXPECT_EQ(route.GetName(), "");
    EXPECT_EQ(route.GetReceiverType(), "");
    EXPECT_EQ(route.GetSettingsFileName(), "");
    EXPECT_EQ(route.DataAvailable(), 0u);
    EXPECT_EQ(route.GetDataType(), 0);
    route.Disconnect();
    route.GetModules(EvxTrace::TraceRoutePlatform_t::ModuleSink, modules);
    EXPECT_THAT(modules, IsEmpty());
}

TEST_F(DeviceChannels, ReceiversAreListedFromTheDatabaseWithTheCpusConnectedToThem)
{
    std::string name = "untouched";
    std::string description = "untouched";
    Lines cpus{"kept"};
    server_->RegisterCPUForTrace(kCpu);
    server_->GetRcvrInfo(0, name, description, cpus);
    EXPECT_EQ(name, "untouched") << "the list is read only by the calls that need it";
    EXPECT_EQ(description, "untouched");

    ASSERT_EQ(server_->GetNumRcvrs(), kReceiverCount);
    server_->SelectRcvr(kCpu, kEtbIndex);
    server_->GetRcvrInfo(kEtbIndex, name, description, cpus);
    EXPECT_EQ(name, "ETB");
    EXPECT_EQ(description, "");
    EXPECT_THAT(cpus, ElementsAre("kept", kCpu)) << "appended";

    cpus.clear();
    server_->GetRcvrInfo(kVantaIndex, name, description, cpus);
    EXPECT_EQ(name, "Vanta Trace");
    EXPECT_THAT(cpus, IsEmpty());
}

TEST_F(DeviceChannels, SelectingAReceiverConnectsItsRouteAndMakesTheChannel)
{
    server_->SelectRcvr(kCpu, kEtbIndex);
    CChannelDriver* etb = Driver();
    ASSERT_NE(etb, nullptr);
    EXPECT_STREQ(etb->CpuName(), kCpu);
    std::string error;
    EXPECT_EQ(dynamic_cast<EvxTrace::DeviceSupported_t::channel_driver_t&>(*etb).GetTraceRoute(error), Route("ETB"));

    // The same receiver again: nothing changes.
    server_->SelectRcvr(kCpu, kEtbIndex);
    EXPECT_EQ(Driver(), etb);
    EXPECT_THAT(RouteCalls("ArmCore_0/ETB"), ElementsAre("Connect"));

    // Another receiver: the old route goes, the old driver stays usable.
    server_->SelectRcvr(kCpu, kVantaIndex);
    CChannelDriver* vanta = Driver();
    ASSERT_NE(vanta, etb);
    EXPECT_FALSE(Route("ETB")->IsConnected());
    EXPECT_TRUE(Route("Vanta Trace")->IsConnected());
    EXPECT_STREQ(etb->CpuName(), kCpu);
    EXPECT_EQ(etb->GetTODStamp(0, 0), "Not implemented");

    // "None" tears the channel down and makes none.
    server_->SelectRcvr(kCpu, kNoneIndex);
    EXPECT_FALSE(Route("Vanta Trace")->IsConnected());
    EXPECT_EQ(Thrown([&] { Driver(); }), "Channel not found");
    EXPECT_STREQ(vanta->CpuName(), kCpu);
}

TEST_F(DeviceChannels, AnInvalidReceiverIsRefusedAfterTellingTheClients)
{
    for (const int index : {kReceiverCount, -1}) {
        EXPECT_EQ(Thrown([&] { server_->SelectRcvr(kCpu, static_cast<uint32_t>(index)); }),
                  "Invalid receiver selected");
    }
    TestSocTesting::Script("refuse", "Connect");
    EXPECT_EQ(Thrown([&] { server_->SelectRcvr(kCpu, kEtbIndex); }), "Connect refused");
    EXPECT_EQ(Thrown([&] { server_->GetChannelDriver(kCpu, nullptr); }),
              "Internal error: Bad parameter: channel driver pointer is NULL");

    EXPECT_THAT(Heard(), ElementsAre("X: channel soc/cpu0 15 Invalid receiver selected",
                                     "X: channel soc/cpu0 15 Invalid receiver selected",
                                     "X: channel soc/cpu0 15 Connect refused",
                                     "X: channel soc/cpu0 15 Internal error: Bad parameter: channel driver pointer "
                                     "is NULL",
                                     "X: shutdown"));
}

TEST_F(DeviceChannels, TheChannelDriverIsThatOfTheFirstConnectedReceiver)
{
    std::string error;
    ASSERT_TRUE(Route("Vanta Trace")->Connect(error)) << error;
    ASSERT_TRUE(Route("ETB")->Connect(error)) << error;
    CChannelDriver* etb = Driver();
    EXPECT_EQ(Driver(), etb) << "kept while its route is connected";

    // A driver whose route went away is dropped for the next connected one.
    Route("ETB")->Disconnect();
    CChannelDriver* vanta = Driver();
    ASSERT_NE(vanta, etb);
    std::string step;
    int32_t kind = -7;
    int32_t percent = -7;
    vanta->GetProgress(&kind, &percent, step);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(percent, -7) << "no operation, no progress";
    EXPECT_EQ(step, "Tracing CPU Added");
    EXPECT_STREQ(etb->CpuName(), kCpu) << "a dropped driver stays until the server goes";

    Route("Vanta Trace")->Disconnect();
    EXPECT_EQ(Thrown([&] { Driver(); }), "Channel not found");
    EXPECT_EQ(Thrown([&] { Driver(nullptr); }), "Channel not found") << "a null CPU names none";
}

TEST_F(DeviceChannels, AChannelIsConfiguredAndStoppedThroughItsRoute)
{
    EXPECT_EQ(Thrown([&] { server_->ConfigureChannel(kCpu, "etb.xml"); }), "Channel does not exist");
    EXPECT_EQ(Thrown([&] { server_->StopTrace(kCpu); }), "Channel does not exist");

    server_->SelectRcvr(kCpu, kEtbIndex);
    server_->ConfigureChannel(kCpu, "etb.xml");
    server_->StopTrace(kCpu);
    EXPECT_THAT(RouteCalls("ArmCore_0/ETB"), ElementsAre("Connect", "SetConfiguration etb.xml", "Enable 0", "Disable"));

    TestSocTesting::Script("refuse", "SetConfiguration");
    EXPECT_EQ(Thrown([&] { server_->ConfigureChannel(kCpu, "bad.xml"); }), "SetConfiguration refused");
}

TEST_F(DeviceChannels, ProgramsLoadedOnACpuAreHeardWithTheirFolder)
{
    const struct {
        const char* file;
        const char* folder;
    } cases[] = {
        {"C:\\dir\\prog.out", "C:\\dir"},
        {"a/b\\c.out", "a"},
        {"prog.out", ""},
    };
    Lines expected;
    for (const auto& row : cases) {
        EXPECT_EQ(EmuTgtLinkTesting::FireProgramLoaded(kCpu, row.file), 1);
        expected.push_back(std::string("X: file soc/cpu0 ") + row.file + " " + row.folder);
    }
    expected.push_back("X: shutdown");
    EXPECT_EQ(Heard(), expected);
}

TEST_F(DeviceChannels, SourcePathsAreTheProgramFolderWithBackslashes)
{
    const struct {
        const char* file;
        const char* folder;
    } cases[] = {
        {"C:/proj/app.out", "C:\\proj"},
        {"app.out", "app.out"},
        {"/app.out", ""},
    };
    for (const auto& row : cases) {
        device_->SetProgramFile(kCpu, row.file);
        std::string folder = "stale";
        server_->GetSourcePaths(kCpu, folder);
        EXPECT_EQ(folder, row.folder) << row.file;
        std::string file;
        server_->GetOutFile(kCpu, file);
        EXPECT_EQ(file, row.file);
    }
}

TEST_F(DeviceChannels, ADisconnectedDeviceEndsItsServerAndMakesNoOther)
{
    EXPECT_EQ(device_->GetChannelServer(), server_) << "made once";
    EXPECT_THAT(Heard(), ElementsAre("X: shutdown"));
    EXPECT_EQ(device_->GetChannelServer(), nullptr);

    // The session's clients skip the device from now on.
    TraceTesting::JournalClient late{"Y", journal_};
    session_->RegisterForTraceEvents(&late);
    session_->UnregisterForTraceEvents(&late);
    std::string error;
    ASSERT_TRUE(Route("ETB")->Connect(error));
    EXPECT_THAT(journal_.Calls(), ElementsAre("X: shutdown"));
}

TEST_F(SupportedDevice, ClientsOfTheSessionHearEveryDeviceItMakes)
{
    const InstalledReceivers receivers;
    EvxTrace::SessionWkbxml_t* session = Connect({{"soc", kTestSocIdA}, {"other", kTestSocIdB}});
    ASSERT_NE(session, nullptr);
    TraceTesting::Journal journal;
    TraceTesting::JournalClient client{"X", journal};
    std::string error;
    auto* first = dynamic_cast<DeviceSupported_t*>(session->GetDevice("soc", error));
    ASSERT_NE(first, nullptr) << error;
    session->RegisterForTraceEvents(&client);
    // Made after the registration: it gets the client as it is added.
    auto* second = dynamic_cast<DeviceSupported_t*>(session->GetDevice("other", error));
    ASSERT_NE(second, nullptr) << error;

    // Each device delivers on a thread of its own: one after the other.
    first->GetChannelServer()->RegisterCPUForTrace("soc/cpu0");
    first->Disconnect();
    second->GetChannelServer()->RegisterCPUForTrace("other/cpu1");
    second->Disconnect();
    EXPECT_THAT(journal.Calls(), ElementsAre("X: channel soc/cpu0 20 Tracing CPU Added", "X: shutdown",
                                             "X: channel other/cpu1 20 Tracing CPU Added", "X: shutdown"));
}

}  // namespace
