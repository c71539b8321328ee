// The gateway program as its tests run it: started with its arguments on a
// thread of the test (bounded by `timeout`, so a test that fails never
// leaves it waiting), its standard streams and exit status collected, and a
// raw-frame client on QX_KEL::uSocket that writes packets and reads replies
// byte for byte, escaping by the remote protocol's public rule.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "qx_testing/eventually.h"
#include "qx_testing/loopback_peer.h"
#include "qx_testing/run_program.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "uSocket.h"

namespace GatewayTesting {

using namespace std::chrono_literals;

// Little-endian 32-bit words, as the link carries numbers.
inline std::string Words(std::initializer_list<uint32_t> words)
{
    std::string bytes;
    for (uint32_t word : words) {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes += static_cast<char>((word >> shift) & 0xFF);
        }
    }
    return bytes;
}

// "#", "$", "*" and "}" as "}" and the byte XOR 0x20.
inline std::string Escape(const std::string& bytes)
{
    std::string escaped;
    for (char byte : bytes) {
        if (byte == '#' || byte == '$' || byte == '*' || byte == '}') {
            escaped += '}';
            byte = static_cast<char>(byte ^ 0x20);
        }
        escaped += byte;
    }
    return escaped;
}

inline std::string Unescape(const std::string& bytes)
{
    std::string plain;
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        if (bytes[index] == '}' && index + 1 < bytes.size()) {
            plain += static_cast<char>(bytes[++index] ^ 0x20);
        } else {
            plain += bytes[index];
        }
    }
    return plain;
}

// The packet of a payload, with the checksum "00" the proxy sends.
inline std::string Packet(const std::string& payload)
{
    return "$" + Escape(payload) + "#00";
}

class RawFrameClient {
public:
    // Tries for five seconds while the gateway starts listening.
    bool Connect(uint32_t port)
    {
        return QxTesting::Eventually([&] { return socket_.Connect("127.0.0.1", port) == QX_KEL::uSocket::kSuccess; });
    }
    bool Send(const std::string& bytes)
    {
        for (uint32_t sent = 0; sent < bytes.size();) {
            uint32_t count = 0;
            if (socket_.Send(bytes.data(), static_cast<uint32_t>(bytes.size()), sent, count) !=
                QX_KEL::uSocket::kSuccess) {
                return false;
            }
            sent += count;
        }
        return true;
    }
    // The next reply as it came, from its "$" through the "#" and the two
    // characters after it; "" when none came within the wait.
    std::string Reply(std::chrono::milliseconds wait = 5000ms)
    {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            const std::size_t end = pending_.find('#');
            if (end != std::string::npos && pending_.size() >= end + 3) {
                std::string reply = pending_.substr(0, end + 3);
                pending_.erase(0, end + 3);
                return reply;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !ReceiveSome(left)) {
                return "";
            }
        }
    }
    // The payload of the next reply, unescaped.
    std::string ReplyPayload()
    {
        const std::string reply = Reply();
        return reply.size() >= 4 ? Unescape(reply.substr(1, reply.size() - 4)) : "no reply";
    }
    // Sends the packet of the payload and answers the reply's payload.
    std::string Exchange(const std::string& payload) { return Send(Packet(payload)) ? ReplyPayload() : "not sent"; }
    // Whether nothing at all arrived within the wait.
    bool Silent(std::chrono::milliseconds wait)
    {
        return pending_.empty() && !ReceiveSome(wait);
    }
    void Close() { socket_.Close(); }

private:
    bool ReceiveSome(std::chrono::milliseconds wait)
    {
        char chunk[65536];
        uint32_t received = 0;
        socket_.SetReceiveTimeout(static_cast<uint32_t>(std::max<int64_t>(1, wait.count())));
        if (socket_.Receive(chunk, sizeof chunk, 0, received) != QX_KEL::uSocket::kSuccess || received == 0) {
            return false;
        }
        pending_.append(chunk, received);
        return true;
    }

    QX_KEL::uSocket socket_;
    std::string pending_;
};

// One run of the program, started at construction; Finish waits for it.
class GatewayRun {
public:
    static constexpr int kTimedOut = 124;

    explicit GatewayRun(const std::string& arguments)
        : runner_([this, arguments] { run_ = QxTesting::RunProgram("timeout 30 " PYL_ECOM_SERVER_PROGRAM " " + arguments); })
    {
    }
    ~GatewayRun() { Finish(); }
    GatewayRun(const GatewayRun&) = delete;
    GatewayRun& operator=(const GatewayRun&) = delete;

    const QxTesting::ProgramRun& Finish()
    {
        if (runner_.joinable()) {
            runner_.join();
        }
        return run_;
    }

private:
    QxTesting::ProgramRun run_;
    std::thread runner_;
};

// A gateway on a port of the test's own with a scenario for the probe
// stand-in, the stand-ins' logs in a folder of the test, and a client.
class GatewaySession : public ::testing::Test {
protected:
    void SetUp() override
    {
        QxTesting::WriteFile(folder / "scenario", "");
        environment.Set("RIVO_SIM_SCENARIO", folder / "scenario");
        environment.Set("RIVO_SIM_LOG", folder / "rivo.log");
        environment.Set("VANTA_SIM_LOG", folder / "vanta.log");
        port = QxTesting::LoopbackPeer::UnusedPort();
        ASSERT_NE(port, 0u);
    }
    // The client goes first: a gateway still connected would wait on.
    void TearDown() override
    {
        if (gateway) {
            Finish();
        }
    }

    // Starts the gateway for the interface and connects to it.
    void Start(int interfaceId, const std::string& scenario = "", const std::string& moreArguments = "")
    {
        QxTesting::WriteFile(folder / "scenario", scenario);
        gateway = std::make_unique<GatewayRun>(std::to_string(interfaceId) + " " + std::to_string(port) +
                                               moreArguments);
        ASSERT_TRUE(client.Connect(port));
    }

    // The lines the stand-in of the interface logged since the last call.
    std::vector<std::string> NewLogLines(int interfaceId = 1)
    {
        const std::vector<std::string> lines = QxTesting::ReadLines(folder / (interfaceId == 1 ? "rivo.log" : "vanta.log"));
        std::size_t& seen = seenLines[interfaceId == 1 ? 0 : 1];
        std::vector<std::string> fresh(lines.begin() + static_cast<std::ptrdiff_t>(std::min(seen, lines.size())),
                                       lines.end());
        seen = lines.size();
        return fresh;
    }

    const QxTesting::ProgramRun& Finish()
    {
        client.Close();
        return gateway->Finish();
    }

    QxTesting::TemporaryFolder folder;
    QxTesting::ScopedEnvironment environment;
    uint32_t port = 0;
    RawFrameClient client;
    std::unique_ptr<GatewayRun> gateway;
    std::size_t seenLines[2] = {0, 0};
};

// What the program prints in a session that ends as it should.
constexpr const char* kSessionOutput = "Waiting for client\nClient connected\nClient disconnected\n";

}  // namespace GatewayTesting
