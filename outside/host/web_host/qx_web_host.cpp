// qx_web_host [--port-file <file>] [--base <folder>] [--usecase-dir <folder>]
// [--target <file>]: the debugger host's stand-in for the web trace service,
// a host without a Java side. Loading WebScope.so starts the service. The
// program names the target configuration of the live debug session (by
// default <program folder>/targets/vell2.xml) and, unless it is set, the
// property databases' folder (<program folder>/property_db) in its
// environment; it waits at most 10 s for the service to listen and gives it
// the host's base folder (by default <program folder>/host_install/wkb_base/)
// and use-case folder (by default the base). Then it connects the live
// session through the session library of the base folder, holds it while it
// serves, tells lumen the session's CPUs (each EmuTgtLink CPU by its index
// from 1, as a debugger host's debug tools know them) and tells the service
// that the debug session is there; writes the
// port to the file when one is named, prints "ws://127.0.0.1:<port>/" and
// serves until SIGINT or SIGTERM, then exits with 0. Without a port or a live
// session it says why on standard error and exits with 1.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "EmuTgtLink.h"
#include "platform/dynamic_library.h"
#include "platform/environment.h"
#include "session_manager.h"
#include "web_java_interface.h"
#include "web_scope_init.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
// GetCpuName's buffer.
constexpr int kCpuNameSize = 256;
constexpr auto kPortWait = std::chrono::seconds(10);
constexpr const char* kUsage =
    "Usage: qx_web_host [--port-file <file>] [--base <folder>] [--usecase-dir <folder>] [--target <file>]\n";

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

// The live session, held from its connection until the program ends.
class LiveSession {
public:
    // Connects through the session library of the base folder; false with
    // the reason on standard error.
    bool Connect(const std::string& baseFolder)
    {
        const std::string library = baseFolder + (baseFolder.empty() || baseFolder.back() != '/' ? "/" : "") +
                                    "probe/analysis/bin/qx_evxt_session.so";
        const Platform::LibraryHandle loaded = Platform::OpenLibrary(library);
        const auto getManager = loaded == nullptr ? nullptr
                                                  : reinterpret_cast<EvxTrace::EVXT_GetSessionManager_t>(
                                                        Platform::FindSymbol(loaded, "EVXT_GetSessionManager"));
        if (getManager == nullptr) {
            std::fprintf(stderr, "qx_web_host: cannot load the session library %s: %s\n", library.c_str(),
                         Platform::LastLibraryErrorText().c_str());
            return false;
        }
        manager_ = getManager();
        std::string error;
        session_ = manager_->ConnectToSession(error);
        if (session_ == nullptr) {
            std::fprintf(stderr, "qx_web_host: no live session: %s\n", error.c_str());
            return false;
        }
        return true;
    }

    ~LiveSession()
    {
        if (session_ != nullptr) {
            manager_->DisconnectSession(session_);
        }
    }

private:
    EvxTrace::ISessionManager_t* manager_ = nullptr;
    EvxTrace::ISession_t* session_ = nullptr;
};

// Gives lumen of the base folder the CPUs of EmuTgtLink there, CPU i with
// the id i + 1. Nothing when either library or an entry is missing: the
// session then has no CPU lumen can report on.
void TellLumenTheCpus(const std::string& baseFolder)
{
    const std::string folder =
        baseFolder + (baseFolder.empty() || baseFolder.back() != '/' ? "/" : "") + "probe/analysis/bin/";
    const Platform::LibraryHandle lumen = Platform::OpenLibrary(folder + "lumen.so");
    const Platform::LibraryHandle emu = Platform::OpenLibrary(folder + "EmuTgtLink.so");
    if (lumen == nullptr || emu == nullptr) {
        return;
    }
    using AddCpu_t = void (*)(const char*, std::uint32_t);
    const auto addCpu = reinterpret_cast<AddCpu_t>(Platform::FindSymbol(lumen, "LumenTest_AddCpu"));
    const auto getNumCpu = reinterpret_cast<GetNumCpu_t>(Platform::FindSymbol(emu, "GetNumCpu"));
    const auto getCpuName = reinterpret_cast<GetCpuName_t>(Platform::FindSymbol(emu, "GetCpuName"));
    if (addCpu == nullptr || getNumCpu == nullptr || getCpuName == nullptr) {
        return;
    }
    const int count = getNumCpu();
    for (int index = 0; index < count; ++index) {
        char name[kCpuNameSize] = {};
        if (getCpuName(index, name, kCpuNameSize) == 0 && name[0] != '\0') {
            addCpu(name, static_cast<std::uint32_t>(index + 1));
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::string portFile;
    std::string baseFolder;
    std::string usecaseFolder;
    std::string targetFile;
    for (int index = 1; index < argc; ++index) {
        std::string* const value = std::strcmp(argv[index], "--port-file") == 0     ? &portFile
                                   : std::strcmp(argv[index], "--base") == 0        ? &baseFolder
                                   : std::strcmp(argv[index], "--usecase-dir") == 0 ? &usecaseFolder
                                   : std::strcmp(argv[index], "--target") == 0      ? &targetFile
                                                                                    : nullptr;
        if (value == nullptr || index + 1 >= argc) {
            std::fprintf(stderr, "%s", kUsage);
            return kExitUsage;
        }
        *value = argv[++index];
    }
    const std::string programFolder = ProgramFolder();
    if (baseFolder.empty()) {
        baseFolder = programFolder + "host_install/wkb_base/";
    }
    if (usecaseFolder.empty()) {
        usecaseFolder = baseFolder;
    }
    if (targetFile.empty()) {
        targetFile = programFolder + "targets/vell2.xml";
    }
    Platform::SetEnvironmentVariable("WKB_CONNECTION_FILE", targetFile);
    if (Platform::GetEnvironmentVariable("LUMEN_XMLDB").value_or("").empty()) {
        Platform::SetEnvironmentVariable("LUMEN_XMLDB", programFolder + "property_db");
    }
    if (!CatchStopSignals()) {
        std::fprintf(stderr, "qx_web_host: cannot catch SIGINT and SIGTERM: %s\n", std::strerror(errno));
        return kExitFailure;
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
        return kExitFailure;
    }

    WebJavaInterface* const bridge = WebJavaInterface::getInstance();
    bridge->setBaseDir(baseFolder);
    bridge->setUsecaseDir(usecaseFolder);
    LiveSession session;
    if (!session.Connect(baseFolder)) {
        return kExitFailure;
    }
    TellLumenTheCpus(baseFolder);
    bridge->setDebugSessionAvailable(true);

    const uint16_t port = service->getPortNumber();
    if (!portFile.empty() && !WritePortFile(portFile, port)) {
        std::fprintf(stderr, "qx_web_host: cannot write the port to %s\n", portFile.c_str());
        return kExitFailure;
    }
    std::printf("ws://127.0.0.1:%u/\n", static_cast<unsigned>(port));
    std::fflush(stdout);

    WaitForStopSignal();
    return 0;
}
