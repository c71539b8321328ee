// The remote-protocol server over a scripted byte stream and a recording
// target: framing, acknowledgements and checksums, the command table, every
// handler's parsing and replies, and the refused sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "agent_lines.h"
#include "gdb_display.h"
#include "rsp_fakes.h"
#include "server/gdb_rsp_server.h"

namespace {

using namespace PYL_GDB_AGENT;
using AgentTesting::RecordingAdapter;
using AgentTesting::ScriptedIo;
using AgentTesting::Packet;

// A packet of the body with its checksum.
struct Served {
    std::string written;
    bool agentExit = false;
    std::vector<std::string> lines;
};

Served Serve(RecordingAdapter& adapter, const std::vector<std::string>& chunks)
{
    displayVerbosity = 0;
    AgentTesting::CapturedLines captured;
    ScriptedIo io(chunks);
    GdbRspServer server(io, adapter);
    Served served;
    served.agentExit = server.Run();
    served.written = io.written;
    served.lines = captured.Lines();
    return served;
}

bool HasLine(const Served& served, const std::string& text)
{
    return std::find(served.lines.begin(), served.lines.end(), text) != served.lines.end();
}

struct Exchange {
    const char* name;
    std::vector<std::string> sent;
    std::string expected;
};

TEST(RspServerProtocol, ExchangesOfFramingAndAcknowledgement)
{
    const std::string registers = [] {
        std::string text;
        static const char* digits = "0123456789abcdef";
        for (int i = 0; i < 64; ++i) {
            text += digits[i >> 4];
            text += digits[i & 0xF];
        }
        return text;
    }();
    const std::vector<Exchange> exchanges = {
        {"acknowledged g", {"+$g#67"}, "+" + Packet(registers)},
        {"bad checksum", {"+$g#68"}, "-"},
        {"capital checksum", {"+$?#3F"}, "-"},
        {"lower-case checksum", {"+$?#3f"}, "+" + Packet("T050f:c8040000;")},
        {"qSupported", {"+$qSupported:multiprocess+;swbreak+#1b"}, "+" + Packet("QStartNoAckMode+;PacketSize=4000")},
        {"no-ack mode", {"+$QStartNoAckMode#b0", "+$g#00"}, "+" + Packet("OK") + "$" + registers + "#00"},
        {"no-ack empty replies", {"+" + Packet("QStartNoAckMode"), "+$vCont?#49$qXfer:features:read:target.xml:0,fff#7d"},
         "+" + Packet("OK") + "$#00$#00"},
        {"detach ends without an ack", {"+$D#44"}, "+" + Packet("OK")},
        {"resend on -", {"+$g#67", "-"}, "+" + Packet(registers) + Packet(registers)},
        {"packet instead of an ack is dropped", {"+$?#3f", "$g#67+"}, "+" + Packet("T050f:c8040000;")},
        {"a packet instead of an ack arrives in parts", {"+$?#3f", "$g", "#67+$qC#b4"},
         "+" + Packet("T050f:c8040000;") + "+" + Packet("QC0")},
        {"an unended packet instead of an ack", {"+$?#3f", "$g"}, "+" + Packet("T050f:c8040000;")},
        {"split packet", {"+$q", "C#b4"}, "+" + Packet("QC0")},
        {"H and unknown", {"+$Hg0#df", "+$vMustReplyEmpty#3a"}, "+" + Packet("OK") + "+" + Packet("")},
        {"queries", {"+" + Packet("qAttached"), "+" + Packet("qfThreadInfo"), "+" + Packet("qsThreadInfo"),
                     "+" + Packet("qSymbol::"), "+" + Packet("qOffsets"), "+" + Packet("qTStatus")},
         "+" + Packet("1") + "+" + Packet("m0") + "+" + Packet("l") + "+" + Packet("OK") + "+" + Packet("") + "+" +
             Packet("")},
    };
    for (const auto& exchange : exchanges) {
        RecordingAdapter adapter;
        EXPECT_EQ(Serve(adapter, exchange.sent).written, exchange.expected) << exchange.name;
    }
}

TEST(RspServerProtocol, MemoryWritesShareOneFlashPhaseUntilAnotherPacket)
{
    RecordingAdapter adapter;
    Serve(adapter, {"+$M1000,1:12#08", "+$X1001,1:4#e5", "+$g#67", "+"});
    const std::vector<std::string> expected = {"WriteMemory 1000 12", "WriteMemory 1001 34", "EndFlashWrite"};
    // The first receive of a silent pass may close the phase too; the writes
    // themselves are never separated by a close.
    const std::vector<std::string> log = adapter.All();
    std::vector<std::string> fromFirstWrite(std::find(log.begin(), log.end(), "WriteMemory 1000 12"), log.end());
    ASSERT_GE(fromFirstWrite.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(fromFirstWrite.begin(), fromFirstWrite.begin() + 3), expected);
}

TEST(RspServerProtocol, StrayBytesAndOversizedBodiesAreDroppedWithTheirLines)
{
    RecordingAdapter adapter;
    const Served served = Serve(adapter, {"+", "+", std::string(1, '\x03'), "-", "$" + std::string(20000, 'a')});
    EXPECT_EQ(served.written, "");
    EXPECT_TRUE(HasLine(served, "Unexpected character received waiting for command: +\n"));
    EXPECT_TRUE(HasLine(served, "Unexpected character received waiting for command: <0x3>\n"));
    EXPECT_TRUE(HasLine(served, "Command exceeds maximum size\n"));
    // The "+" in front of the first packet moved the server on; only the
    // second one is stray.
    EXPECT_EQ(std::count(served.lines.begin(), served.lines.end(),
                         "Unexpected character received waiting for command: +\n"),
              1);

    RecordingAdapter ackAdapter;
    const Served ack = Serve(ackAdapter, {"x\x01+"});
    EXPECT_TRUE(HasLine(ack, "Unexpected character received waiting for ack: x\n"));
    EXPECT_TRUE(HasLine(ack, "Unexpected character received waiting for ack: <0x1>\n"));
}

TEST(RspServerProtocol, PacketSizeFollowsTheRegisterBlock)
{
    EXPECT_EQ(GdbRspServer::PacketSizeFor(64), 16384u);
    EXPECT_EQ(GdbRspServer::PacketSizeFor(508), 16384u);
    EXPECT_EQ(GdbRspServer::PacketSizeFor(8190), 16384u);
    EXPECT_EQ(GdbRspServer::PacketSizeFor(8191), 16386u);
    RecordingAdapter adapter;
    adapter.blockSize = 8191;
    EXPECT_EQ(Serve(adapter, {"+$qSupported#37"}).written, "+" + Packet("QStartNoAckMode+;PacketSize=4002"));
}

struct HandlerCase {
    const char* body;
    std::string reply;
    std::vector<std::string> calls;
    std::string line = "";
};

// One body with a fresh server and target; the reply body and the target's
// calls.
void ExpectHandled(RecordingAdapter& adapter, const HandlerCase& handled)
{
    const Served served = Serve(adapter, {"+" + Packet(handled.body), "+"});
    EXPECT_EQ(served.written, "+" + Packet(handled.reply)) << handled.body;
    EXPECT_EQ(adapter.Calls(), handled.calls) << handled.body;
    if (!handled.line.empty()) {
        EXPECT_TRUE(HasLine(served, handled.line)) << handled.body;
    }
}

TEST(RspServerHandlers, TableOfBodiesRepliesAndTargetCalls)
{
    const std::string badFormat = "Bad command format: ";
    const std::vector<HandlerCase> cases = {
        {"g1", "E09", {}, badFormat + "g\n"},
        {"p19", "d3000000", {}},
        {"p10", std::string(24, '0'), {}},
        {"p1a", "E16", {}, "ERROR: read_one_register() backend call returned 2\n"},
        {"p", "E09", {}, badFormat + "p\n"},
        {"P1=0a", "OK", {"WriteRegister 1 0000000a"}},
        {"P1a=0a", "E16", {}, "ERROR: write_one_register() backend call returned 2\n"},
        {"P1=", "E09", {}, badFormat + "P\n"},
        {"m20000000,4", "00010203", {"ReadMemory 20000000 4"}},
        {"m20000000,", "", {"ReadMemory 20000000 0"}},
        {"m20000000,100001", "E01", {}},
        {"m,4", "E09", {}, badFormat + "m\n"},
        {"M1000,4:", "OK", {"WriteMemory 1000 00000000"}},
        {"M1000,2:abc", "OK", {"WriteMemory 1000 0abc"}},
        {"M1000,1:abc", "E09", {}, badFormat + "M\n"},
        {"M1000,0:", "OK", {}},
        {"M1000,100001:", "E01", {}},
        {"X1000,0:", "OK", {}},
        {"X1000,1:}]", "OK", {"WriteMemory 1000 7d"}},
        {"X1000,100001:a", "E01", {}},
        {"X1000:a", "E09", {}, badFormat + "X\n"},
        {"z0,1000,2", "OK", {}},
        {"Z5,1000,2", "E09", {}, badFormat + "Z\n"},
        {"Z0,1000", "E09", {}, badFormat + "Z\n"},
        {"s", "T050f:c8040000;", {"Step"}},
        {"s100", "T050f:c8040000;", {"WriteRegister 15 00010000", "Step"}},
        {"sx", "E09", {}, badFormat + "s\n"},
        {"?", "T050f:c8040000;", {}},
        {"!", "OK", {}},
        {"R", "", {"Restart"}},
        {"F1", "", {}},
        {"QNonStop:0", "", {}},
        {"vCont;c", "", {}},
        {"qRcmd,7265736574", "43505520686173206265656e2072657365740a", {"Reset"}},
        {"qRcmd,68616c74", "43505520686173206265656e2068616c7465640a", {"Halt"}},
        {"qRcmd,6578697420", "", {}},
        {"qRcmd,68616C74", "", {}},
    };
    for (const auto& handled : cases) {
        RecordingAdapter adapter;
        ExpectHandled(adapter, handled);
    }
}

TEST(RspServerHandlers, RegisterBlocks)
{
    RecordingAdapter adapter;
    adapter.unreadableRegister = 3;
    const Served served = Serve(adapter, {"+$g#67", "+"});
    const std::string reply = served.written.substr(2, 128);
    EXPECT_EQ(reply.substr(24, 8), "xxxxxxxx");
    EXPECT_EQ(reply.substr(0, 8), "00010203");
    EXPECT_EQ(std::count(reply.begin(), reply.end(), 'x'), 8);

    const std::vector<HandlerCase> cases = {
        {nullptr, "E09", {}, "Bad command format: G\n"},
        {nullptr, "E09", {}, "Bad command format: G\n"},
        {nullptr, "OK", {"WriteRegisters 11..11"}},
    };
    const std::string bodies[] = {"G" + std::string(127, '1'), "G" + std::string(129, '1'), "G" + std::string(128, '1')};
    for (int i = 0; i < 3; ++i) {
        RecordingAdapter writer;
        HandlerCase handled = cases[i];
        handled.body = bodies[i].c_str();
        ExpectHandled(writer, handled);
    }
}

TEST(RspServerHandlers, FailingTargetReplies)
{
    RecordingAdapter memory;
    memory.memoryStatus = 64;
    ExpectHandled(memory, {"m20000000,4", "E40", {"ReadMemory 20000000 4"}});
    RecordingAdapter unsupported;
    unsupported.breakpointStatus = 3;
    ExpectHandled(unsupported, {"Z2,1000,4", "", {"Insert 1000 2 4"}});
    RecordingAdapter refused;
    refused.breakpointStatus = 65;
    ExpectHandled(refused, {"Z2,1000,4", "E16", {"Insert 1000 2 4"},
                            "ERROR: set_breakpoint() backend call returned 65\n"});
    RecordingAdapter reset;
    reset.runStatus = 64;
    ExpectHandled(reset, {"qRcmd,7265736574", "E16", {"Reset"}, "ERROR: reset() backend call returned 64\n"});
    RecordingAdapter unreadable;
    unreadable.unreadableRegister = 3;
    ExpectHandled(unreadable, {"p3", "xxxxxxxx", {}, "ERROR: read_one_register() backend call returned 64\n"});
}

TEST(RspServerHandlers, BreakpointsReachTheTargetOncePerTypeAndAddress)
{
    RecordingAdapter adapter;
    const Served served = Serve(adapter, {"+" + Packet("Z0,1000,2"), "+" + Packet("Z0,1000,4"), "+" + Packet("Z1,1000,2"),
                                          "+" + Packet("z0,1000,2"), "+" + Packet("z0,1000,2"), "+"});
    EXPECT_EQ(served.written, "+" + Packet("OK") + "+" + Packet("OK") + "+" + Packet("OK") + "+" + Packet("OK") + "+" +
                                  Packet("OK"));
    const std::vector<std::string> calls = {"Insert 1000 0 2", "Insert 1000 1 2", "Remove 1000 0 2"};
    EXPECT_EQ(adapter.Calls(), calls);
}

TEST(RspServerHandlers, ContinueWaitsForTheHaltAndTheInterruptByte)
{
    RecordingAdapter adapter;
    ScriptedIo io({"+" + Packet("c")});
    io.endResult = kGdbIoTimeout;
    int polls = 0;
    // The interrupt byte arrives on the third poll; then the client detaches.
    io.onWait = [&] {
        if (adapter.state != kStateHalted && ++polls == 3) {
            io.Add("\x03");
        }
        if (adapter.state == kStateHalted && polls >= 3 && polls < 100) {
            polls = 100;
            io.Add("+" + Packet("D"));
        }
    };
    GdbRspServer server(io, adapter);
    EXPECT_FALSE(server.Run());
    EXPECT_EQ(io.written, "+" + Packet("T050f:c8040000;") + "+" + Packet("OK"));
    const std::vector<std::string> calls = {"Continue", "Halt"};
    EXPECT_EQ(adapter.Calls(), calls);
}

TEST(RspServerHandlers, ALostClientDuringContinueHaltsTheTargetAndEndsTheServer)
{
    for (const uint32_t lost : {kGdbIoPeerClosed, kGdbIoNotConnected}) {
        RecordingAdapter adapter;
        ScriptedIo io({"+" + Packet("c100")});
        io.endResult = lost;
        GdbRspServer server(io, adapter);
        EXPECT_FALSE(server.Run());
        EXPECT_EQ(server.state(), RspState::CLIENT_DONE);
        EXPECT_LE(io.waits, 3);
        const std::vector<std::string> calls = {"WriteRegister 15 00010000", "Continue", "Halt"};
        EXPECT_EQ(adapter.Calls(), calls);
    }
}

TEST(RspServerHandlers, MonitorExitEndsTheAgent)
{
    RecordingAdapter adapter;
    const Served served = Serve(adapter, {"+" + Packet("qRcmd,65786974")});
    EXPECT_TRUE(served.agentExit);
    EXPECT_EQ(served.written, "+" + Packet("474442206167656e7420686173206578697465640a"));
}

TEST(RspServerHandlers, TheReleaseFlagEndsARunningClient)
{
    RecordingAdapter adapter;
    ScriptedIo io({"+" + Packet("c")});
    io.endResult = kGdbIoTimeout;
    std::atomic<bool> release{false};
    io.onWait = [&] {
        if (io.waits == 4) {
            release = true;
        }
    };
    GdbRspServer server(io, adapter, &release);
    EXPECT_FALSE(server.Run());
    const std::vector<std::string> calls = {"Continue", "Halt"};
    EXPECT_EQ(adapter.Calls(), calls);
}

}  // namespace
