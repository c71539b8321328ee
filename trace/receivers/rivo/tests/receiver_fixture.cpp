/*
 * Puts each receiver test into a known state and tells what a test threw or left running. The
 * fixture's constructor points the environment at files in a temporary folder, clears variables
 * that could change the outcome, and resets both simulated CPUs. GatewayLeft looks for child
 * processes first and for listeners on the loopback ports only when there are none.
 */
#include "receiver_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "EmuTgtLinkTesting.h"
#include "corvane3_ids.h"
#include "lumenToolsError.h"
#include "platform/dynamic_library.h"

namespace RivoReceiverTesting {

namespace {

// Must agree with the port in kDatabase; the scan covers 55760 to 55767.
constexpr int kFirstGatewayPort = 55760;
constexpr int kGatewayPorts = 8;

// Makes a real connection and closes it at once. If no socket can be had, connect fails on -1 and
// the port counts as silent.
bool Listens(int port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(socket);
    return connected;
}

}  // namespace

const char* const kDatabase =
    "device Vell2/Armv8a_0\n"
    "lookup 1 = pylhv2\n"
    "lookup 2 = \"55760\"\n"
    "module PinMux_0\n"
    "property program.pinouts progA = pti=0,1,2,3,4;tpiu=0,1,2,3,4\n"
    "device Vell2/Armv8a_1\n"
    "lookup 1 = pylhv2\n"
    "lookup 2 = \"55760\"\n"
    "module PinMux_0\n"
    "property program.pinouts progA = pti=0,1,2,3,4;tpiu=0,1,2,3,4\n";

std::string GatewayLeft()
{
    // Only -1 with ECHILD means no children at all. 0 is a child still running, and a positive
    // result is one that had ended and is reaped here; both count as left.
    if (!(::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD)) {
        return "a child process";
    }
    // With no child left, a listener can only be a gateway of an earlier test
    // program that is still ending: give it two seconds to go.
    for (int round = 0;; ++round) {
        int listening = 0;
        for (int port = kFirstGatewayPort; port < kFirstGatewayPort + kGatewayPorts && listening == 0; ++port) {
            listening = Listens(port) ? port : 0;
        }
        if (listening == 0) {
            return "";
        }
        // Rounds 0 to 40 make 41 sweeps with 40 pauses of 50 ms between them, which are the two
        // seconds.
        if (round == 40) {
            return "a listener on port " + std::to_string(listening);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Other exception types pass through to the caller.
std::string ErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Qx::Kel::Lumen::lumenToolsErrorIF& error) {
        return error.GetErrorText();
    }
    return "";
}

ReceiverTest::ReceiverTest()
{
    environment_.Set("USERPROFILE", folder_.Path().string());
    environment_.Unset(Platform::kUnloadableLibrariesVariable);
    environment_.Unset("QX_TRACE_LOGGING");
    environment_.Unset("COMMON_SCANLIB");
    environment_.Unset("RIVO_SIM_LOG");
    environment_.Unset("DATASOURCE_TEST_CREATE");
    environment_.Unset("DATASOURCE_TEST_DESTROY");
    const std::string scenario = folder_ / "scenario";
    QxTesting::WriteFile(scenario, "");
    environment_.Set("RIVO_SIM_SCENARIO", scenario);
    const std::string database = folder_ / "database.txt";
    QxTesting::WriteFile(database, kDatabase);
    environment_.Set("CHIPIDLOOKUP_DATABASE", database);
    for (const char* cpu : {kCpu, kSecondCpu}) {
        // Non-fatal checks, because the ASSERT macros cannot be used in a constructor.
        EXPECT_TRUE(EmuTgtLinkTesting::SimulateProcessor(cpu, true, true));
        EXPECT_TRUE(EmuTgtLinkTesting::Reset(cpu));
        EXPECT_TRUE(EmuTgtLinkTesting::SetProcessorInfo(cpu, EvxTrace::Corvane3::kArmv8aProcessorId, 0, nullptr));
    }
    transmitter_.SetTraceType(Qx::Kel::Trace::TRACE_TYPE_PTI);
    secondTransmitter_.SetTraceType(Qx::Kel::Trace::TRACE_TYPE_PTI);
}

}  // namespace RivoReceiverTesting
