// qx_web_host [--port-file <file>] [--base <folder>] [--usecase-dir <folder>]:
// the debugger host's stand-in for the web trace service, a host without a
// Java side. Loading WebScope.so starts the service; the program gives it the
// host's base folder (by default <program folder>/host_install/wkb_base/) and
// use-case folder (by default the base), waits at most 10 s for it to listen,
// writes the port to the file when one is named, prints
// "ws://127.0.0.1:<port>/" and serves until SIGINT or SIGTERM, then exits with
// 0. Without a port it says so on standard error and exits with 1.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "platform/dynamic_library.h"
#include "web_java_interface.h"
#include "web_scope_init.h"

namespace {

constexpr int kExitNoPort = 1;
constexpr int kExitUsage = 2;
constexpr auto kPortWait = std::chrono::seconds(10);
constexpr const char* kUsage = "Usage: qx_web_host [--port-file <file>] [--base <folder>] [--usecase-dir <folder>]\n";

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

// The installation tree beside the program, as the build lays it out.
std::string DefaultBaseFolder()
{
    const std::string program = Platform::ModulePathOf(reinterpret_cast<const void*>(&OnStopSignal));
    return program.substr(0, program.rfind('/') + 1) + "host_install/wkb_base/";
}

}  // namespace

int main(int argc, char** argv)
{
    std::string portFile;
    std::string baseFolder;
    std::string usecaseFolder;
    for (int index = 1; index < argc; ++index) {
        std::string* const value = std::strcmp(argv[index], "--port-file") == 0     ? &portFile
                                   : std::strcmp(argv[index], "--base") == 0        ? &baseFolder
                                   : std::strcmp(argv[index], "--usecase-dir") == 0 ? &usecaseFolder
                                                                                    : nullptr;
        if (value == nullptr || index + 1 >= argc) {
            std::fprintf(stderr, "%s", kUsage);
            return kExitUsage;
        }
        *value = argv[++index];
    }
    if (baseFolder.empty()) {
        baseFolder = DefaultBaseFolder();
    }
    if (usecaseFolder.empty()) {
        usecaseFolder = baseFolder;
    }
    if (!CatchStopSignals()) {
        std::fprintf(stderr, "qx_web_host: cannot catch SIGINT and SIGTERM: %s\n", std::strerror(errno));
        return kExitNoPort;
    }

    WebScopeInit* service = nullptr;
    const auto deadline = std::chrono::steady_clock::now() + kPortWait;
    for (;;) {
        try {
            service = WebScopeInit::getInstance();
        } catch (const std::exception&) {
            service = nullptr;
        }
        if ((service != nullptr && service->hasPortNumber()) || std::chrono::steady_clock::now() > deadline) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (service == nullptr || !service->hasPortNumber()) {
        std::fprintf(stderr, "qx_web_host: the web trace service is not listening after 10 s\n");
        return kExitNoPort;
    }

    WebJavaInterface* const bridge = WebJavaInterface::getInstance();
    bridge->setBaseDir(baseFolder);
    bridge->setUsecaseDir(usecaseFolder);

    const uint16_t port = service->getPortNumber();
    if (!portFile.empty() && !WritePortFile(portFile, port)) {
        std::fprintf(stderr, "qx_web_host: cannot write the port to %s\n", portFile.c_str());
        return kExitNoPort;
    }
    std::printf("ws://127.0.0.1:%u/\n", static_cast<unsigned>(port));
    std::fflush(stdout);

    WaitForStopSignal();
    return 0;
}
