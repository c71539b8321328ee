#include "web_host_setup.h"

#include <chrono>
#include <cstring>
#include <exception>
#include <thread>

#include "EmuTgtLink.h"
#include "platform/dynamic_library.h"
#include "platform/environment.h"
#include "web_java_interface.h"
#include "web_scope_init.h"

namespace WebHostSetup {

namespace {

// GetCpuName's buffer.
constexpr int kCpuNameSize = 256;
constexpr auto kPortWait = std::chrono::seconds(10);

std::string AnalysisFolder(const std::string& baseFolder)
{
    return baseFolder + (baseFolder.empty() || baseFolder.back() != '/' ? "/" : "") + "probe/analysis/bin/";
}

// Gives lumen of the base folder the CPUs of EmuTgtLink there, CPU i with
// the id i + 1, as a debugger host's debug tools know them. Nothing when
// either library or an entry is missing: the session then has no CPU lumen
// can report on.
void TellLumenTheCpus(const std::string& baseFolder)
{
    const std::string folder = AnalysisFolder(baseFolder);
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

// The service once it listens, waiting at most kPortWait; null when it does
// not.
WebScopeInit* ListeningService()
{
    const auto deadline = std::chrono::steady_clock::now() + kPortWait;
    for (;;) {
        WebScopeInit* service = nullptr;
        try {
            service = WebScopeInit::getInstance();
        } catch (const std::exception&) {
            service = nullptr;
        }
        if (service != nullptr && service->hasPortNumber()) {
            return service;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

bool ParseArguments(int argc, char** argv, Options& options)
{
    for (int index = 1; index < argc; ++index) {
        std::string* const value = std::strcmp(argv[index], "--port-file") == 0     ? &options.portFile
                                   : std::strcmp(argv[index], "--base") == 0        ? &options.baseFolder
                                   : std::strcmp(argv[index], "--usecase-dir") == 0 ? &options.usecaseFolder
                                   : std::strcmp(argv[index], "--target") == 0      ? &options.targetFile
                                                                                    : nullptr;
        if (value == nullptr || index + 1 >= argc) {
            return false;
        }
        *value = argv[++index];
    }
    return true;
}

void FillDefaults(Options& options, const std::string& programFolder)
{
    if (options.baseFolder.empty()) {
        options.baseFolder = programFolder + "host_install/wkb_base/";
    }
    if (options.usecaseFolder.empty()) {
        options.usecaseFolder = options.baseFolder;
    }
    if (options.targetFile.empty()) {
        options.targetFile = programFolder + "targets/vell2.xml";
    }
    if (options.propertyDatabases.empty()) {
        options.propertyDatabases = programFolder + "property_db";
    }
}

LiveSession::~LiveSession()
{
    if (session_ != nullptr) {
        manager_->DisconnectSession(session_);
    }
}

bool LiveSession::Connect(const std::string& baseFolder, std::string& error)
{
    const std::string library = AnalysisFolder(baseFolder) + "qx_evxt_session.so";
    const Platform::LibraryHandle loaded = Platform::OpenLibrary(library);
    const auto getManager = loaded == nullptr ? nullptr
                                              : reinterpret_cast<EvxTrace::EVXT_GetSessionManager_t>(
                                                    Platform::FindSymbol(loaded, "EVXT_GetSessionManager"));
    if (getManager == nullptr) {
        error = "cannot load the session library " + library + ": " + Platform::LastLibraryErrorText();
        return false;
    }
    manager_ = getManager();
    std::string reason;
    session_ = manager_->ConnectToSession(reason);
    if (session_ == nullptr) {
        error = "no live session: " + reason;
        return false;
    }
    return true;
}

bool HostSetup::Start(const Options& options, std::string& error)
{
    Platform::SetEnvironmentVariable("WKB_CONNECTION_FILE", options.targetFile);
    if (Platform::GetEnvironmentVariable("LUMEN_XMLDB").value_or("").empty()) {
        Platform::SetEnvironmentVariable("LUMEN_XMLDB", options.propertyDatabases);
    }
    WebScopeInit* const service = ListeningService();
    if (service == nullptr) {
        error = "the web trace service is not listening after 10 s";
        return false;
    }
    WebJavaInterface* const bridge = WebJavaInterface::getInstance();
    bridge->setBaseDir(options.baseFolder);
    bridge->setUsecaseDir(options.usecaseFolder);
    if (!session_.Connect(options.baseFolder, error)) {
        return false;
    }
    TellLumenTheCpus(options.baseFolder);
    bridge->setDebugSessionAvailable(true);
    port_ = service->getPortNumber();
    return true;
}

}  // namespace WebHostSetup
