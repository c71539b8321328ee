// The channel server over the scripted session double: which calls reach the
// live session's devices, which a legacy server, and when one is made.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "EMUCDTesting.h"
#include "decoder_test_setup.h"
#include "lumenToolsError.h"
#include "pipe_factory_channel_server.h"
#include "raised_error.h"
#include "receiver_names.h"
#include "session_double.h"
#include "session_testing/installed_receivers.h"

namespace {

using PipeFactoryTesting::DecoderEnvironment;
using PipeFactoryTesting::Raised;
using PipeFactoryTesting::RaisedBy;
using PipeFactoryTesting::SessionDouble;
using Qx::Kel::Lumen::lumenToolsError;
using Qx::Kel::Trace::CChannelServer;
using Texts = std::vector<std::string>;

constexpr const char* kLive = nullptr;
const char* const kEtb = EvxTrace::Trace::kEtbReceiverName;
const char* const kVanta = EvxTrace::Trace::kVantaTraceReceiverName;

// The text and severity an operation raised.
std::pair<std::string, int> Raises(const std::function<void()>& operation)
{
    const Raised raised = RaisedBy(operation);
    return {raised.text, raised.severity};
}

const std::pair<std::string, int> kInvalidReceiver{"Invalid receiver number", lumenToolsError::Error};

// The live session's devices: soc0 (supported) with c0 and c1, soc1 with d0.
// c0 and d0 trace into the ETB, c1 into the external receiver (its ETB route
// is not connected).
void ScriptTwoDevices(const SessionDouble& session, bool secondSupported)
{
    session.AddDevice(kLive, "soc0", true);
    session.AddDevice(kLive, "soc1", secondSupported);
    session.AddCpu(kLive, "soc0", "soc0/c0");
    session.AddCpu(kLive, "soc0", "soc0/c1");
    session.AddCpu(kLive, "soc1", "soc1/d0");
    session.AddRoute(kLive, "soc0", "soc0/c0", kEtb, 3, true);
    session.AddRoute(kLive, "soc0", "soc0/c1", kEtb, 3, false);
    session.AddRoute(kLive, "soc0", "soc0/c1", kVanta, 3, true);
    session.AddRoute(kLive, "soc1", "soc1/d0", kEtb, 4, true);
}

// The factory's channel server over the double; the legacy server is EMUCD's
// recording one. The receiver database lists "ETB", "Vanta Trace" and
// "None".
class SessionChannelServerTest : public ::testing::Test {
protected:
    CChannelServer* Create()
    {
        CChannelServer* server = nullptr;
        factory_.CreateChannelServer(&server, false);
        return server;
    }
    int LegacyServersMade() const { return emucd_.CallCount("CreateChannelServer"); }

    DecoderEnvironment environment_;
    SessionTesting::InstalledReceivers receivers_;
    SessionDouble session_;
    EMUCDTesting::Controls emucd_;
    EvxTrace::PipeFactoryPlatform_t factory_;
};

TEST_F(SessionChannelServerTest, EventClientsGoToTheSessionAndToALegacyServerOnlyForUnsupportedDevices)
{
    enum Devices { kNoSession, kNoDevices, kAllSupported, kOneUnsupported };
    const struct {
        const char* name;
        Devices devices;
        bool session;
        bool legacy;
    } cases[] = {
        {"all supported", kAllSupported, true, false},
        {"one unsupported", kOneUnsupported, true, true},
        {"no devices", kNoDevices, false, true},
        {"no session", kNoSession, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session_.Reset();
        const EMUCDTesting::Controls emucd;
        if (c.devices == kNoDevices) {
            session_.AddSession(kLive);
        } else if (c.devices != kNoSession) {
            ScriptTwoDevices(session_, c.devices == kAllSupported);
        }
        EvxTrace::PipeFactoryPlatform_t factory;
        CChannelServer* server = nullptr;
        factory.CreateChannelServer(&server, false);
        Qx::Kel::Trace::ChannelClient client;
        server->RegisterForEvents(&client);
        EXPECT_EQ(session_.Calls("RegisterForTraceEvents").size(), c.session ? 1u : 0u);
        EXPECT_EQ(emucd.CallCount("CreateChannelServer"), c.legacy ? 1 : 0);
        EXPECT_EQ(emucd.CallCount("RegisterForEvents"), c.legacy ? 1 : 0);

        // A client never registered still reaches the session, whatever its
        // devices, and a legacy server that exists.
        Qx::Kel::Trace::ChannelClient stranger;
        server->UnRegister(&stranger);
        EXPECT_EQ(session_.Calls("UnregisterForTraceEvents").size(), c.devices != kNoSession ? 1u : 0u);
        EXPECT_EQ(emucd.CallCount("UnRegister"), c.legacy ? 1 : 0);
        EXPECT_EQ(emucd.CallCount("CreateChannelServer"), c.legacy ? 1 : 0);
        factory.DestroyChannelServer(server, false);
    }
}

TEST_F(SessionChannelServerTest, ReceiversAreTheDatabasesWithASessionAndTheLegacyServersWithout)
{
    emucd_.AddReceiver("ETB", "");
    emucd_.AddReceiver("SWO Trace", "");
    const struct {
        const char* name;
        bool session;
        bool devices;
        int receivers;
        int legacyServers;
    } cases[] = {
        {"session without devices", true, false, SessionTesting::kReceiverCount, 0},
        {"session with devices", true, true, SessionTesting::kReceiverCount, 0},
        {"no session", false, false, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session_.Reset();
        if (c.devices) {
            ScriptTwoDevices(session_, false);
        } else if (c.session) {
            session_.AddSession(kLive);
        }
        const int madeBefore = LegacyServersMade();
        EvxTrace::PipeFactoryPlatform_t factory;
        CChannelServer* server = nullptr;
        factory.CreateChannelServer(&server, false);
        EXPECT_EQ(server->GetNumRcvrs(), c.receivers);
        EXPECT_EQ(LegacyServersMade() - madeBefore, c.legacyServers);
        // The devices are not asked.
        EXPECT_EQ(session_.CallLog(), Texts{"ConnectToSession live"});
        factory.DestroyChannelServer(server, false);
    }
}

TEST_F(SessionChannelServerTest, AReceiverListsTheCpusWhoseRouteToItIsConnected)
{
    ScriptTwoDevices(session_, true);
    CChannelServer* server = Create();
    std::string name = "as given";
    std::string second = "as given";
    Texts cpus = {"stale"};
    // The receivers are known only once counted.
    EXPECT_EQ(Raises([&] { server->GetRcvrInfo(0, name, second, cpus); }), kInvalidReceiver);
    ASSERT_EQ(server->GetNumRcvrs(), SessionTesting::kReceiverCount);

    const struct {
        int index;
        const char* name;
        Texts cpus;
    } receivers[] = {
        {SessionTesting::kEtbIndex, kEtb, {"soc0/c0", "soc1/d0"}},
        {SessionTesting::kVantaIndex, kVanta, {"soc0/c1"}},
        {SessionTesting::kNoneIndex, EvxTrace::Trace::kNoReceiverName, {}},
    };
    for (const auto& receiver : receivers) {
        SCOPED_TRACE(receiver.name);
        cpus = {"stale"};
        server->GetRcvrInfo(receiver.index, name, second, cpus);
        EXPECT_EQ(name, receiver.name);
        EXPECT_EQ(second, "");
        EXPECT_EQ(cpus, receiver.cpus);
    }
    for (const int index : {SessionTesting::kReceiverCount, SessionTesting::kReceiverCount + 1, -1}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(Raises([&] { server->GetRcvrInfo(index, name, second, cpus); }), kInvalidReceiver);
    }
    EXPECT_EQ(LegacyServersMade(), 0);
    factory_.DestroyChannelServer(server, false);
}

TEST_F(SessionChannelServerTest, AReceiverAddsTheLegacyServersCpusWhenADeviceIsUnsupported)
{
    ScriptTwoDevices(session_, false);
    emucd_.AddCpu("x0", 0, 0);
    emucd_.AddReceiver("ETB", "x0");
    CChannelServer* server = Create();
    ASSERT_EQ(server->GetNumRcvrs(), SessionTesting::kReceiverCount);
    std::string name;
    std::string second;
    Texts cpus;
    server->GetRcvrInfo(SessionTesting::kEtbIndex, name, second, cpus);
    // soc1 has no channel server: its d0 is not among the tracing CPUs.
    EXPECT_EQ(cpus, (Texts{"soc0/c0", "x0"}));
    EXPECT_EQ(name, kEtb);
    EXPECT_EQ(LegacyServersMade(), 1);
    factory_.DestroyChannelServer(server, false);
}

TEST_F(SessionChannelServerTest, EachCpuOperationReachesItsDevicesServerOrTheLegacyServer)
{
    ScriptTwoDevices(session_, true);
    CChannelServer* server = Create();
    std::string text;
    Qx::Kel::Trace::CpuDescriptor record;
    Qx::Kel::Trace::CChannelDriver* driver = nullptr;
    using Operation = std::function<void(const char* cpu)>;
    const struct {
        const char* name;
        Operation call;
        const char* arguments;
    } operations[] = {
        {"RegisterCPUForTrace", [&](const char* cpu) { server->RegisterCPUForTrace(cpu); }, ""},
        {"SelectRcvr", [&](const char* cpu) { server->SelectRcvr(cpu, 2); }, " 2"},
        {"PrepCPUForTrace", [&](const char* cpu) { server->PrepCPUForTrace(cpu, 7, 1, 2, 3); }, " 7 1 2 3"},
        {"PrepCPUForTraceAsync", [&](const char* cpu) { server->PrepCPUForTraceAsync(cpu, 8, 4, 5, 6); },
         " 8 4 5 6"},
        {"KillJob", [&](const char* cpu) { server->KillJob(cpu, 9, true); }, " 9 1"},
        {"ConfigureChannel", [&](const char* cpu) { server->ConfigureChannel(cpu, "etb.xml"); }, " etb.xml"},
        {"GetPinListForFunction", [&](const char* cpu) { server->GetPinListForFunction(cpu, 4, 11); }, " 4 11"},
        {"StopTrace", [&](const char* cpu) { server->StopTrace(cpu); }, ""},
        {"GetOutFile", [&](const char* cpu) { server->GetOutFile(cpu, text); }, ""},
        {"GetSourcePaths", [&](const char* cpu) { server->GetSourcePaths(cpu, text); }, ""},
        {"NotifyCpu", [&](const char* cpu) { server->NotifyCpu(cpu); }, ""},
        {"GetTracingCpuInfo", [&](const char* cpu) { server->GetTracingCpuInfo(cpu, &record); }, ""},
        {"GetChannelDriver", [&](const char* cpu) { server->GetChannelDriver(cpu, &driver); }, ""},
    };
    for (const auto& operation : operations) {
        SCOPED_TRACE(operation.name);
        const std::string call = std::string(operation.name) + " ";
        operation.call("soc1/d0");
        EXPECT_EQ(session_.Calls("soc1." + call), Texts{"soc1." + call + "soc1/d0" + operation.arguments});
        EXPECT_TRUE(session_.Calls("soc0." + call).empty());
        // A CPU no device holds goes to the legacy server, made on its first
        // use.
        operation.call("other/x");
        EXPECT_EQ(session_.Calls("soc1." + call).size(), 1u);
        EXPECT_EQ(emucd_.CallCount(operation.name), 1);
        EXPECT_EQ(LegacyServersMade(), 1);
    }
    factory_.DestroyChannelServer(server, false);
}

TEST_F(SessionChannelServerTest, CpuListsAreAppendedFromEveryDeviceAndTheLegacyServerWhenNeeded)
{
    using Collect = void (CChannelServer::*)(Texts&);
    const struct {
        const char* name;
        Collect operation;
    } operations[] = {
        {"GetTracingCpus", &CChannelServer::GetTracingCpus},
        {"GetAttachedCores", &CChannelServer::GetAttachedCores},
    };
    for (const auto& operation : operations) {
        for (const bool allSupported : {true, false}) {
            SCOPED_TRACE(std::string(operation.name) + (allSupported ? " all supported" : " one unsupported"));
            session_.Reset();
            const EMUCDTesting::Controls emucd;
            emucd.AddCpu("x0", 0, 0);
            ScriptTwoDevices(session_, allSupported);
            EvxTrace::PipeFactoryPlatform_t factory;
            CChannelServer* server = nullptr;
            factory.CreateChannelServer(&server, false);
            Texts cpus = {"kept"};
            (server->*operation.operation)(cpus);
            const Texts expected = allSupported ? Texts{"kept", "soc0/c0", "soc0/c1", "soc1/d0"}
                                                : Texts{"kept", "soc0/c0", "soc0/c1", "x0"};
            EXPECT_EQ(cpus, expected);
            EXPECT_EQ(emucd.CallCount("CreateChannelServer"), allSupported ? 0 : 1);
            factory.DestroyChannelServer(server, false);
        }
    }
}

TEST_F(SessionChannelServerTest, NotificationsToAllServersMakeNoLegacyServer)
{
    ScriptTwoDevices(session_, true);
    CChannelServer* server = Create();
    server->NotifyAllServers();
    EXPECT_EQ(session_.Calls("soc"), (Texts{"soc0.NotifyAllServers", "soc1.NotifyAllServers"}));
    EXPECT_EQ(LegacyServersMade(), 0);
    server->NotifyServers();
    EXPECT_EQ(LegacyServersMade(), 0);

    // Once a CPU needed it, the legacy server hears them too.
    server->StopTrace("other/x");
    server->NotifyAllServers();
    EXPECT_EQ(emucd_.CallCount("NotifyAllServers"), 1);
    factory_.DestroyChannelServer(server, false);
}

TEST_F(SessionChannelServerTest, TheLastReleaseDisconnectsTheDevicesAndGivesTheSessionBack)
{
    ScriptTwoDevices(session_, false);
    CChannelServer* server = Create();
    EXPECT_EQ(session_.References(kLive), 1);
    server->StopTrace("soc1/d0");  // an unsupported device's CPU: the legacy server
    EXPECT_EQ(emucd_.CallCount("StopTrace"), 1);
    factory_.DestroyChannelServer(server, false);
    EXPECT_EQ(session_.Calls("Disconnect"), (Texts{"Disconnect soc0", "DisconnectSession live"}));
    EXPECT_EQ(session_.References(kLive), 0);
    EXPECT_EQ(emucd_.CallCount("DestroyChannelServer"), 1);

    // The old pointer reaches neither the session nor a legacy server.
    session_.Reset();
    ScriptTwoDevices(session_, false);
    server->StopTrace("soc0/c0");
    server->StopTrace("soc1/d0");
    Qx::Kel::Trace::ChannelClient client;
    server->RegisterForEvents(&client);
    EXPECT_EQ(server->GetNumRcvrs(), 0);
    EXPECT_TRUE(session_.CallLog().empty());
    EXPECT_EQ(emucd_.CallCount("StopTrace"), 1);
    EXPECT_EQ(LegacyServersMade(), 1);
}

TEST_F(SessionChannelServerTest, ADeviceThatFailsToDisconnectHoldsUpNeitherTheOthersNorTheSessionsRelease)
{
    ScriptTwoDevices(session_, true);
    session_.SetDisconnectThrows(true);
    CChannelServer* server = Create();
    EXPECT_NO_THROW(factory_.DestroyChannelServer(server, false));
    EXPECT_EQ(session_.Calls("Disconnect"), (Texts{"Disconnect soc0", "Disconnect soc1", "DisconnectSession live"}));
    EXPECT_EQ(session_.References(kLive), 0);
    EXPECT_FALSE(static_cast<EvxTrace::PipeFactoryPlatform_t::channel_server_t*>(server)->connected());
}

TEST_F(SessionChannelServerTest, UsersOnSeveralThreadsShareOneServer)
{
    ScriptTwoDevices(session_, true);
    CChannelServer* server = Create();
    ASSERT_EQ(server->GetNumRcvrs(), SessionTesting::kReceiverCount);
    constexpr int kRounds = 100;
    const auto use = [this] {
        for (int round = 0; round < kRounds; ++round) {
            CChannelServer* joined = nullptr;
            factory_.CreateChannelServer(&joined, true);
            joined->SelectRcvr("soc0/c0", 1);
            joined->SelectRcvr("other/x", 1);
            std::string name;
            std::string second;
            Texts cpus;
            joined->GetRcvrInfo(SessionTesting::kEtbIndex, name, second, cpus);
            factory_.DestroyChannelServer(joined, false);
        }
    };
    std::thread first(use);
    std::thread second(use);
    first.join();
    second.join();
    EXPECT_EQ(session_.Calls("soc0.SelectRcvr ").size(), 2u * kRounds);
    EXPECT_EQ(emucd_.CallCount("SelectRcvr"), 2 * kRounds);
    EXPECT_EQ(LegacyServersMade(), 1);
    factory_.DestroyChannelServer(server, false);
    EXPECT_EQ(session_.References(kLive), 0);
}

}  // namespace
