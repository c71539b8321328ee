#include "gdb_io.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gdb_packet_buffer.h"
#include "qx_testing/loopback_peer.h"
#include "uSocket.h"

namespace {

using PYL_GDB_AGENT::GdbPacketBuffer;
using PYL_GDB_AGENT::GdbTcpipIo;
using QxTesting::LoopbackPeer;
namespace Gdb = PYL_GDB_AGENT;

constexpr const char* kLoopback = "127.0.0.1";

// The address that this process's listening socket on the port is bound to,
// "" when there is none.
std::string ListenerAddress(uint16_t port)
{
    for (int handle = 3; handle < 1024; ++handle) {
        int listening = 0;
        socklen_t size = sizeof listening;
        sockaddr_in local{};
        socklen_t length = sizeof local;
        if (getsockopt(handle, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || listening == 0 ||
            getsockname(handle, reinterpret_cast<sockaddr*>(&local), &length) != 0 || local.sin_family != AF_INET ||
            ntohs(local.sin_port) != port) {
            continue;
        }
        char dotted[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &local.sin_addr, dotted, sizeof dotted);
        return dotted;
    }
    return "";
}

// A server on a free port: it listens on loopback only, waits out its
// time-out without a client, takes one, names it and carries bytes both ways.
TEST(GdbTcpipIoTest, ServesOneClientOnLoopback)
{
    const uint16_t port = LoopbackPeer::UnusedPort();
    ASSERT_NE(port, 0);
    GdbTcpipIo io(port);
    ASSERT_EQ(io.Open(), Gdb::kGdbIoOk);
    EXPECT_EQ(io.GetPort(), port);
    EXPECT_EQ(ListenerAddress(port), kLoopback);
    EXPECT_EQ(io.Accept(100), Gdb::kGdbIoTimeout);
    EXPECT_EQ(io.IsConnected(), Gdb::kGdbIoNotConnected);
    EXPECT_EQ(io.GetPeerName(), "");

    QX_KEL::uSocket client;
    ASSERT_EQ(client.Connect(kLoopback, port), QX_KEL::uSocket::kSuccess);
    ASSERT_EQ(io.Accept(1000), Gdb::kGdbIoOk);
    EXPECT_EQ(io.IsConnected(), Gdb::kGdbIoOk);
    EXPECT_EQ(io.Accept(0), Gdb::kGdbIoOk);
    const std::string peerName = io.GetPeerName();
    EXPECT_EQ(peerName, std::string(kLoopback) + ":" + std::to_string(client.GetLocalPort()));
    EXPECT_EQ(io.GetPeerName(), peerName);

    uint32_t count = 0;
    ASSERT_EQ(io.Write("$ab#00", 6, &count), Gdb::kGdbIoOk);
    EXPECT_EQ(count, 6u);
    char received[8] = "";
    ASSERT_EQ(client.Receive(received, 6, 0, count), QX_KEL::uSocket::kSuccess);
    EXPECT_EQ(std::string(received, count), "$ab#00");

    // Nothing sent yet: the wait ends with the time-out.
    EXPECT_EQ(io.WaitReadable(50), Gdb::kGdbIoTimeout);
    ASSERT_EQ(client.Send("+", 1, 0, count), QX_KEL::uSocket::kSuccess);
    ASSERT_EQ(io.WaitReadable(1000), Gdb::kGdbIoOk);
    char byte = 0;
    ASSERT_EQ(io.Read(&byte, 1, &count), Gdb::kGdbIoOk);
    EXPECT_EQ(byte, '+');
    io.Disconnect();
    EXPECT_EQ(io.IsConnected(), Gdb::kGdbIoNotConnected);
    EXPECT_EQ(io.Close(), Gdb::kGdbIoOk);
}

// A client against a peer that sends a packet and closes: the packet comes
// through the packet buffer, then the read finds the peer gone and drops it.
TEST(GdbTcpipIoTest, AClosedPeerIsDropped)
{
    LoopbackPeer peer({LoopbackPeer::Receive(5), LoopbackPeer::Send({'$', 'O', 'K', '#', '0', '0'})});
    ASSERT_NE(peer.Port(), 0);
    GdbTcpipIo io(peer.Port());
    ASSERT_EQ(io.Connect(kLoopback), Gdb::kGdbIoOk);
    EXPECT_EQ(io.Connect(kLoopback), Gdb::kGdbIoOk);
    const std::string peerName = io.GetPeerName();
    EXPECT_EQ(peerName, std::string(kLoopback) + ":" + std::to_string(peer.Port()));
    EXPECT_EQ(io.GetPeerName(), peerName);

    GdbPacketBuffer request(4);
    ASSERT_TRUE(request.PutChar('$'));
    ASSERT_TRUE(request.PutChar('?'));
    ASSERT_TRUE(request.PutChar('#'));
    ASSERT_TRUE(request.PutHexByte(0));
    ASSERT_EQ(request.Send(io), Gdb::kGdbIoOk);
    EXPECT_EQ(request.Length(), 5u);

    GdbPacketBuffer reply(4);
    uint32_t count = 0;
    while (reply.Length() < 6) {
        ASSERT_EQ(reply.Receive(io, 64, &count, 2000), Gdb::kGdbIoOk);
    }
    EXPECT_TRUE(reply.MatchPrefix("$OK#00", 6, true));
    ASSERT_TRUE(peer.Finish());
    EXPECT_EQ(std::string(peer.Received().begin(), peer.Received().end()), "$?#00");

    EXPECT_EQ(reply.Receive(io, 64, &count, 2000), Gdb::kGdbIoPeerClosed);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(io.IsConnected(), Gdb::kGdbIoNotConnected);
    EXPECT_EQ(io.GetPeerName(), "");
}

// Every call that needs what is not there answers its code.
TEST(GdbTcpipIoTest, FailuresGiveTheirCodes)
{
    QX_KEL::uSocket taken;
    ASSERT_EQ(taken.Listen(0, kLoopback), QX_KEL::uSocket::kSuccess);
    GdbTcpipIo onTakenPort(static_cast<int32_t>(taken.GetLocalPort()));
    EXPECT_EQ(onTakenPort.Open(), Gdb::kGdbIoOpenFailed);
    // Not listening: an accept would wait for nothing.
    EXPECT_EQ(onTakenPort.Accept(-1), Gdb::kGdbIoNoListener);

    GdbTcpipIo noServer(LoopbackPeer::UnusedPort());
    EXPECT_EQ(noServer.Connect(kLoopback), Gdb::kGdbIoSocketError);
    EXPECT_EQ(noServer.IsConnected(), Gdb::kGdbIoNotConnected);
    char buffer[4] = "";
    uint32_t count = 7;
    EXPECT_EQ(noServer.Read(buffer, sizeof buffer, &count), Gdb::kGdbIoNotConnected);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(noServer.Write(buffer, sizeof buffer, &count), Gdb::kGdbIoNotConnected);
    EXPECT_EQ(noServer.WaitReadable(0), Gdb::kGdbIoNotConnected);

    GdbPacketBuffer packet(8);
    ASSERT_TRUE(packet.PutChar('$'));
    EXPECT_EQ(packet.Send(noServer), Gdb::kGdbIoNotConnected);
    EXPECT_EQ(packet.Receive(noServer, 8, &count, 0), Gdb::kGdbIoNotConnected);
}

}  // namespace
