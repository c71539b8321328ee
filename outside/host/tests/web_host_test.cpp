// qx_web_host, the host's stand-in for the web trace service, as a child
// process: what it prints and logs when it starts, what a browser-style
// client gets from it, the test settings' delays, and its exit on a stop
// signal while a connection is open.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "qx_testing/eventually.h"
#include "qx_testing/run_program.h"
#include "qx_testing/temporary_folder.h"
#include "web_testing/host_process.h"
#include "web_testing/json_text.h"
#include "web_testing/ws_client.h"

namespace {

using Clock = std::chrono::steady_clock;
using WebTesting::HostProcess;
using WebTesting::WsClient;

constexpr const char* kTestType = "QX_DS_JSONINTERFACE_DATAMARSHALLER_TESTTYPE";
constexpr auto kTestDelay = std::chrono::seconds(5);

// The id of a reply that lists the service's commands ("listCommands" among
// them); "(no command list)" for another reply.
std::string CommandListId(const std::string& reply)
{
    const Json::Value parsed = WebTesting::ParsedJson(reply);
    for (const Json::Value& name : parsed["data"]["commands"]) {
        if (name == "listCommands") {
            return WebTesting::CompactJson(parsed["response"]);
        }
    }
    return "(no command list)";
}

std::string ListCommands(unsigned int id)
{
    return R"({"command":"listCommands","id":)" + std::to_string(id) + "}";
}

std::string Reply(WsClient& client, std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    const auto message = client.Receive(timeout);
    return message ? message->payload : "(no reply)";
}

WsClient::Options BrowserPage(uint16_t pagePort)
{
    WsClient::Options page;
    page.origin = "http://127.0.0.1:" + std::to_string(pagePort);
    return page;
}

TEST(WebHost, PrintsItsAddressWritesItsPortAndLogsItsStart)
{
    QxTesting::TemporaryFolder folder;
    const std::string portFile = folder / "port";
    const std::string logFile = folder / "log.txt";
    HostProcess host({"--port-file", portFile}, {{"QX_LOGSINK_FILE", logFile}});
    const std::string port = std::to_string(host.Port());
    EXPECT_EQ(host.FirstLine(), "ws://127.0.0.1:" + port + "/");
    EXPECT_EQ(QxTesting::ReadFile(portFile), port + "\n");
    const std::string log = QxTesting::ReadFile(logFile);
    EXPECT_NE(log.find("42 3 0 Starting server thread\n42 3 0 Creating server\n"), std::string::npos) << log;
    EXPECT_NE(log.find("42 3 0 Running server on port " + port + "\n"), std::string::npos) << log;
    EXPECT_EQ(host.Stop(SIGTERM), 0);
}

// By default the host connects the live session of build/bin/targets/vell2.xml.
TEST(WebHost, ConnectsTheDefaultTargetAndAnswersListCommandsFromABrowserPage)
{
    HostProcess host;
    WsClient page(host.Port(), BrowserPage(8000));
    ASSERT_TRUE(page.IsOpen());
    page.SendText(ListCommands(7));
    EXPECT_EQ(CommandListId(Reply(page)), "7");
}

TEST(WebHost, DelayThreadHoldsEachWorkerFiveSecondsAndKeepsTheOrder)
{
    HostProcess host({}, {{kTestType, "DelayThread"}});
    const auto start = Clock::now();
    WsClient client(host.Port());
    ASSERT_TRUE(client.IsOpen());
    for (unsigned int id = 1; id <= 3; ++id) {
        client.SendText(ListCommands(id));
    }
    EXPECT_EQ(CommandListId(Reply(client, std::chrono::seconds(10))), "1");
    EXPECT_GE(Clock::now() - start, kTestDelay);
    EXPECT_EQ(CommandListId(Reply(client)), "2");
    EXPECT_EQ(CommandListId(Reply(client)), "3");
}

TEST(WebHost, TheTestSettingIsCaseSensitive)
{
    HostProcess host({}, {{kTestType, "delaythread"}});
    WsClient client(host.Port());
    const auto start = Clock::now();
    client.SendText(ListCommands(1));
    EXPECT_EQ(CommandListId(Reply(client)), "1");
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
}

TEST(WebHost, DelayCallerStallsTheServerFiveSecondsForEachOpening)
{
    HostProcess host({}, {{kTestType, "DelayCaller"}});
    WsClient::Options patient;
    patient.handshakeTimeout = std::chrono::seconds(20);
    const auto start = Clock::now();
    WsClient first(host.Port(), patient);
    ASSERT_TRUE(first.IsOpen());
    const auto secondStart = Clock::now();
    WsClient second(host.Port(), patient);
    ASSERT_TRUE(second.IsOpen());
    EXPECT_GE(Clock::now() - start, kTestDelay);
    EXPECT_GE(Clock::now() - secondStart, std::chrono::seconds(4));
    first.SendText(ListCommands(1));
    EXPECT_EQ(CommandListId(Reply(first, std::chrono::seconds(10))), "1");
}

TEST(WebHost, ExitsWithZeroOnAStopSignalWithAConnectionOpen)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        HostProcess host;
        WsClient client(host.Port());
        ASSERT_TRUE(client.IsOpen());
        client.SendText(ListCommands(1));
        EXPECT_EQ(CommandListId(Reply(client)), "1");
        client.SendText(ListCommands(2));
        EXPECT_EQ(host.Stop(signal), 0);
    }
}

TEST(WebHost, ExitsWithinItsBoundWhileTheServerIsStalledInAnOpening)
{
    // DelayCaller holds the server thread 5 s in the opening that follows
    // the handshake: the exit waits for it a bounded time, then goes on.
    HostProcess host({}, {{kTestType, "DelayCaller"}});
    WsClient client(host.Port());
    ASSERT_TRUE(client.IsOpen());
    const auto start = Clock::now();
    EXPECT_EQ(host.Stop(SIGTERM), 0);
    EXPECT_LT(Clock::now() - start, kTestDelay - std::chrono::seconds(1));
}

TEST(WebHost, TakesTheHostsFoldersAndTargetBeforeItPrintsItsAddress)
{
    QxTesting::TemporaryFolder folder;
    // The base without its final "/", and another SoC's configuration.
    HostProcess host({"--base", QX_HOST_INSTALL_DIR "/wkb_base", "--usecase-dir", folder / "usecases", "--target",
                      QX_BIN_DIR "/targets/vell3.xml"});
    EXPECT_EQ(host.FirstLine(), "ws://127.0.0.1:" + std::to_string(host.Port()) + "/");
    EXPECT_EQ(host.Stop(SIGTERM), 0);
}

TEST(WebHost, EndsWithTheReasonWithoutALiveSession)
{
    QxTesting::TemporaryFolder folder;
    const std::string missingTarget = folder / "missing.xml";
    const std::string emptyBase = folder / "wkb_base";
    const struct {
        std::string arguments;
        std::string errors;
    } cases[] = {
        {"--target '" + missingTarget + "'",
         "qx_web_host: no live session: The connection file " + missingTarget + " could not be opened\n"},
        {"--base '" + emptyBase + "'",
         "qx_web_host: cannot load the session library " + emptyBase + "/probe/analysis/bin/qx_evxt_session.so: " +
             emptyBase + "/probe/analysis/bin/qx_evxt_session.so: cannot open shared object file: No such file or "
                         "directory\n"},
        {"--load-program vell2/Armv8a_0=image",
         "qx_web_host: --load-program vell2/Armv8a_0=image: not <cpu>=<image>@<pc>\n"},
        {"--load-program 'vell2/Armv8a_0=" + missingTarget + "@0x1000'",
         "qx_web_host: cannot read the program image " + missingTarget + "\n"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.arguments);
        const auto run = QxTesting::RunProgram("'" + HostProcess::ProgramPath() + "' " + row.arguments);
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.errors, row.errors);
        EXPECT_EQ(run.output, "");
    }
}

TEST(WebHost, RefusesAnUnknownArgumentOrAMissingValue)
{
    for (const char* arguments : {"--bogus", "--base", "--port-file port --usecase-dir", "--target", "--load-program"}) {
        SCOPED_TRACE(arguments);
        const auto run = QxTesting::RunProgram("'" + HostProcess::ProgramPath() + "' " + arguments);
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_EQ(run.errors,
                  "Usage: qx_web_host [--port-file <file>] [--base <folder>] [--usecase-dir <folder>] "
                  "[--target <file>]\n"
                  "                   [--load-program <cpu>=<image>@<pc>]...\n");
        EXPECT_EQ(run.output, "");
    }
}

}  // namespace
