/*
 * Drives the channel server library through its exported factory functions, looked up by name at
 * run time as a host would. A Controls object scripts what the library reports and reads back its
 * call log, while the tests act as the library's user. One test takes a server from creation
 * through queries, event registration and receiver selection to destruction; the other covers
 * failing creation.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EMUCDTesting.h"
#include "channel_server.h"
#include "cpu_descriptor.h"
#include "emucd.h"
#include "platform/dynamic_library.h"

namespace {

using Qx::Kel::Trace::CChannelServer;
using Texts = std::vector<std::string>;

// Flattens each event to "name code text", so a whole delivery compares as one string, such as
// "DSP_0 6 Recording".
class EventRecorder : public Qx::Kel::Trace::ChannelClient {
public:
    void OnChannelEvent(const std::string& cpuName, EvxTrace::channel_status_t status) override
    {
        events.push_back(cpuName + " " + std::to_string(status.code) + " " + status.text);
    }
    Texts events;
};

// The cast is unchecked, so Function must match the export's real signature.
template <typename Function>
Function Export(const char* name)
{
    Platform::LibraryHandle library = Platform::OpenLibrary(Qx::Kel::Trace::kChannelDriverLibrary);
    auto function = reinterpret_cast<Function>(Platform::FindSymbol(library, name));
    Platform::CloseLibrary(library);
    return function;
}

// A made server lists what the test set, hands events to its clients and
// logs every call.
TEST(EMUCD, ARecordingLegacyChannelServer)
{
    const EMUCDTesting::Controls emucd;
    emucd.AddReceiver("ETB", "DSP_0,DSP_1");
    emucd.AddCpu("DSP_0", 5, 1);
    CChannelServer* server =
        Export<Qx::Kel::Trace::CreateChannelServerFunction>(Qx::Kel::Trace::kCreateChannelServer)();
    ASSERT_NE(server, nullptr);

    EXPECT_EQ(server->GetNumRcvrs(), 1);
    std::string name;
    // Starts non-empty so that the "ETB|" check proves GetRcvrInfo cleared it.
    std::string second = "x";
    Texts cpus;
    server->GetRcvrInfo(0, name, second, cpus);
    EXPECT_EQ(name + "|" + second, "ETB|");
    EXPECT_EQ(cpus, (Texts{"DSP_0", "DSP_1"}));
    Qx::Kel::Trace::CpuDescriptor record;
    server->GetTracingCpuInfo("DSP_0", &record);
    EXPECT_STREQ(record.name, "DSP_0");
    EXPECT_EQ(record.family, 5u);
    EXPECT_EQ(record.subfamily, 1u);
    Texts attached;
    server->GetAttachedCores(attached);
    EXPECT_EQ(attached, Texts{"DSP_0"});

    EventRecorder client;
    server->RegisterForEvents(&client);
    EXPECT_EQ(emucd.SendChannelEvent("DSP_0", 6), 1);
    server->UnRegister(&client);
    // With the client unregistered the count drops from 1 to 0, and code 8 must be missing from
    // the recorded events.
    EXPECT_EQ(emucd.SendChannelEvent("DSP_0", 8), 0);
    EXPECT_EQ(client.events, Texts{"DSP_0 6 Recording"});

    server->SelectRcvr("DSP_0", 0);
    server->SelectRcvr(nullptr, 1);
    Export<Qx::Kel::Trace::DestroyChannelServerFunction>(Qx::Kel::Trace::kDestroyChannelServer)(server);
    // The log is compared whole, so order matters too; the null name is logged as "(null)".
    EXPECT_EQ(emucd.CallLog(), (Texts{"CreateChannelServer", "GetNumRcvrs", "GetRcvrInfo 0", "GetTracingCpuInfo DSP_0",
                                      "GetAttachedCores", "RegisterForEvents", "UnRegister", "SelectRcvr DSP_0 0",
                                      "SelectRcvr (null) 1", "DestroyChannelServer"}));
    EXPECT_EQ(emucd.CallCount("SelectRcvr"), 2);
}

TEST(EMUCD, BothMakersThrowOrAnswerNullOnRequest)
{
    const EMUCDTesting::Controls emucd;
    for (const char* maker : {Qx::Kel::Trace::kConnectChannelServer, Qx::Kel::Trace::kCreateChannelServer}) {
        const auto make = Export<Qx::Kel::Trace::CreateChannelServerFunction>(maker);
        emucd.SetServerError(true);
        EXPECT_ANY_THROW(make()) << maker;
        // Cleared before the null case, so that make() returns instead of throwing.
        emucd.SetServerError(false);
        emucd.SetNullServer(true);
        EXPECT_EQ(make(), nullptr) << maker;
        emucd.SetNullServer(false);
    }
    // Two calls per maker: the one that threw is counted as well as the one that returned null.
    EXPECT_EQ(emucd.CallCount("ConnectChannelServer"), 2);
    EXPECT_EQ(emucd.CallCount("CreateChannelServer"), 2);
}

}  // namespace
