// The system object with fake adapters: Create and Release, the environment
// it prepares, the servers it makes from a board and their ports, lookups of
// absent names, the server threads' life, and what reaches the host. Each
// scenario that changes the environment or the working directory runs in a
// fresh process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "agent_client.h"
#include "board_database.h"
#include "gdb_adapter.h"
#include "gdb_agent_system.h"
#include "gdb_display.h"
#include "platform/dynamic_library.h"
#include "platform/environment.h"
#include "qx_testing/eventually.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/loopback_peer.h"
#include "qx_testing/temporary_folder.h"
#include "uEnvironment.h"

namespace {

using namespace PYL_GDB_AGENT;
using QxTesting::ChildRequire;

const std::string kPackage = std::string(QX_PROBE_PACKAGE_DIR) + "/";

constexpr const char kBoard[] = R"([context]
scanlib.ecom_drvr = pylhv2u_ecom.dll
[device Router]
type = tapsel_c
[device Dap]
type = cs_dap
parent = Router
[device Core_B]
type = cortex_mxx
parent = Dap
[device Core_A]
type = qdsp_q5xx
parent = Router
)";

class RecordingOutput final : public HostOutput {
public:
    void Output(const char* line) override
    {
        std::lock_guard<std::mutex> hold(lock_);
        lines_.push_back(line);
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return lines_;
    }
    bool Holds(const std::string& line)
    {
        const std::vector<std::string> lines = Lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

private:
    std::mutex lock_;
    std::vector<std::string> lines_;
};

// The core whose target connect fails.
std::string failingCore;

class FakeAdapter final : public GdbAdapter {
public:
    explicit FakeAdapter(std::string name) : name_(std::move(name)) {}
    uint32_t Open() override { return 0; }
    uint32_t Close() override { return 0; }
    uint32_t Connect() override { return name_ == failingCore ? kAdapterFailed : kAdapterOk; }
    uint32_t Disconnect() override { return 0; }
    uint32_t ReadMemory(uint64_t, uint8_t*, uint32_t, uint32_t) override { return 0; }
    uint32_t WriteMemory(uint64_t, const uint8_t*, uint32_t, uint32_t) override { return 0; }
    uint32_t Continue() override { return 0; }
    uint32_t Step() override { return 0; }
    uint32_t Halt() override { return 0; }
    uint32_t Reset() override { return 0; }
    uint32_t GetState(uint32_t* state, uint32_t* signal) override
    {
        *state = kStateHalted;
        *signal = kTrapSignal;
        return 0;
    }
    uint32_t InsertBreakpoint(uint64_t, uint32_t, uint32_t) override { return 0; }
    uint32_t RemoveBreakpoint(uint64_t, uint32_t, uint32_t) override { return 0; }
    uint32_t GetPcRegister() override { return 15; }
    uint32_t GetRegisterBlockSize() override { return 64; }
    uint32_t GetRegisterSize(uint32_t) override { return 4; }
    uint32_t ReadRegisters(uint8_t*, uint8_t*) override { return 0; }
    uint32_t WriteRegisters(const uint8_t*) override { return 0; }
    uint32_t ReadRegister(uint32_t, uint8_t*) override { return 0; }
    uint32_t WriteRegister(uint32_t, const uint8_t*) override { return 0; }
    const char* GetName() override { return name_.c_str(); }
    uint32_t Extension() override { return 0; }
    void EndFlashWrite() override {}
    void Restart() override {}

private:
    std::string name_;
};

void UseFakeAdapters()
{
    SetAdapterFactory([](const std::string& name, BoardDatabase&, const std::string&) -> GdbAdapter* {
        return new FakeAdapter(name);
    });
}

std::string WriteBoard(const QxTesting::TemporaryFolder& folder, const char* name, const std::string& text)
{
    const std::string path = (folder.Path() / name).string();
    QxTesting::WriteFile(path, text);
    return path;
}

std::string WorkingDirectory()
{
    std::string directory;
    QX_KEL::uEnvironment::GetWorkingDirectory(directory);
    return directory;
}

std::string StartOf(const std::string& text, std::size_t length)
{
    return text.substr(0, std::min(length, text.size()));
}

TEST(AgentSystem, CreateGivesTheOneObjectUntilReleased)
{
    std::string error;
    GdbAgentSystemImpl* first = CreateSystem(error);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CreateSystem(error), first);
    EXPECT_EQ(GetSystem(), first);
    first->Release();
    GdbAgentSystemImpl* second = CreateSystem(error);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->GetServerNames().empty());
    EXPECT_EQ(error, "");
    second->Release();
}

TEST(AgentSystem, ServersOfTheSupportedCoresOnConsecutivePorts)
{
    QxTesting::InFreshProcess([] {
        Platform::SetEnvironmentVariable("QXDBGBUNDLE_ROOT", kPackage);
        QxTesting::TemporaryFolder folder;
        const std::string board = WriteBoard(folder, "vell1.dat", kBoard);
        UseFakeAdapters();
        RecordingOutput output;
        GdbAgentSystemImpl* system = GetSystem();
        const uint32_t base = QxTesting::LoopbackPeer::UnusedPorts(2);
        ChildRequire(base != 0, "two free ports");
        ChildRequire(system->Configure(board, "VELL1", base, &output, 0), "configures");
        ChildRequire(system->GetServerNames() == std::vector<std::string>{"Core_A", "Core_B"}, "two servers");
        ChildRequire(system->GetServerPort("Core_A") == base && system->GetServerPort("Core_B") == base + 1,
                     "ports in byte order");
        ChildRequire(system->GetServerPort("Router") == 0 && system->GetServerPort("Dap") == 0,
                     "no server for the router and the access port");

        // Absent names.
        ChildRequire(!system->StartServer("core_a"), "start of an absent name");
        ChildRequire(system->StopServer("Nothing"), "stop of an absent name");
        ChildRequire(!system->IsServerStarted("Nothing") && !system->IsServerRunning("Nothing", 0),
                     "absent names are not started or running");
        ChildRequire(system->GetServerStatus("Nothing").empty(), "status of an absent name");

        // Before a start: not running, but counted as running.
        ChildRequire(system->GetServerStatus("Core_A") == "Not Running", "Not Running");
        ChildRequire(system->IsServerRunning("Core_A", 0), "a thread never started runs");
        ChildRequire(!system->IsServerStarted("Core_A"), "not started");

        ChildRequire(system->StartAllServers() == 2, "both start");
        ChildRequire(!system->StartServer("Core_A"), "no second thread on a running core");
        ChildRequire(QxTesting::Eventually([&] { return output.Holds("Core_A               Waiting for client\n"); }),
                     "the padded waiting line");
        ChildRequire(system->GetServerStatus("Core_A") == "Waiting for client", "Waiting for client");
        ChildRequire(system->CountRunningServers(10) == 2, "two run");

        const auto before = std::chrono::steady_clock::now();
        ChildRequire(system->StopServer("Core_A"), "a listening server stops");
        ChildRequire(std::chrono::steady_clock::now() - before < std::chrono::milliseconds(300), "within 300 ms");
        ChildRequire(!system->IsServerRunning("Core_A", 0), "ended");
        ChildRequire(system->GetServerStatus("Core_A") == "Waiting for client", "the status after the end");
        ChildRequire(system->StartServer("Core_A"), "a new thread after the end");
        // Release stops and joins the threads still running.
        system->Release();
    });
}

TEST(AgentSystem, AClientIsAcceptedTheTargetConnectedAndServedUntilItLeaves)
{
    QxTesting::InFreshProcess([] {
        Platform::SetEnvironmentVariable("QXDBGBUNDLE_ROOT", kPackage);
        QxTesting::TemporaryFolder folder;
        const std::string board = WriteBoard(folder, "vell1.dat", kBoard);
        UseFakeAdapters();
        failingCore = "Core_B";
        RecordingOutput output;
        GdbAgentSystemImpl* system = GetSystem();
        const uint32_t base = QxTesting::LoopbackPeer::UnusedPorts(2);
        ChildRequire(system->Configure(board, "VELL1", base, &output, 0), "configures");
        ChildRequire(system->StartAllServers() == 2, "both start");
        const std::string waiting = "Core_A               Waiting for client\n";
        ChildRequire(QxTesting::Eventually([&] { return output.Holds(waiting); }), "waiting");
        {
            AgentTesting::RawClient client(base);
            ChildRequire(client.Send("+$?#3f") && client.ReceivePacket().substr(0, 17) == "+$T050f:00000000;",
                         "Core_A serves the client until it leaves");
        }
        ChildRequire(QxTesting::Eventually([&] {
                         const std::vector<std::string> lines = output.Lines();
                         return std::count(lines.begin(), lines.end(), waiting) == 2;
                     }),
                     "waiting again");
        for (const char* line : {"Core_A               Client connected...", "Connecting to Target\n",
                                 "Target connected...Starting server\n",
                                 "Core_A               Client disconnected...Stopping server\n",
                                 "Disconnecting from Target\n"}) {
            ChildRequire(output.Holds(line), line);
        }
        // Core_B's target does not connect: its thread ends, the client is
        // left connected.
        ChildRequire(AgentTesting::RawClient(base + 1).Connected(), "a client of Core_B");
        ChildRequire(QxTesting::Eventually([&] { return !system->IsServerRunning("Core_B", 0); }), "Core_B ended");
        ChildRequire(output.Holds("Connection failed...exiting\n"), "the connect failure");
        ChildRequire(system->IsServerRunning("Core_A", 0), "Core_A still serves");
        ChildRequire(system->StopAllServers(), "both stopped");
        system->Release();
    });
}

TEST(AgentSystem, TheRootAndTheSearchPath)
{
    // From the variable, used as it is.
    QxTesting::InFreshProcess([] {
        Platform::SetEnvironmentVariable("QXDBGBUNDLE_ROOT", kPackage);
        Platform::SetEnvironmentVariable("PATH", "/usr/bin");
        QxTesting::TemporaryFolder folder;
        const std::string board = WriteBoard(folder, "fernlo.dat", "fernlo\n");
        GetSystem()->Configure(board, "VELL1", 4000, nullptr, 0);
        const std::string path = QX_KEL::uEnvironment::GetVariable("PATH");
        ChildRequire(path == kPackage + "common/scanlib/:" + kPackage + "common/bin/:" + kPackage +
                                 "probe/drivers/:" + kPackage + "probe/analysis/bin/:/usr/bin",
                     "the package's folders first: " + path);
        ChildRequire(std::filesystem::equivalent(WorkingDirectory(), kPackage + "common/scanlib"),
                     "the scan library's folder is the working directory");
        ChildRequire(PackageRoot() == kPackage, "the root");
        GetSystem()->Release();
    });
    // From the folder of the scan library already loaded.
    QxTesting::InFreshProcess([] {
        Platform::UnsetEnvironmentVariable("QXDBGBUNDLE_ROOT");
        ChildRequire(Platform::OpenLibrary(kPackage + "common/scanlib/pyl_scanfast.so") != nullptr,
                     "the package's scan library loads");
        QxTesting::TemporaryFolder folder;
        const std::string board = WriteBoard(folder, "fernlo.dat", "fernlo\n");
        GetSystem()->Configure(board, "VELL1", 4000, nullptr, 0);
        const std::string root = kPackage + "common/scanlib/../../";
        ChildRequire(PackageRoot() == root, "the root two folders above: " + PackageRoot());
        ChildRequire(StartOf(QX_KEL::uEnvironment::GetVariable("PATH"), root.size() + 16) ==
                         root + "common/scanlib/:",
                     "the search path");
        GetSystem()->Release();
    });
    // Neither: relative folders, the working directory kept.
    QxTesting::InFreshProcess([] {
        Platform::UnsetEnvironmentVariable("QXDBGBUNDLE_ROOT");
        Platform::SetEnvironmentVariable("QX_TEST_UNLOADABLE_LIBRARIES", "pyl_scanfast");
        Platform::SetEnvironmentVariable("PATH", "/bin");
        QxTesting::TemporaryFolder folder;
        const std::string board = WriteBoard(folder, "vell1.dat", kBoard);
        const std::string before = WorkingDirectory();
        RecordingOutput output;
        ChildRequire(!GetSystem()->Configure(board, "VELL1", 4000, &output, 0), "no board without the library");
        ChildRequire(QX_KEL::uEnvironment::GetVariable("PATH") ==
                         std::string("common/scanlib/:common/bin/:probe/drivers/:probe/analysis/bin/:/bin"),
                     "relative folders");
        ChildRequire(WorkingDirectory() == before, "the working directory kept");
        ChildRequire(PackageRoot() == "../..", "the root ../..");
        ChildRequire(output.Holds("Failed to load pyl_scanfast.dll") && output.Holds("pyl_scanfast.dll  not found") &&
                         output.Holds("Failed to create platform"),
                     "the library's failure lines");
        GetSystem()->Release();
    });
}

TEST(AgentSystem, ConfigurationsThatFail)
{
    // A missing board file: its line, PATH and the working directory kept.
    QxTesting::InFreshProcess([] {
        Platform::SetEnvironmentVariable("QXDBGBUNDLE_ROOT", kPackage);
        Platform::SetEnvironmentVariable("PATH", "/bin");
        const std::string before = WorkingDirectory();
        RecordingOutput output;
        ChildRequire(!GetSystem()->Configure("/no/such/board.dat", "VELL1", 4000, &output, 0), "false");
        ChildRequire(output.Lines() == std::vector<std::string>{"Could not open /no/such/board.dat for reading.  "
                                                                "Check path, spelling and permissions"},
                     "the line");
        ChildRequire(QX_KEL::uEnvironment::GetVariable("PATH") == std::string("/bin") && WorkingDirectory() == before,
                     "environment untouched");
        GetSystem()->Release();
    });
    // A Fernlo board: nothing supported.
    QxTesting::InFreshProcess([] {
        Platform::SetEnvironmentVariable("QXDBGBUNDLE_ROOT", kPackage);
        QxTesting::TemporaryFolder folder;
        const std::string board = WriteBoard(folder, "probe.dat", "# A FERNLO probe\n");
        ChildRequire(!GetSystem()->Configure(board, "VELL1", 4000, nullptr, 0), "false");
        ChildRequire(GetSystem()->GetServerNames().empty(), "no servers");
        GetSystem()->Release();
    });
    // The target-database reader loadable neither way: the board is not read.
    QxTesting::InFreshProcess([] {
        Platform::SetEnvironmentVariable("QXDBGBUNDLE_ROOT", kPackage);
        Platform::SetEnvironmentVariable("QX_TEST_UNLOADABLE_LIBRARIES", "qx_targetdb_reader");
        QxTesting::TemporaryFolder folder;
        const std::string board = WriteBoard(folder, "vell1.dat", kBoard);
        UseFakeAdapters();
        RecordingOutput output;
        ChildRequire(!GetSystem()->Configure(board, "VELL1", 4000, &output, 0), "false");
        ChildRequire(output.Lines() == std::vector<std::string>{"Failed to load qx_targetdb_reader.dll"}, "the line");
        ChildRequire(GetSystem()->GetServerNames().empty(), "no servers");
        GetSystem()->Release();
    });
    // The agent's own adapters without tgtaccess: the configuration fails.
    QxTesting::InFreshProcess([] {
        Platform::SetEnvironmentVariable("QXDBGBUNDLE_ROOT", kPackage);
        Platform::SetEnvironmentVariable(Platform::kUnloadableLibrariesVariable, "tgtaccess,TgtAccess");
        QxTesting::TemporaryFolder folder;
        const std::string board = WriteBoard(folder, "vell1.dat", kBoard);
        RecordingOutput output;
        ChildRequire(!GetSystem()->Configure(board, "VELL1", 4000, &output, 0), "false");
        ChildRequire(output.Lines().empty(), "the adapter's text is not shown");
        GetSystem()->Release();
    });
}

TEST(AgentSystem, MessagesBeforeConfigureAreDroppedAndTheLevelIsFixed)
{
    QxTesting::InFreshProcess([] {
        Platform::SetEnvironmentVariable("QXDBGBUNDLE_ROOT", kPackage);
        GdbAgentSystemImpl* system = GetSystem();
        // A message before the configuration considers the level: 0 + 2.
        if (CLIENTOut::OutputLevel() >= 0) {
            CLIENTOut().Stream() << "dropped";
        }
        QxTesting::TemporaryFolder folder;
        const std::string board = WriteBoard(folder, "vell1.dat", kBoard);
        UseFakeAdapters();
        RecordingOutput output;
        const uint32_t base = QxTesting::LoopbackPeer::UnusedPorts(2);
        ChildRequire(system->Configure(board, "VELL1", base, &output, 5), "configures");
        ChildRequire(CLIENTOut::OutputLevel() == 2, "the level fixed at 2");
        ChildRequire(output.Lines().empty(), "nothing before");
        // A second configuration replaces the servers: the old threads end.
        ChildRequire(system->StartAllServers() == 2, "started");
        const uint32_t second = QxTesting::LoopbackPeer::UnusedPorts(2);
        ChildRequire(system->Configure(board, "VELL1", second, &output, 5), "configures again");
        ChildRequire(system->GetServerPort("Core_A") == second, "new ports");
        ChildRequire(!system->IsServerStarted("Core_A"), "new servers, not started");
        system->Release();
    });
}

}  // namespace
