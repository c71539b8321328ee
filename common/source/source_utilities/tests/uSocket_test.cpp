#include "uSocket.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "qx_testing/loopback_peer.h"

namespace {

using QX_KEL::uSocket;
using QxTesting::LoopbackPeer;
using ::testing::ElementsAre;
using ::testing::StartsWith;

constexpr const char* kLoopback = "127.0.0.1";

// Bytes go both ways at the offsets given; a receive gives what arrived.
TEST(uSocketTest, SendsAndReceivesAtTheOffsets)
{
    LoopbackPeer peer({LoopbackPeer::Receive(3), LoopbackPeer::Send({7, 8, 9})});
    uSocket socket;
    ASSERT_EQ(socket.Connect(kLoopback, peer.Port()), uSocket::kSuccess) << socket.GetLastError();
    EXPECT_EQ(socket.GetRemotePort(), peer.Port());
    EXPECT_NE(socket.GetLocalPort(), 0u);
    const char text[] = "xxabc";
    uint32_t sent = 0;
    EXPECT_EQ(socket.Send(text, 3, 2, sent), uSocket::kSuccess);
    EXPECT_EQ(sent, 3u);
    std::vector<uint8_t> buffer(5, 0);
    uint32_t received = 0;
    uint32_t total = 0;
    for (int call = 0; call < 3 && total < 3; ++call) {
        ASSERT_EQ(socket.Receive(buffer.data(), 3 - total, 2 + total, received), uSocket::kSuccess);
        total += received;
    }
    EXPECT_THAT(buffer, ElementsAre(0, 0, 7, 8, 9));
    EXPECT_TRUE(peer.Finish());
    EXPECT_THAT(peer.Received(), ElementsAre('a', 'b', 'c'));
}

// Failures answer their code and leave their text.
TEST(uSocketTest, FailuresGiveTheirCodeAndText)
{
    uSocket refused;
    EXPECT_EQ(refused.Connect(kLoopback, LoopbackPeer::UnusedPort()), uSocket::kSocketError);
    EXPECT_EQ(refused.GetLastError(), "Error on socket connect: Connection refused (ECONNREFUSED)");

    uSocket named;
    EXPECT_EQ(named.Connect("localhost", LoopbackPeer::UnusedPort()), uSocket::kSocketError);
    EXPECT_EQ(named.GetLastError(), "Error on socket connect: Invalid parameter (EIVAL)");

    uint32_t count = 1;
    EXPECT_EQ(named.Receive(nullptr, 4, 0, count), uSocket::kNullBuffer);
    EXPECT_EQ(named.GetLastError(), "Data buffer is NULL");
    EXPECT_EQ(named.Send(nullptr, 4, 0, count), uSocket::kNullBuffer);
    EXPECT_EQ(count, 0u);
}

// A peer that closed the connection: receives answer 5, and so does a send
// once the connection is reset, without a signal ending the test.
TEST(uSocketTest, APeerThatClosedGivesClosed)
{
    LoopbackPeer peer({});
    uSocket socket;
    ASSERT_EQ(socket.Connect(kLoopback, peer.Port()), uSocket::kSuccess);
    ASSERT_TRUE(peer.Finish());
    uint8_t buffer[4];
    uint32_t received = 1;
    EXPECT_EQ(socket.Receive(buffer, sizeof buffer, 0, received), uSocket::kClosed);
    EXPECT_EQ(received, 0u);
    EXPECT_EQ(socket.GetLastError(), "socket closed: read error");
    int result = uSocket::kSuccess;
    uint32_t sent = 0;
    for (int call = 0; call < 10 && result == uSocket::kSuccess; ++call) {
        result = socket.Send(buffer, sizeof buffer, 0, sent);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(result, uSocket::kClosed);
    EXPECT_THAT(socket.GetLastError(), StartsWith("socket write error: "));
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

}  // namespace
