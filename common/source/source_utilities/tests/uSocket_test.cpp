#include "uSocket.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "qx_testing/loopback_peer.h"

namespace {

using QX_KEL::uSocket;
using QxTesting::LoopbackPeer;
using ::testing::ElementsAre;
using ::testing::StartsWith;

constexpr const char* kLoopback = "127.0.0.1";

// A server listening on a port the system chose, a client connected to it and
// the server's socket of that connection. Connecting completes against the
// backlog, so the accept that follows does not wait.
struct Connection {
    uSocket server;
    uSocket client;
    std::unique_ptr<uSocket> accepted;

    bool Open()
    {
        if (server.Listen(0) != uSocket::kSuccess || client.Connect(kLoopback, server.GetRemotePort()) != uSocket::kSuccess) {
            return false;
        }
        accepted = server.AcceptClient();
        return accepted != nullptr;
    }
};

// Receives until count bytes arrived or a call fails; the result of the last call.
int ReceiveAll(uSocket& socket, std::vector<uint8_t>& bytes, uint32_t count)
{
    bytes.assign(count, 0);
    uint32_t total = 0;
    int result = uSocket::kSuccess;
    while (total < count && result == uSocket::kSuccess) {
        uint32_t received = 0;
        result = socket.Receive(bytes.data(), count - total, total, received);
        total += received;
    }
    return result;
}

// A server and a client meet over loopback; bytes go both ways at the
// offsets given, and each end names the other.
TEST(uSocketTest, ListensAcceptsAndCarriesBytesBothWays)
{
    Connection link;
    ASSERT_TRUE(link.Open()) << link.server.GetLastError() << link.client.GetLastError();
    const uint32_t port = link.server.GetRemotePort();
    EXPECT_NE(port, 0u);
    EXPECT_EQ(link.server.GetLocalPort(), port);
    EXPECT_EQ(link.client.GetHost(), kLoopback);
    EXPECT_EQ(link.client.GetRemotePort(), port);
    EXPECT_EQ(link.accepted->GetHost(), kLoopback);
    EXPECT_EQ(link.accepted->GetLocalPort(), port);
    EXPECT_EQ(link.accepted->GetRemotePort(), link.client.GetLocalPort());
    EXPECT_GE(link.accepted->GetHandle(), 0);

    const char text[] = "xxabc";
    uint32_t sent = 0;
    ASSERT_EQ(link.client.Send(text, 3, 2, sent), uSocket::kSuccess);
    EXPECT_EQ(sent, 3u);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(ReceiveAll(*link.accepted, bytes, 3), uSocket::kSuccess);
    EXPECT_THAT(bytes, ElementsAre('a', 'b', 'c'));

    const uint8_t reply[] = {7, 8, 9};
    ASSERT_EQ(link.accepted->Send(reply, 3, 0, sent), uSocket::kSuccess);
    std::vector<uint8_t> buffer(5, 0);
    uint32_t received = 0;
    uint32_t total = 0;
    for (int call = 0; call < 3 && total < 3; ++call) {
        ASSERT_EQ(link.client.Receive(buffer.data(), 3 - total, 2 + total, received), uSocket::kSuccess);
        total += received;
    }
    EXPECT_THAT(buffer, ElementsAre(0, 0, 7, 8, 9));

    link.client.Close();
    EXPECT_EQ(link.client.GetHandle(), -1);
}

// The connect side against a scripted peer, as the on-chip receiver's remote
// read uses it.
TEST(uSocketTest, ConnectsToAScriptedPeer)
{
    LoopbackPeer peer({LoopbackPeer::Receive(3), LoopbackPeer::Send({7, 8, 9})});
    uSocket socket;
    ASSERT_EQ(socket.Connect(kLoopback, peer.Port()), uSocket::kSuccess) << socket.GetLastError();
    EXPECT_EQ(socket.GetRemotePort(), peer.Port());
    EXPECT_NE(socket.GetLocalPort(), 0u);
    uint32_t sent = 0;
    EXPECT_EQ(socket.Send("abc", 3, 0, sent), uSocket::kSuccess);
    std::vector<uint8_t> bytes;
    EXPECT_EQ(ReceiveAll(socket, bytes, 3), uSocket::kSuccess);
    EXPECT_THAT(bytes, ElementsAre(7, 8, 9));
    EXPECT_TRUE(peer.Finish());
    EXPECT_THAT(peer.Received(), ElementsAre('a', 'b', 'c'));
}

// A server that restarts binds its port again while the connection of the
// one before lingers; a second live listener on the port is refused.
TEST(uSocketTest, ARestartedServerRebindsItsPortButASecondListenerDoesNot)
{
    uint32_t port = 0;
    {
        Connection link;
        ASSERT_TRUE(link.Open());
        port = link.server.GetRemotePort();
        // The side that closes first keeps the connection in TIME_WAIT.
        link.accepted->Close();
        link.server.Close();
    }
    uSocket restarted;
    ASSERT_EQ(restarted.Listen(port), uSocket::kSuccess) << restarted.GetLastError();
    EXPECT_EQ(restarted.GetRemotePort(), port);

    uSocket second;
    EXPECT_EQ(second.Listen(port), uSocket::kListenError);
    EXPECT_THAT(second.GetLastError(), StartsWith("Error binding socket: Address already in use (EADDRINUSE)"));
    EXPECT_EQ(second.GetHandle(), -1);
}

// A bind address limits the listener to it; null listens on every address;
// a text that is no dotted address fails to bind.
TEST(uSocketTest, ListensOnTheBindAddressGiven)
{
    struct Case {
        const char* bindAddress;
        int result;
        const char* boundTo;
    };
    const Case cases[] = {
        {"127.0.0.1", uSocket::kSuccess, "127.0.0.1"},
        {nullptr, uSocket::kSuccess, "0.0.0.0"},
        {"localhost", uSocket::kListenError, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bindAddress != nullptr ? c.bindAddress : "null");
        uSocket server;
        ASSERT_EQ(server.Listen(0, c.bindAddress), c.result);
        if (c.boundTo == nullptr) {
            EXPECT_THAT(server.GetLastError(), StartsWith("Error binding socket: Invalid parameter"));
            continue;
        }
        sockaddr_in local{};
        socklen_t length = sizeof local;
        ASSERT_EQ(getsockname(server.GetHandle(), reinterpret_cast<sockaddr*>(&local), &length), 0);
        char dotted[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &local.sin_addr, dotted, sizeof dotted);
        EXPECT_STREQ(dotted, c.boundTo);
        uSocket client;
        EXPECT_EQ(client.Connect(kLoopback, server.GetRemotePort()), uSocket::kSuccess);
    }
}

// Failures answer their code and leave their text.
TEST(uSocketTest, FailuresGiveTheirCodeAndText)
{
    uSocket client;
    EXPECT_EQ(client.AcceptClient(), nullptr);
    EXPECT_EQ(client.GetLastError(), "AcceptClient() is only valid on server socket");

    // Only dotted IPv4 addresses are taken: no name lookup, no attempt.
    const std::string tooLong(64, '1');
    for (const char* host : {"localhost", "", "127.0.0.1.5", "256.0.0.1", tooLong.c_str()}) {
        SCOPED_TRACE(host);
        uSocket named;
        EXPECT_EQ(named.Connect(host, LoopbackPeer::UnusedPort()), uSocket::kSocketError);
        EXPECT_EQ(named.GetLastError(), "Error on socket connect: Invalid parameter (EIVAL)");
        EXPECT_EQ(named.GetHandle(), -1);
    }

    uSocket refused;
    EXPECT_EQ(refused.Connect(kLoopback, LoopbackPeer::UnusedPort()), uSocket::kSocketError);
    EXPECT_EQ(refused.GetLastError(), "Error on socket connect: Connection refused (ECONNREFUSED)");

    uint32_t count = 1;
    EXPECT_EQ(refused.Receive(nullptr, 4, 0, count), uSocket::kNullBuffer);
    EXPECT_EQ(refused.GetLastError(), "Data buffer is NULL");
    EXPECT_EQ(count, 0u);
    count = 1;
    EXPECT_EQ(refused.Send(nullptr, 4, 0, count), uSocket::kNullBuffer);
    EXPECT_EQ(refused.GetLastError(), "Data buffer is NULL");
    EXPECT_EQ(count, 0u);

    EXPECT_EQ(uSocket::DescribeError(12345), "Unknown Socket Error (0x3039)");
    EXPECT_EQ(uSocket::DescribeError(EPIPE), "Broken pipe (EPIPE)");
    EXPECT_EQ(uSocket::DescribeError(EAGAIN), "Operation would have blocked (EWOULDBLOCK/EGAIN)");
}

// A peer that sent part of what was asked and closed: the part is a success,
// the next receive finds the connection closed.
TEST(uSocketTest, APartialReceiveSucceedsThenTheClosedPeerGivesClosed)
{
    LoopbackPeer peer({LoopbackPeer::Send({1, 2, 3})});
    uSocket socket;
    ASSERT_EQ(socket.Connect(kLoopback, peer.Port()), uSocket::kSuccess);
    ASSERT_TRUE(peer.Finish());
    uint8_t buffer[8] = {};
    uint32_t received = 0;
    EXPECT_EQ(socket.Receive(buffer, sizeof buffer, 0, received), uSocket::kSuccess);
    EXPECT_EQ(received, 3u);
    received = 1;
    EXPECT_EQ(socket.Receive(buffer, sizeof buffer, 0, received), uSocket::kClosed);
    EXPECT_EQ(received, 0u);
    EXPECT_THAT(socket.GetLastError(), StartsWith("socket closed: read error: "));
}

// A peer that reset the connection: sends answer 5 and the process goes on
// (no SIGPIPE).
TEST(uSocketTest, ASendToAResetPeerGivesClosedAndNoSignal)
{
    Connection link;
    ASSERT_TRUE(link.Open());
    // Closing with a zero linger time resets the connection.
    const linger reset{1, 0};
    ASSERT_EQ(setsockopt(link.accepted->GetHandle(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0);
    link.accepted.reset();
    uint8_t buffer[4] = {};
    int result = uSocket::kSuccess;
    uint32_t sent = 0;
    for (int call = 0; call < 10 && result == uSocket::kSuccess; ++call) {
        result = link.client.Send(buffer, sizeof buffer, 0, sent);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(result, uSocket::kClosed);
    EXPECT_THAT(link.client.GetLastError(), StartsWith("socket write error: "));
    EXPECT_EQ(link.client.Send(buffer, sizeof buffer, 0, sent), uSocket::kClosed);
    EXPECT_EQ(link.client.GetLastError(), "socket write error: Broken pipe (EPIPE)");
}

// A receive from a silent peer ends after the timeout with a read error.
TEST(uSocketTest, AReceiveTimesOut)
{
    LoopbackPeer peer({LoopbackPeer::Hold()});
    uSocket socket;
    socket.SetReceiveTimeout(100);
    ASSERT_EQ(socket.Connect(kLoopback, peer.Port()), uSocket::kSuccess);
    uint8_t buffer[4];
    uint32_t received = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(socket.Receive(buffer, sizeof buffer, 0, received), uSocket::kSocketError);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(90));
    EXPECT_LT(waited, std::chrono::seconds(3));
    EXPECT_EQ(socket.GetLastError(), "socket read error: Operation would have blocked (EWOULDBLOCK/EGAIN)");
    socket.Close();
    EXPECT_TRUE(peer.Finish());
}

// Threads describing unknown codes at once each get their own text.
TEST(uSocketTest, ThreadsDescribeUnknownCodesApart)
{
    auto describe = [](int code, const std::string& expected, bool& same) {
        same = true;
        for (int round = 0; round < 2000; ++round) {
            same = same && uSocket::DescribeError(code) == expected;
        }
    };
    bool firstSame = false;
    bool secondSame = false;
    std::thread first(describe, 0xabc, "Unknown Socket Error (0xabc)", std::ref(firstSame));
    std::thread second(describe, 12345, "Unknown Socket Error (0x3039)", std::ref(secondSame));
    first.join();
    second.join();
    EXPECT_TRUE(firstSame);
    EXPECT_TRUE(secondSame);
}

}  // namespace
