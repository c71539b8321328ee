// The agent's system object: the board read into its database, a server per
// supported core on consecutive ports, the process environment prepared so
// that the package's drivers and libraries are found, and the end of every
// message line on its way to the host.
#include "gdb_agent_system.h"

#include <atomic>
#include <exception>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "board_database.h"
#include "driver/scanfast_binding.h"
#include "gdb_adapter.h"
#include "gdb_pyl_core.h"
#include "platform/dynamic_library.h"
#include "platform/filesystem.h"
#include "proc_ids.h"
#include "system/agent_display.h"
#include "uDll.h"
#include "uEnvironment.h"

namespace PYL_GDB_AGENT {

namespace {

constexpr const char* kRootVariable = "QXDBGBUNDLE_ROOT";
constexpr const char* kBoardLibraryName = "pylboard.dll";
constexpr const char* kTargetDbLibraryName = "qx_targetdb_reader.dll";
// From the scan library's folder, the working directory Configure sets.
constexpr const char* kTargetDbFromScanlib = "../../common/bin/";
// The package's folders, first on the search path in this order.
constexpr const char* kPackageFolders[] = {"common/scanlib/", "common/bin/", "probe/drivers/", "probe/analysis/bin/"};

// What the library keeps for the process; never destroyed, since a host may
// end with the agent loaded.
struct LibraryState {
    std::mutex creationLock;
    std::atomic<GdbAgentSystemImpl*> system{nullptr};
    std::mutex rootLock;
    std::string packageRoot;
    // Kept loaded for the process; nothing of them is bound.
    QX_KEL::uDll boardLibrary;
    QX_KEL::uDll scanLibrary;
    QX_KEL::uDll targetDbLibrary;
};

LibraryState& Library()
{
    static LibraryState& state = *new LibraryState;
    return state;
}

void SendToSystem(const std::string& line)
{
    if (GdbAgentSystemImpl* system = GetSystem()) {
        system->Output(line.c_str());
    }
}

std::string Normalized(std::string path)
{
    QX_KEL::uEnvironment::NormalizePath(path);
    return path;
}

// The folder the loaded library of that name was loaded from, ending in "/";
// "" when it cannot be told. The loader's own name is taken, links not
// resolved, so that a package laid out as links finds its own folders.
std::string ModuleDirectory(const char* name)
{
    const std::string path = Platform::LoadedLibraryPath(name);
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

class GdbAgentSystemPyl final : public GdbAgentSystemImpl {
public:
    GdbAgentSystemPyl() = default;
    ~GdbAgentSystemPyl() { DestroyServers(); }

    std::vector<std::string> GetServerNames() override
    {
        std::vector<std::string> names;
        for (const auto& entry : servers_) {
            names.push_back(entry.first);
        }
        return names;
    }

    bool Configure(const std::string& boardFile, const std::string& deviceName, uint32_t basePort,
                   HostOutput* output, int32_t displayLevel) override
    {
        deviceName_ = deviceName;
        configFile_ = boardFile;
        basePort_ = basePort;
        hostOutput_.store(output);
        displayVerbosity = displayLevel;
        std::ifstream readable(configFile_);
        if (!readable) {
            Show(kErrorLevel,
                 "Could not open " + configFile_ + " for reading.  Check path, spelling and permissions");
            return false;
        }
        SetupEnvironment();
        if (!PreloadLibraries()) {
            return false;
        }
        if (!board_.Load(configFile_)) {
            return false;
        }
        std::string error;
        return ConfigureServers(basePort_, error);
    }

    uint32_t StartAllServers() override
    {
        uint32_t started = 0;
        for (auto& entry : servers_) {
            if (entry.second->HasThread() && entry.second->Start()) {
                ++started;
            }
        }
        return started;
    }

    bool StartServer(const std::string& name) override
    {
        GdbPylCore* core = Find(name);
        return core != nullptr && core->Start();
    }

    bool StopAllServers() override
    {
        bool stopped = true;
        for (auto& entry : servers_) {
            stopped = entry.second->Stop();
        }
        return stopped;
    }

    bool StopServer(const std::string& name) override
    {
        GdbPylCore* core = Find(name);
        return core == nullptr || core->Stop();
    }

    uint32_t GetServerPort(const std::string& name) override
    {
        GdbPylCore* core = Find(name);
        return core != nullptr ? core->port() : 0;
    }

    bool IsServerStarted(const std::string& name) override
    {
        GdbPylCore* core = Find(name);
        return core != nullptr && core->IsStarted();
    }

    std::string GetServerStatus(const std::string& name) override
    {
        GdbPylCore* core = Find(name);
        if (core == nullptr) {
            statusText_ = name + " not found!";
            return std::string();
        }
        statusText_ = core->GetStatusText();
        return statusText_;
    }

    uint32_t CountRunningServers(uint32_t milliseconds) override
    {
        uint32_t running = 0;
        for (auto& entry : servers_) {
            if (entry.second->IsRunning(milliseconds)) {
                ++running;
            }
        }
        return running;
    }

    bool IsServerRunning(const std::string& name, uint32_t milliseconds) override
    {
        GdbPylCore* core = Find(name);
        return core != nullptr && core->IsRunning(milliseconds);
    }

    void Release() override
    {
        LibraryState& library = Library();
        // The servers end first, while their messages still find this
        // object; it is forgotten only then.
        DestroyServers();
        std::lock_guard<std::mutex> hold(library.creationLock);
        library.system.store(nullptr);
        delete this;
    }

    void Output(const char* line) override
    {
        if (HostOutput* output = hostOutput_.load()) {
            output->Output(line);
        }
    }

private:
    GdbPylCore* Find(const std::string& name)
    {
        const auto found = servers_.find(name);
        return found == servers_.end() ? nullptr : found->second.get();
    }

    void SetupEnvironment()
    {
        LibraryState& library = Library();
        std::string root = QX_KEL::uEnvironment::GetVariable(kRootVariable);
        if (root.empty()) {
            if (!library.scanLibrary.IsLoaded()) {
                library.scanLibrary.OpenLibrary(kScanfastLibraryName);
            }
            if (library.scanLibrary.IsLoaded()) {
                const std::string folder = ModuleDirectory(kScanfastLibraryName);
                if (!folder.empty()) {
                    root = folder + "../../";
                }
            }
        }
        std::string path;
        for (const char* folder : kPackageFolders) {
            path += Normalized(root + folder) + ":";
        }
        path += QX_KEL::uEnvironment::GetVariable("PATH");
        QX_KEL::uEnvironment::SetVariable("PATH", path.c_str());
        if (root.empty()) {
            root = "../..";
        } else {
            Platform::ChangeDirectory(Normalized(root + "common/scanlib/"));
        }
        SetPackageRoot(root);
    }

    // False when the target-database reader cannot be loaded: the board is
    // then not read.
    bool PreloadLibraries()
    {
        LibraryState& library = Library();
        if (!library.boardLibrary.IsLoaded() && !library.boardLibrary.OpenLibrary(kBoardLibraryName)) {
            Show(kErrorLevel, "Failed to load pylboard.dll");
            return true;
        }
        if (!library.scanLibrary.IsLoaded() && !library.scanLibrary.OpenLibrary(kScanfastLibraryName)) {
            Show(kErrorLevel, "Failed to load pyl_scanfast.dll");
            return true;
        }
        if (!library.targetDbLibrary.IsLoaded() && !library.targetDbLibrary.OpenLibrary(kTargetDbLibraryName) &&
            !library.targetDbLibrary.OpenLibrary((std::string(kTargetDbFromScanlib) + kTargetDbLibraryName).c_str())) {
            Show(kErrorLevel, "Failed to load qx_targetdb_reader.dll");
            return false;
        }
        return true;
    }

    bool ConfigureServers(uint32_t basePort, std::string& error)
    {
        uint32_t port = basePort;
        // Devices in name order; the walk takes the names first, since a
        // server replaced below must end before its entry goes.
        std::vector<std::string> names;
        for (const auto& device : board_.devices) {
            names.push_back(device.first);
        }
        for (const std::string& name : names) {
            if (!IsSupportedProcessor(board_.GetProcId(name))) {
                continue;
            }
            GdbAdapter* adapter = nullptr;
            try {
                adapter = CurrentAdapterFactory()(name, board_, deviceName_);
            } catch (const std::exception& failure) {
                error = failure.what();
                return false;
            }
            std::unique_ptr<GdbPylCore> core(CreateServerCore(adapter, error));
            if (core == nullptr) {
                delete adapter;
                continue;
            }
            const bool ready = core->Init(port);
            ++port;
            if (!ready) {
                continue;
            }
            // A second configuration replaces the server of the same name:
            // the old one's thread ends before it is destroyed.
            servers_[name] = std::move(core);
        }
        return !servers_.empty();
    }

    // Each core's thread is asked to end and joined before its byte stream
    // and adapter are deleted.
    void DestroyServers() { servers_.clear(); }

    std::string configFile_;
    std::string deviceName_;
    std::string statusText_;
    uint32_t basePort_ = 0xFFFFFFFF;
    BoardDatabase board_;
    std::map<std::string, std::unique_ptr<GdbPylCore>> servers_;
    std::atomic<HostOutput*> hostOutput_{nullptr};
};

}  // namespace

GdbAgentSystemImpl* CreateSystem(std::string& error)
{
    LibraryState& library = Library();
    if (GdbAgentSystemImpl* system = library.system.load()) {
        return system;
    }
    std::lock_guard<std::mutex> hold(library.creationLock);
    if (GdbAgentSystemImpl* system = library.system.load()) {
        return system;
    }
    try {
        GdbAgentSystemImpl* system = new GdbAgentSystemPyl;
        library.system.store(system);
        RouteMessagesToSystem();
        return system;
    } catch (const std::exception& failure) {
        error = failure.what();
    } catch (...) {
        error = "Unknown exception";
    }
    return nullptr;
}

void RouteMessagesToSystem()
{
    lineSink.store(&SendToSystem);
}

GdbAgentSystemImpl* GetSystem()
{
    std::string scratch;
    return CreateSystem(scratch);
}

std::string PackageRoot()
{
    LibraryState& library = Library();
    std::lock_guard<std::mutex> hold(library.rootLock);
    return library.packageRoot;
}

void SetPackageRoot(const std::string& root)
{
    LibraryState& library = Library();
    std::lock_guard<std::mutex> hold(library.rootLock);
    library.packageRoot = root;
}

}  // namespace PYL_GDB_AGENT
