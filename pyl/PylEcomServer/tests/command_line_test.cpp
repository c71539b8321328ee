// The program's command line: its checks, console lines and exit codes, the
// listening port and a data client that cannot be made.
#include "gateway_session.h"

namespace {

using GatewayTesting::GatewayRun;
using GatewayTesting::RawFrameClient;

std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

// Each case runs the program once; the cases with a client connect to the
// port and, where the session runs, detach.
TEST(GatewayCommandLine, ArgumentsConsoleAndExitCodes)
{
    constexpr const char* kUsage = "Usage: pyl_ecom_server <interface_id> <port> [--no-watchdog]\n";
    constexpr const char* kConnected = "Waiting for client\nClient connected\n";
    QxTesting::TemporaryFolder folder;
    QxTesting::WriteFile(folder / "refusing", "fail createDataClient\n");
    // A port another socket listens on.
    QX_KEL::uSocket busy;
    ASSERT_EQ(busy.Listen(0, "127.0.0.1"), QX_KEL::uSocket::kSuccess);
    const std::string busyPort = std::to_string(busy.GetLocalPort());

    enum Client { kNone, kDetaches, kConnects };
    struct Case {
        std::string arguments;  // "<port>" is a free port's number
        std::vector<std::pair<std::string, std::string>> environment;
        Client client;
        std::string output;
        std::string errors;
        int exitStatus;
    };
    const Case cases[] = {
        {"", {}, kNone, kUsage, "", 255},
        {"1", {}, kNone, kUsage, "", 255},
        {"3 5000", {}, kNone, "", "ERROR: invalid interface id\n", 255},
        {"0 5000", {}, kNone, "", "ERROR: invalid interface id\n", 255},
        {"-1 5000", {}, kNone, "", "ERROR: invalid interface id\n", 255},
        {"1 abc", {}, kNone, "", "ERROR: invalid port\n", 255},
        {"1 " + busyPort, {}, kNone, "", "ERROR: failed to open TCPIP io\n", 253},
        {"1 <hex port>", {}, kDetaches, GatewayTesting::kSessionOutput, "", 0},
        {"0x1 <port> --no-watchdog", {}, kDetaches, GatewayTesting::kSessionOutput, "", 0},
        {"1 <port>", {{"QX_TEST_UNLOADABLE_LIBRARIES", "rivo_dataclient"}}, kConnects, kConnected,
         "Error during initilization\n", 2},
        {"2 <port>", {{"QX_TEST_UNLOADABLE_LIBRARIES", "vanta_dataclient"}}, kConnects, kConnected,
         "Error during initilization\n", 2},
        {"1 <port>", {{"RIVO_SIM_SCENARIO", folder / "refusing"}}, kConnects, kConnected,
         "Error during initilization\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        QxTesting::ScopedEnvironment environment;
        for (const auto& [name, value] : c.environment) {
            environment.Set(name, value);
        }
        const uint32_t port = QxTesting::LoopbackPeer::UnusedPort();
        std::string arguments = c.arguments;
        for (const auto& [placeholder, value] : {std::pair<std::string, std::string>{"<hex port>", Hex(port)},
                                                 {"<port>", std::to_string(port)}}) {
            const std::size_t at = arguments.find(placeholder);
            if (at != std::string::npos) {
                arguments.replace(at, placeholder.size(), value);
            }
        }
        GatewayRun gateway(arguments);
        {
            RawFrameClient client;
            if (c.client != kNone) {
                ASSERT_TRUE(client.Connect(port));
            }
            if (c.client == kDetaches) {
                EXPECT_EQ(client.Exchange("D"), "OK");
            }
        }
        const QxTesting::ProgramRun& run = gateway.Finish();
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_EQ(run.exitStatus, c.exitStatus);
    }
}

}  // namespace
