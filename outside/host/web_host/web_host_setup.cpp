#include "web_host_setup.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "EmuTgtLink.h"
#include "platform/dynamic_library.h"
#include "platform/environment.h"
#include "channel_server.h"
#include "session.h"
#include "session_device.h"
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

struct ProgramLoad {
    std::string cpu;
    std::string image;
    std::uint32_t pc = 0;
};

// "<cpu>=<image>@<pc>", the pc decimal or 0x hex; the last "@" ends the
// image so that a path may hold one.
bool ParseProgramLoad(const std::string& option, ProgramLoad& load)
{
    const std::size_t equals = option.find('=');
    const std::size_t at = option.rfind('@');
    if (equals == std::string::npos || equals == 0 || at == std::string::npos || at <= equals + 1 ||
        at + 1 >= option.size()) {
        return false;
    }
    load.cpu = option.substr(0, equals);
    load.image = option.substr(equals + 1, at - equals - 1);
    const std::string pc = option.substr(at + 1);
    char* end = nullptr;
    const unsigned long long value = std::strtoull(pc.c_str(), &end, 0);
    if (end == pc.c_str() || *end != '\0' || value > 0xFFFFFFFFull || pc[0] == '-') {
        return false;
    }
    load.pc = static_cast<std::uint32_t>(value);
    return true;
}

// The image's little-endian words, the last one padded with zeros.
bool ReadImageWords(const std::string& path, std::vector<std::uint32_t>& words)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        return false;
    }
    words.assign((bytes.size() + 3) / 4, 0);
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        words[index / 4] |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[index])) << (8 * (index % 4));
    }
    return true;
}

// Writes the words from the first non-zero one on into page 0 and sets PC and
// R0 through the CPU's adapter of EmuTgtLink in the folder, given back after.
bool WriteProgram(const std::string& folder, const ProgramLoad& load, const std::vector<std::uint32_t>& words,
                  std::string& error)
{
    const Platform::LibraryHandle emu = Platform::OpenLibrary(folder + "EmuTgtLink.so");
    const auto newTgtAccess =
        emu == nullptr ? nullptr : reinterpret_cast<NewTgtAccess_t>(Platform::FindSymbol(emu, "NewTgtAccess"));
    const auto freeTgtAccess =
        emu == nullptr ? nullptr : reinterpret_cast<FreeTgtAccess_t>(Platform::FindSymbol(emu, "FreeTgtAccess"));
    Qx::Kel::Lumen::TargetAdapter* adapter = nullptr;
    if (newTgtAccess == nullptr || freeTgtAccess == nullptr || newTgtAccess(load.cpu.c_str(), &adapter) != 0 ||
        adapter == nullptr) {
        error = "no target access to " + load.cpu;
        return false;
    }
    std::size_t first = 0;
    while (first < words.size() && words[first] == 0) {
        ++first;
    }
    bool written = true;
    if (first < words.size()) {
        written = adapter->WriteMemory(words.data() + first, static_cast<std::uint32_t>(4 * first),
                                       static_cast<std::uint32_t>(4 * (words.size() - first)), 0) == 0;
    }
    std::uint32_t pc = 0;
    std::uint32_t r0 = 0;
    const bool registers = written && adapter->GetRegisterId("PC", &pc) == 0 && adapter->GetRegisterId("R0", &r0) == 0 &&
                           adapter->WriteRegister(pc, load.pc) == 0 && adapter->WriteRegister(r0, 0) == 0;
    freeTgtAccess(adapter);
    if (!written) {
        error = "cannot write the program into the memory of " + load.cpu;
    } else if (!registers) {
        error = "cannot set PC and R0 of " + load.cpu;
    }
    return written && registers;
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
        if (std::strcmp(argv[index], "--load-program") == 0 && index + 1 < argc) {
            options.loadPrograms.emplace_back(argv[++index]);
            continue;
        }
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

bool LiveSession::LoadProgram(const std::string& baseFolder, const std::string& option, std::string& error)
{
    ProgramLoad load;
    if (!ParseProgramLoad(option, load)) {
        error = "--load-program " + option + ": not <cpu>=<image>@<pc>";
        return false;
    }
    std::vector<std::uint32_t> words;
    if (!ReadImageWords(load.image, words)) {
        error = "cannot read the program image " + load.image;
        return false;
    }
    std::string reason;
    auto* const device = dynamic_cast<EvxTrace::IDeviceSession_t*>(session_->GetDeviceForCpu(load.cpu, reason));
    if (device == nullptr) {
        error = "no device for " + load.cpu + ": " + reason;
        return false;
    }
    if (!WriteProgram(AnalysisFolder(baseFolder), load, words, error)) {
        return false;
    }
    device->SetProgramFile(load.cpu, load.image);
    Qx::Kel::Trace::CChannelServer* const server = device->GetChannelServer();
    if (server == nullptr) {
        error = "no channel server for " + load.cpu;
        return false;
    }
    server->RegisterCPUForTrace(load.cpu.c_str());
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
    for (const std::string& option : options.loadPrograms) {
        if (!session_.LoadProgram(options.baseFolder, option, error)) {
            return false;
        }
    }
    TellLumenTheCpus(options.baseFolder);
    bridge->setDebugSessionAvailable(true);
    port_ = service->getPortNumber();
    return true;
}

}  // namespace WebHostSetup
