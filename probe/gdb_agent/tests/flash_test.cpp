// A Fernhi part's flash through the adapter and the FlashFernhi stand-in:
// the write phases the remote-protocol server's packets open and close, the
// flash utility's answers and forwarding, and the failures of loading the
// library and of making the device.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "FlashFernhiTesting.h"
#include "SimTarget.h"
#include "adapter_fixtures.h"
#include "agent_client.h"
#include "gdb_io.h"
#include "qx_testing/loopback_peer.h"
#include "qx_testing/scoped_environment.h"
#include "rsp_fakes.h"
#include "server/gdb_rsp_server.h"

namespace {

using namespace AdapterTesting;
using AgentTesting::Packet;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

class FlashControls : public Controls {
public:
    FlashControls() : Controls(kBin + "FlashFernhi.so") { Bind<FlashFernhiTest_Reset_t>("FlashFernhiTest_Reset")(); }
    std::vector<std::string> Calls()
    {
        return StandInSupport::LogLines(Bind<FlashFernhiTest_CallLog_t>("FlashFernhiTest_CallLog"));
    }
    // The calls of that name.
    long Count(const std::string& name)
    {
        const std::vector<std::string> calls = Calls();
        return std::count(calls.begin(), calls.end(), name);
    }
    // Makes the named call fail until another name is given; an empty name ends it.
    void Fail(const char* call) { Bind<FlashFernhiTest_Fail_t>("FlashFernhiTest_Fail")(call); }
};

SimTarget* Core()
{
    return SimTarget_Get("vell1/Core");
}

// Reads the simulated memory directly, past the adapter and the flash library, so a test sees what
// really arrived there. A failed read is reported and leaves zeros in the result.
std::vector<uint8_t> Peek(uint32_t address, uint32_t count)
{
    std::vector<uint8_t> bytes(count);
    EXPECT_EQ(SimTarget_Peek(Core(), address, bytes.data(), count), 0);
    return bytes;
}

// A connected adapter of the chain board's core as a Fernhi part.
struct FernhiPart {
    // The body runs after the members are built, so the target is reset when the adapter is
    // already connected.
    FernhiPart() { SimTarget_Reset(Core()); }
    // Declared before the adapter, so that the reset of the log comes before the connect and not
    // after it.
    FlashControls flash;
    ConnectedAdapter connected{"Core", "pylh_drivercortexm.dvr", "Fernhi128"};
};

TEST(FlashRoute, APhaseSpansOneRunOfMemoryWrites)
{
    struct Case {
        const char* name;
        std::vector<std::string> packets;
        // One Program is expected for each write into flash; the write at 0x20000100 adds none.
        long programs;
    };
    // Each list ends with "?", which is not a memory write and therefore closes the phase. The
    // write outside flash in the second case does not close it, so that case expects the same
    // single phase.
    const Case cases[] = {
        {"three writes into flash back to back",
         {Packet("M8000,4:01020304"), Packet("M8004,4:05060708"), Packet("M8008,2:090a"), Packet("?")}, 3},
        {"a write outside flash between them",
         {Packet("M8000,4:01020304"), Packet("M20000100,2:aabb"), Packet("M8004,4:05060708"),
          Packet("M8008,2:090a"), Packet("?")},
         3},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        FernhiPart part;
        // Each packet after the acknowledgement of the reply before it, in
        // one chunk: no receive between them comes back empty.
        std::string peer;
        for (const std::string& packet : testCase.packets) {
            peer += "+" + packet;
        }
        AgentTesting::ScriptedIo io({peer + "+"});
        PYL_GDB_AGENT::GdbRspServer server(io, *part.connected.adapter);
        server.Run();
        EXPECT_EQ(part.flash.Count("Prepare"), 1);
        EXPECT_EQ(part.flash.Count("SetPhase 1"), 1);
        EXPECT_EQ(part.flash.Count("SetPhase 2"), 1);
        const std::vector<std::string> calls = part.flash.Calls();
        EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                                [](const std::string& call) { return call.rfind("Program ", 0) == 0; }),
                  testCase.programs);
        // The phase closes after the last write.
        const auto lastProgram = std::find_if(calls.rbegin(), calls.rend(), [](const std::string& call) {
            return call.rfind("Program ", 0) == 0;
        });
        // Both iterators run backwards, so the smaller one lies nearer the end of the log: with
        // "Program", "SetPhase 2" as the last calls they stand at 1 and 0. A missing "SetPhase 2"
        // gives rend() and fails the comparison.
        EXPECT_EQ(std::find(calls.rbegin(), calls.rend(), "SetPhase 2") < lastProgram, true);
        // The writes cover 4 + 4 + 2 bytes, 0x8000 to 0x8009, so the last two of the twelve are
        // still erased.
        EXPECT_THAT(Peek(0x8000, 12), ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0xFF, 0xFF));
        EXPECT_THAT(Peek(0x8400, 4), ElementsAre(0xFF, 0xFF, 0xFF, 0xFF)) << "the next page stays erased";
    }
    FernhiPart part;
    AgentTesting::ScriptedIo io({"+" + Packet("M20000100,2:aabb") + "+" + Packet("?") + "+"});
    PYL_GDB_AGENT::GdbRspServer(io, *part.connected.adapter).Run();
    EXPECT_EQ(part.flash.Count("Prepare"), 0) << "no phase without a flash write";
    EXPECT_THAT(Peek(0x20000100, 2), ElementsAre(0xAA, 0xBB));
}

TEST(FlashRoute, ASilentClientClosesThePhase)
{
    FernhiPart part;
    const uint32_t port = QxTesting::LoopbackPeer::UnusedPorts(1);
    PYL_GDB_AGENT::GdbTcpipIo io(static_cast<int32_t>(port));
    ASSERT_EQ(io.Open(), 0u);
    std::thread serving([&] {
        // Accept gives up after its timeout, so it is repeated until the client below has
        // connected.
        while (io.Accept(100) != 0) {
        }
        PYL_GDB_AGENT::GdbRspServer(io, *part.connected.adapter).Run();
    });
    AgentTesting::RawClient client(port);
    ASSERT_TRUE(client.Connected());
    client.Send("+" + Packet("M8000,4:11223344"));
    // The reply arrives with its acknowledgement and checksum around it, so only the OK inside is
    // looked for.
    EXPECT_THAT(client.ReceivePacket(), HasSubstr("OK"));
    // Acknowledges the OK. From here the client sends nothing, so only the silence can close the
    // phase.
    client.Send("+");
    const auto written = std::chrono::steady_clock::now();
    // The two seconds merely keep a phase that never closes from hanging the test; the real limit
    // is the 150 ms below.
    while (part.flash.Count("SetPhase 2") == 0 && std::chrono::steady_clock::now() - written < std::chrono::seconds(2)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto closed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - written);
    EXPECT_EQ(part.flash.Count("SetPhase 2"), 1);
    EXPECT_LT(closed.count(), 150);
    // The detach lets Run return, and without that the join below would not end.
    client.Send("+" + Packet("D"));
    client.ReceivePacket();
    client.Close();
    serving.join();
    EXPECT_THAT(Peek(0x8000, 4), ElementsAre(0x11, 0x22, 0x33, 0x44));
}

TEST(FlashRoute, LoadingTheLibraryAndMakingTheDevice)
{
    {
        LinkedPackage root;
        BoardDatabase board = LoadBoard(root);
        QxTesting::ScopedEnvironment environment;
        // Makes the loader refuse the library for this block only. The setting is still in force
        // when the second adapter connects, which shows that VELL1 works without the library.
        environment.Set(Platform::kUnloadableLibrariesVariable, "FlashFernhi");
        try {
            GdbKtfAdapter adapter("Core", &board, "Fernhi128");
            ADD_FAILURE() << "constructed without the flash library";
        } catch (const std::runtime_error& failure) {
            EXPECT_STREQ(failure.what(), "Unable to load Fernhi Flash utility");
        }
        GdbKtfAdapter other("Core", &board, "VELL1");
        EXPECT_EQ(other.Connect(), kAdapterOk) << "another device does not need it";
    }
    // Created after the block, because the controls open the same library that was made unloadable
    // in it.
    FlashControls flash;
    LinkedPackage root;
    BoardDatabase board = LoadBoard(root);
    GdbKtfAdapter adapter("Core", &board, "Fernhi128");
    // Set after the constructor has succeeded: the library is loaded there, but the device is made
    // only in Connect.
    flash.Fail("CreateFlashDevice");
    try {
        adapter.Connect();
        ADD_FAILURE() << "connected without a flash device";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "Unable to instantiate Fernhi Flash device");
    }
    flash.Fail("");
    // The same adapter is used again, so a failed Connect leaves it able to connect later.
    EXPECT_EQ(adapter.Connect(), kAdapterOk);
    EXPECT_THAT(flash.Calls(), ElementsAre("CreateFlashDevice 0", "CreateFlashDevice 131072 1024"));
}

}  // namespace
