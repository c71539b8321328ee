// The host program gdb_agent_host, which loads the agent by name as a
// debugger host does: its command line and the configurations that fail.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "qx_testing/run_program.h"
#include "qx_testing/temporary_folder.h"

namespace {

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

}  // namespace
