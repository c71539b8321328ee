// A core's server thread with a recording target and a raw client on
// 127.0.0.1: its statuses, a stop while a client is served, connects that
// fail or throw, a client lost while the target runs, and a core deleted
// with a client still served.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "agent_client.h"
#include "agent_lines.h"
#include "gdb_display.h"
#include "gdb_pyl_core.h"
#include "qx_testing/eventually.h"
#include "qx_testing/loopback_peer.h"
#include "rsp_fakes.h"

namespace {

using namespace PYL_GDB_AGENT;
using AgentTesting::CapturedLines;
using AgentTesting::RawClient;
using AgentTesting::RecordingAdapter;

// Lines are compared whole, so the padding and the newline count. The server thread shows this
// line each time it begins to wait, and the tests follow the thread by counting it.
const std::string kWaiting = "Armv7m3_0            Waiting for client\n";

// The core is declared after the captured lines and the log, so it is built after them and
// destroyed before them, and its thread has both for as long as it runs.
struct ServedCore {
    explicit ServedCore(RecordingAdapter* adapter) : log(adapter->log), core(std::make_unique<GdbPylCore>(adapter))
    {
        displayVerbosity = 0;
        port = QxTesting::LoopbackPeer::UnusedPorts(1);
        core->Init(port);
    }
    // Start returning true is not taken to mean that the thread has reached its wait; the tests
    // connect only after the line has appeared.
    bool StartAndWait()
    {
        return core->Start() && QxTesting::Eventually([&] { return Count(kWaiting) >= 1; });
    }
    std::size_t Count(const std::string& line) const
    {
        const auto lines = CapturedLines::Lines();
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
    }
    // This reads the shared log and not the core, so it still works after core.reset().
    std::vector<std::string> Calls() const { return RecordingAdapter::Calls(*log); }
    // The client's "c", acknowledged: the target runs until it is halted.
    static bool Continue(RawClient& client) { return client.Send("+$c#63") && client.ReceiveUntil("+", 1000) == "+"; }

    CapturedLines captured;
    std::shared_ptr<RecordingAdapter::CallLog> log;
    std::unique_ptr<GdbPylCore> core;
    uint32_t port = 0;
};

TEST(ServerThread, StatusesAndAStopRefusedWhileAClientIsServed)
{
    ServedCore served(new RecordingAdapter);
    EXPECT_EQ(served.core->GetStatusText(), "Not Running");
    ASSERT_TRUE(served.StartAndWait());
    EXPECT_EQ(served.core->GetStatusText(), "Waiting for client");

    RawClient client(served.port);
    ASSERT_TRUE(client.Connected());
    // The "+" in front acknowledges, and 3f is the code of "?". In the reply, register 0f (15, the
    // PC) holds c8040000, low byte first: 0x000004c8.
    ASSERT_TRUE(client.Send("+$?#3f"));
    EXPECT_EQ(client.ReceivePacket(), "+$T050f:c8040000;#83");
    EXPECT_EQ(served.core->GetStatusText(), "Connected to client");

    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(served.core->Stop());
    const auto took = std::chrono::steady_clock::now() - before;
    // The lower bound shows that Stop waits for the thread before it refuses, the upper one that
    // it gives up although the client stays.
    EXPECT_GE(took, std::chrono::milliseconds(1900));
    EXPECT_LT(took, std::chrono::milliseconds(3000));
    // Still served.
    ASSERT_TRUE(client.Send("+$qC#b4"));
    EXPECT_EQ(client.ReceivePacket(), "+$QC0#c4");

    client.Close();
    // The second waiting line shows that the thread has let go of the client; only then can Stop
    // succeed.
    EXPECT_TRUE(QxTesting::Eventually([&] { return served.Count(kWaiting) == 2; }));
    EXPECT_TRUE(served.core->Stop());
    // There is no Halt, because this client never let the target run, and the refused Stop has
    // left no call.
    const std::vector<std::string> calls = {"Connect", "Disconnect"};
    EXPECT_EQ(served.Calls(), calls);
}

TEST(ServerThread, ConnectsThatFailOrThrowEndTheThread)
{
    for (const bool throws : {false, true}) {
        auto* adapter = new RecordingAdapter;
        adapter->connectStatus = kAdapterFailed;
        adapter->connectThrows = throws;
        ServedCore served(adapter);
        ASSERT_TRUE(served.StartAndWait());
        RawClient client(served.port);
        ASSERT_TRUE(client.Connected());
        EXPECT_TRUE(QxTesting::Eventually([&] { return !served.core->IsRunning(0); })) << throws;
        // The count is 1 in the second round too, so lines of the first round are not carried
        // over.
        EXPECT_EQ(served.Count("Connection failed...exiting\n"), 1u) << throws;
    }
}

TEST(ServerThread, AClientLostWhileTheTargetRunsHaltsItAndTheThreadWaitsAgain)
{
    ServedCore served(new RecordingAdapter);
    ASSERT_TRUE(served.StartAndWait());
    {
        RawClient client(served.port);
        // The acknowledged "c" makes sure that the target runs before the end of this scope drops
        // the client.
        ASSERT_TRUE(ServedCore::Continue(client));
    }
    EXPECT_TRUE(QxTesting::Eventually([&] { return served.Count(kWaiting) == 2; }, std::chrono::seconds(3)));
    const std::vector<std::string> calls = {"Connect", "Continue", "Halt", "Disconnect"};
    EXPECT_EQ(served.Calls(), calls);
    EXPECT_TRUE(served.core->Stop());
}

TEST(ServerThread, DeletingTheCoreEndsAServedClientAndItsRunningTarget)
{
    ServedCore served(new RecordingAdapter);
    ASSERT_TRUE(served.StartAndWait());
    RawClient client(served.port);
    ASSERT_TRUE(ServedCore::Continue(client));
    const auto before = std::chrono::steady_clock::now();
    served.core.reset();
    // The limit is well below the 1900 ms a refused Stop takes at least, so deletion does not sit
    // out that wait.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(1000));
    const std::vector<std::string> calls = {"Connect", "Continue", "Halt", "Disconnect"};
    // Nothing is polled here: Halt and Disconnect must already be in the log when reset() returns.
    EXPECT_EQ(served.Calls(), calls);
}

}  // namespace
