// The packet link, escaping, malformed arguments, the data client's faults
// and notifications, and how a session ends, each against the program on a
// loopback port with the probe stand-in (interface 1) unless a case says
// otherwise.
#include <cstdio>
#include <set>
#include <sstream>

#include "gateway_session.h"

namespace {

using GatewayTesting::GatewaySession;
using GatewayTesting::Packet;
using GatewayTesting::Words;
using namespace std::chrono_literals;

class GatewayLink : public GatewaySession {};

// Replies come one per packet, in order, whatever arrives with or before a
// packet; a packet is answered only once its "#" and both checksum
// characters are there, and its checksum is never checked.
TEST_F(GatewayLink, Framing)
{
    Start(1);
    struct Case {
        const char* name;
        std::vector<std::string> writes;  // sent one after the other
        std::vector<std::string> replies;
    };
    const std::string version = "$OK" + Words({1}) + "#00";
    const Case cases[] = {
        {"version", {"$v#00"}, {version}},
        {"split after the #", {"$v#", "00"}, {version}},
        {"split after the first checksum byte", {"$v#0", "0"}, {version}},
        {"two packets in one write", {"$v#00$~#00"}, {version, "$OK#00"}},
        {"an acknowledgement before a packet", {"+$v#00"}, {version}},
        {"stray bytes before a packet", {"-\x01x$v#00"}, {version}},
        {"a checksum that is not the payload's", {"$v#ff"}, {version}},
        {"an empty payload", {"$#00"}, {"$#00"}},
        {"a command in no row", {"$q#00"}, {"$#00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t index = 0; index < c.writes.size(); ++index) {
            ASSERT_TRUE(client.Send(c.writes[index]));
            if (index + 1 < c.writes.size()) {
                EXPECT_TRUE(client.Silent(200ms)) << "answered before the packet was whole";
            }
        }
        for (const std::string& reply : c.replies) {
            EXPECT_EQ(client.Reply(), reply);
        }
        EXPECT_TRUE(client.Silent(50ms)) << "answered more than once";
    }
}

// "#", "$", "*" and "}" inside texts, records and callback blocks cross the
// link escaped in both directions.
TEST_F(GatewayLink, EscapedBytesSurviveBothWays)
{
    Start(1, "capture_bytes 4 23242a7d\n");
    const std::string frameBytes = "\x23\x24\x2a\x7d";
    const std::string escaped = "}\x03}\x04}\x0a}\x5d";
    ASSERT_TRUE(client.Send("$c" + Words({4}) + escaped + "#00"));
    EXPECT_EQ(client.Reply(), "$OK#00");
    ASSERT_TRUE(client.Send("$M" + Words({1, 1}) + escaped + escaped + "#00"));
    EXPECT_EQ(client.Reply(), "$OK#00");
    ASSERT_TRUE(client.Send("$m" + Words({1, 1}) + escaped + Words({0}) + "#00"));
    EXPECT_EQ(client.Reply(), "$OK" + Words({1}) + escaped + escaped + "#00");
    ASSERT_TRUE(client.Send(Packet("o" + Words({64, 0}))));
    EXPECT_EQ(client.Reply(), "$OK#00");
    ASSERT_TRUE(client.Send(Packet("r" + Words({4}))));
    EXPECT_EQ(client.Reply(), "$cb" + Words({7778, 4}) + escaped + "$OK#00");
    const std::vector<std::string> calls = NewLogLines();
    EXPECT_EQ(std::set<std::string>(calls.begin(), calls.end()).count("connect(" + frameBytes + ")"), 1u);
    EXPECT_EQ(std::set<std::string>(calls.begin(), calls.end()).count("write 1 0x7d2a2423 0x7d2a2423"), 1u);
}

// Malformed arguments give "E09" and reach no data client; sizes from the
// wire make no room beyond the packet, and the gateway serves on.
TEST_F(GatewayLink, BadCommandFormat)
{
    Start(1);
    struct Case {
        const char* name;
        std::string payload;
    };
    const Case cases[] = {
        {"o with four bytes", "o" + Words({64})},
        {"m of two records with 20 bytes", "m" + Words({2}) + std::string(20, 'r')},
        {"m of 0x40000000 records with 12 bytes", "m" + Words({0x40000000}) + std::string(12, 'r')},
        {"c of 16384 bytes", "c" + Words({16384}) + std::string(16384, 'a')},
        {"c shorter than its length", "c" + Words({3}) + "ab"},
        {"QStartNoAckMode and one more character", "QStartNoAckModex"},
        {"p of more bytes than follow", "p" + Words({0, 0, 100}) + std::string(8, 'b')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(client.Exchange(c.payload), "E09");
    }
    EXPECT_EQ(client.Exchange("v"), "OK" + Words({1}));
    EXPECT_EQ(NewLogLines(), (std::vector<std::string>{"createDataClient(1)", "clients 1"}));
}

// Before "o" every channel command is told there is no channel, and the
// gateway serves on.
TEST_F(GatewayLink, ChannelCommandsWithoutAChannel)
{
    Start(1);
    const std::string commands[] = {"s", "?" + Words({0}), "p" + Words({0, 0, 1}) + "b", "S", "r" + Words({1}), "x",
                                    "f"};
    for (const std::string& command : commands) {
        SCOPED_TRACE(command.substr(0, 1));
        EXPECT_EQ(client.Exchange(command), "err:no channel open");
    }
    EXPECT_EQ(client.Exchange("v"), "OK" + Words({1}));
}

// An exception of the data client is answered "err:" and its text; a
// notification during an operation comes as its record ahead of "OK".
TEST_F(GatewayLink, DataClientFaultsAndNotifications)
{
    Start(1, "fail start busy\nnotify request status 5\nnotify stop message -2 hi there\n");
    EXPECT_EQ(client.Exchange("o" + Words({64, 0})), "OK");
    ASSERT_TRUE(client.Send(Packet("s")));
    EXPECT_EQ(client.Reply(), "$err:busy#00");
    EXPECT_EQ(client.Exchange("r" + Words({3})), "cb" + Words({7780, 5}) + "$OK");
    EXPECT_EQ(client.Exchange("S"), "cb" + Words({7779, 0xFFFFFFFE, 2}) + "hi" + Words({5}) + "there$OK");
}

// A notification from the stand-in's thread, after its operation returned,
// waits for the next reply and leads it.
TEST_F(GatewayLink, NotificationFromAnotherThread)
{
    Start(1, "notify openChannel thread status 9\n");
    EXPECT_EQ(client.Exchange("o" + Words({64, 0})), "OK");
    ASSERT_TRUE(QxTesting::Eventually([this] {
        const std::vector<std::string> lines = QxTesting::ReadLines(folder / "rivo.log");
        return !lines.empty() && lines.back() == "onStatus 9";
    }));
    EXPECT_EQ(client.Exchange("v"), "cb" + Words({7780, 9}) + "$OK" + Words({1}));
    EXPECT_EQ(client.Exchange("v"), "OK" + Words({1}));
    client.Send(Packet("D"));
    EXPECT_EQ(client.Reply(), "$OK#00");
    EXPECT_EQ(Finish().exitStatus, 0);
}

// The local addresses of the TCP listeners on the port (hexadecimal, as
// /proc/net/tcp and tcp6 show them).
std::set<std::string> ListenersOn(uint32_t port)
{
    std::set<std::string> addresses;
    char wanted[8];
    std::snprintf(wanted, sizeof wanted, "%04X", port);
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        for (const std::string& line : QxTesting::ReadLines(table)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            const std::size_t colon = local.rfind(':');
            if (state == "0A" && colon != std::string::npos && local.substr(colon + 1) == wanted) {
                addresses.insert(local.substr(0, colon));
            }
        }
    }
    return addresses;
}

// The gateway listens on 127.0.0.1 alone. "D" on either interface, or a
// client that closes the connection, ends the loop: "Client disconnected",
// the data client destroyed, exit status 0.
TEST_F(GatewayLink, Ending)
{
    struct Case {
        int interfaceId;
        bool detach;
    };
    const Case cases[] = {{1, true}, {2, true}, {1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.interfaceId) + (c.detach ? " D" : " closed"));
        const uint32_t casePort = QxTesting::LoopbackPeer::UnusedPort();
        GatewayTesting::GatewayRun gateway(std::to_string(c.interfaceId) + " " + std::to_string(casePort));
        // Closed before the run is waited for.
        GatewayTesting::RawFrameClient caseClient;
        ASSERT_TRUE(caseClient.Connect(casePort));
        EXPECT_EQ(ListenersOn(casePort), (std::set<std::string>{"0100007F"}));
        EXPECT_EQ(caseClient.Exchange("v"), "OK" + Words({1}));
        if (c.detach) {
            EXPECT_EQ(caseClient.Exchange("D"), "OK");
        }
        caseClient.Close();
        const QxTesting::ProgramRun& run = gateway.Finish();
        EXPECT_EQ(run.output, GatewayTesting::kSessionOutput);
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(run.exitStatus, 0);
        const std::vector<std::string> calls = NewLogLines(c.interfaceId);
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back(), "clients 0");
    }
}

}  // namespace
