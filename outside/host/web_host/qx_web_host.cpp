// qx_web_host [--port-file <file>] [--base <folder>] [--usecase-dir <folder>]
// [--target <file>]: the debugger host's stand-in for the web trace service,
// a host without a Java side. Loading WebScope.so starts the service. The
// host's set-up (web_host_setup.h) names the target configuration of the
// live debug session (by default <program folder>/targets/vell2.xml) and,
// unless it is set, the property databases' folder (<program
// folder>/property_db) in its environment, waits at most 10 s for the
// service to listen and gives it the host's base folder (by default <program
// folder>/host_install/wkb_base/) and use-case folder (by default the base).
// Then it connects the live session through the session library of the base
// folder, holds it while it serves, tells lumen the session's CPUs (each
// EmuTgtLink CPU by its index from 1, as a debugger host's debug tools know
// them) and tells the service that the debug session is there. The program
// writes the port to the file when one is named, prints
// "ws://127.0.0.1:<port>/" and serves until SIGINT or SIGTERM, then exits
// with 0. Without a port or a live session it says why on standard error and
// exits with 1.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/dynamic_library.h"
#include "web_host_setup.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr const char* kUsage =
    "Usage: qx_web_host [--port-file <file>] [--base <folder>] [--usecase-dir <folder>] [--target <file>]\n"
    "                   [--load-program <cpu>=<image>@<pc>]...\n";

int stopPipe[2] = {-1, -1};

void OnStopSignal(int)
{
    const char byte = 's';
    [[maybe_unused]] const ssize_t written = ::write(stopPipe[1], &byte, 1);
}

bool CatchStopSignals()
{
    if (::pipe(stopPipe) != 0) {
        return false;
    }
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

void WaitForStopSignal()
{
    char byte = 0;
    while (::read(stopPipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
}

bool WritePortFile(const std::string& path, uint16_t port)
{
    const std::string partial = path + ".partial";
    {
        std::ofstream file(partial, std::ios::trunc);
        file << port << '\n';
        if (!file.flush()) {
            return false;
        }
    }
    return std::rename(partial.c_str(), path.c_str()) == 0;
}

// The program's folder, ending in "/".
std::string ProgramFolder()
{
    const std::string program = Platform::ModulePathOf(reinterpret_cast<const void*>(&OnStopSignal));
    return program.substr(0, program.rfind('/') + 1);
}

}  // namespace

int main(int argc, char** argv)
{
    WebHostSetup::Options options;
    if (!WebHostSetup::ParseArguments(argc, argv, options)) {
        std::fprintf(stderr, "%s", kUsage);
        return kExitUsage;
    }
    WebHostSetup::FillDefaults(options, ProgramFolder());
    if (!CatchStopSignals()) {
        std::fprintf(stderr, "qx_web_host: cannot catch SIGINT and SIGTERM: %s\n", std::strerror(errno));
        return kExitFailure;
    }
    WebHostSetup::HostSetup host;
    std::string error;
    if (!host.Start(options, error)) {
        std::fprintf(stderr, "qx_web_host: %s\n", error.c_str());
        return kExitFailure;
    }
    if (!options.portFile.empty() && !WritePortFile(options.portFile, host.Port())) {
        std::fprintf(stderr, "qx_web_host: cannot write the port to %s\n", options.portFile.c_str());
        return kExitFailure;
    }
    std::printf("ws://127.0.0.1:%u/\n", static_cast<unsigned>(host.Port()));
    std::fflush(stdout);

    WaitForStopSignal();
    return 0;
}
