// The host program gdb_agent_host, which loads the agent by name as a
// debugger host does: its command line, the configurations that fail, and a
// board served over the simulated drivers until SIGINT.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "agent_client.h"
#include "qx_testing/eventually.h"
#include "qx_testing/loopback_peer.h"
#include "qx_testing/run_program.h"
#include "qx_testing/temporary_folder.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::string Host(const std::string& arguments)
{
    return "QXDBGBUNDLE_ROOT='" + std::string(QX_PROBE_PACKAGE_DIR) + "/' '" + QX_BIN_DIR + "/gdb_agent_host' " +
           arguments;
}

TEST(AgentHost, ConfigurationsThatFailEndWithOne)
{
    QxTesting::TemporaryFolder folder;
    const std::string fernlo = (folder.Path() / "probe.dat").string();
    QxTesting::WriteFile(fernlo, "# Fernlo probe\n");
    const std::string missing = (folder.Path() / "missing.dat").string();

    const QxTesting::ProgramRun absent = QxTesting::RunProgram(Host("--board '" + missing + "' --device VELL1 --port 4100"));
    EXPECT_EQ(absent.exitStatus, 1);
    EXPECT_EQ(absent.output, "Could not open " + missing +
                                 " for reading.  Check path, spelling and permissions\n"
                                 "gdb_agent_host: configuration failed\n");

    const QxTesting::ProgramRun onlyFernlo = QxTesting::RunProgram(Host("--board '" + fernlo + "' --device VELL1 --port 4100"));
    EXPECT_EQ(onlyFernlo.exitStatus, 1);
    EXPECT_EQ(onlyFernlo.output, "gdb_agent_host: configuration failed\n");
}

TEST(AgentHost, ABadCommandLineEndsWithTwo)
{
    for (const char* arguments : {"", "--board b.dat --device VELL1", "--board b.dat --device VELL1 --port 70000",
                                  "--board b.dat --device VELL1 --port 4100 --speed 3"}) {
        SCOPED_TRACE(arguments);
        const QxTesting::ProgramRun run = QxTesting::RunProgram(Host(arguments));
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_THAT(run.output, HasSubstr("usage: gdb_agent_host --board <file>"));
    }
}

TEST(AgentHost, ServesTheBoardsCoresUntilInterrupted)
{
    QxTesting::TemporaryFolder folder;
    const std::string board = folder / "vell2.dat";
    QxTesting::WriteFile(board, R"([context]
scanlib.ecom_drvr = pylhv2u_ecom.dll
[device tapsel]
type = tapsel_c
[device dap]
type = cs_dap
parent = tapsel
[device Armv7m3_0]
type = cortex_mxx
parent = dap
[device Q5x_0]
type = qdsp_qja
parent = tapsel
)");
    const std::string output = folder / "host.out";
    const std::string log = folder / "ktf.log";
    const uint16_t base = QxTesting::LoopbackPeer::UnusedPorts(2);
    ASSERT_NE(base, 0);
    const std::string root = std::string(QX_PROBE_PACKAGE_DIR) + "/";
    const std::string program = std::string(QX_BIN_DIR) + "/gdb_agent_host";
    const std::string port = std::to_string(base);
    const pid_t host = fork();
    ASSERT_GE(host, 0);
    if (host == 0) {
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        setenv("QXDBGBUNDLE_ROOT", root.c_str(), 1);
        setenv("QX_KTF_SIM_LOG", log.c_str(), 1);
        execl(program.c_str(), program.c_str(), "--board", board.c_str(), "--device", "VELL2", "--port",
              port.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto hostSaid = [&](const std::string& text) {
        return QxTesting::ReadFile(output).find(text) != std::string::npos;
    };
    EXPECT_TRUE(QxTesting::Eventually([&] { return hostSaid("Q5x_0 port"); })) << QxTesting::ReadFile(output);
    EXPECT_TRUE(hostSaid("gdb_agent_host: Armv7m3_0 port " + port + "\n"));
    EXPECT_TRUE(hostSaid("gdb_agent_host: Q5x_0 port " + std::to_string(base + 1) + "\n"));
    {
        // A client asks for the halt reason and leaves.
        AgentTesting::RawClient client(base);
        ASSERT_TRUE(client.Send("+$?#3f"));
        EXPECT_EQ(client.ReceivePacket().substr(0, 5), "+$T05") << "Armv7m3_0 answers";
    }
    const auto connections = [&] {
        std::vector<std::string> lines;
        for (const std::string& line : QxTesting::ReadLines(log)) {
            if (line.find(" KTF_CONNECT") != std::string::npos || line.find(" KTF_DISCONNECT") != std::string::npos) {
                lines.push_back(line);
            }
        }
        return lines;
    };
    EXPECT_TRUE(QxTesting::Eventually([&] { return connections().size() >= 6; }));
    EXPECT_THAT(connections(), ElementsAre("tapsel KTF_CONNECT", "dap KTF_CONNECT", "Armv7m3_0 KTF_CONNECT",
                                           "Armv7m3_0 KTF_DISCONNECT", "dap KTF_DISCONNECT", "tapsel KTF_DISCONNECT"));
    kill(host, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(host, &status, 0), host);
    ASSERT_TRUE(WIFEXITED(status)) << QxTesting::ReadFile(output);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(hostSaid("gdb_agent_host: stopped\n")) << QxTesting::ReadFile(output);
}

}  // namespace
