// The server's listening step with an injected port source: a taken port is
// logged and the next draw tried, ten taken draws end the server's making
// with the exact text. The service's own source draws in its range only.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <stdexcept>
#include <string>
#include <vector>

#include "command_server.h"
#include "qx_logsink_testing.h"
#include "qx_testing/eventually.h"
#include "web_testing/ws_client.h"

namespace {

// A server whose connections know "listCommands" alone.
void NoCommands(JSONInterface::Translator&) {}

// A port of 127.0.0.1 that a socket of the test listens on.
class TakenPort {
public:
    TakenPort()
    {
        socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(socket_, 1) != 0 ||
            ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("no port to take");
        }
        port_ = ntohs(address.sin_port);
    }
    ~TakenPort() { ::close(socket_); }
    uint16_t Port() const { return port_; }

private:
    int socket_ = -1;
    uint16_t port_ = 0;
};

// The given ports in turn, then the last one again.
CommandServer::PortSource Draws(std::vector<uint16_t> ports)
{
    return [ports, next = size_t{0}]() mutable { return ports[std::min(next++, ports.size() - 1)]; };
}

std::vector<std::string> ListenFailures()
{
    std::vector<std::string> failures;
    for (const auto& record : QxLogSinkTesting::Records()) {
        if (record.category == 41 && record.kind == 0) {
            failures.push_back(record.text);
        }
    }
    return failures;
}

uint16_t FreePort()
{
    const TakenPort probe;
    return probe.Port();
}

TEST(CommandServer, LogsEachTakenPortAndListensOnTheNextDraw)
{
    const TakenPort first;
    const TakenPort second;
    QxLogSinkTesting::RecordingScope recording;
    const uint16_t free = FreePort();
    CommandServer server(Draws({first.Port(), second.Port(), free}), NoCommands);
    EXPECT_EQ(server.Port(), free);
    EXPECT_TRUE(server.is_listening());
    // The library's exception says only that the transport failed; the
    // system's reason is in its error log, which reaches the logger as
    // kind 5, one line each.
    EXPECT_EQ(ListenFailures(),
              (std::vector<std::string>{
                  "Failed to listen on port " + std::to_string(first.Port()) + ": Underlying Transport Error",
                  "Failed to listen on port " + std::to_string(second.Port()) + ": Underlying Transport Error"}));
    int reasons = 0;
    for (const auto& record : QxLogSinkTesting::Records()) {
        if (record.category == 42 && record.kind == 5 && record.text.find("Address already in use") != std::string::npos) {
            ++reasons;
            EXPECT_EQ(record.text.back(), '\n');
        }
    }
    EXPECT_EQ(reasons, 2);
}

TEST(CommandServer, TenTakenDrawsEndTheServersMaking)
{
    const TakenPort taken;
    QxLogSinkTesting::RecordingScope recording;
    try {
        CommandServer server(Draws({taken.Port()}), NoCommands);
        FAIL() << "listened on a taken port";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "Unable to find an open port.  Last error was: Underlying Transport Error");
    }
    EXPECT_EQ(ListenFailures().size(), 10u);
}

// A server whose event loop runs on a thread of the test, stopped and
// destroyed only once every connection's worker has released its
// translator.
class ServedConnections : public ::testing::Test {
protected:
    void Serve(JSONInterface::Translator::CommandRegistration registerCommands)
    {
        server_ = std::make_unique<CommandServer>(PortGenerator(), [this, registerCommands](JSONInterface::Translator& translator) {
            translator.Keep(std::shared_ptr<void>(nullptr, [this](void*) { --translators_; }));
            ++translators_;
            registerCommands(translator);
        });
        loop_ = std::thread([this] { server_->run(); });
    }

    void TearDown() override
    {
        if (server_) {
            EXPECT_TRUE(QxTesting::Eventually([this] { return translators_ == 0; }));
            server_->stop();
            loop_.join();
        }
    }

    uint16_t Port() const { return server_->Port(); }

private:
    std::unique_ptr<CommandServer> server_;
    std::thread loop_;
    std::atomic<int> translators_{0};
};

TEST_F(ServedConnections, AFailingOpenClosesThatConnectionAloneWith1011)
{
    QxLogSinkTesting::RecordingScope recording;
    std::atomic<int> opened{0};
    Serve([&opened](JSONInterface::Translator&) {
        if (opened++ == 0) {
            throw std::runtime_error("front refused");
        }
    });
    {
        WebTesting::WsClient refused(Port());
        const auto closure = refused.WaitClosed();
        ASSERT_TRUE(closure.has_value());
        EXPECT_EQ(closure->code, 1011);
        EXPECT_EQ(closure->reason, "front refused");
    }
    bool logged = false;
    for (const auto& record : QxLogSinkTesting::Records()) {
        logged = logged || (record.category == 42 && record.kind == 0 &&
                            record.text == "Failed to open connection: front refused");
    }
    EXPECT_TRUE(logged);

    WebTesting::WsClient served(Port());
    ASSERT_TRUE(served.IsOpen());
    served.SendText(R"({"command":"listCommands","id":3})");
    const auto reply = served.Receive();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->payload, R"({"data":{"commands":["listCommands"]},"response":3})");
}

TEST(PortGenerator, DrawsOnlyFromTheDynamicRange)
{
    PortGenerator ports;
    uint16_t lowest = 65535;
    uint16_t highest = 0;
    for (int draw = 0; draw < 10000; ++draw) {
        const uint16_t port = ports();
        lowest = std::min(lowest, port);
        highest = std::max(highest, port);
    }
    EXPECT_GE(lowest, 49152);
    EXPECT_LT(lowest, 49152 + 100);
    EXPECT_GT(highest, 65535 - 100);
}

}  // namespace
