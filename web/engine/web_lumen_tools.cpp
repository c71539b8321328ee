// The engine's object: its tables, the host's libraries it loads, the
// session flags, the notification clients and lumen's cleanup.
#include "web_lumen_tools.h"

#include <iterator>

#include "dll_load.h"
#include "object_file_info.h"
#include "platform/dynamic_library.h"
#include "process_singleton.h"
#include "profile_handle.h"
#include "trace_app.h"

namespace {

struct NamedNumber {
    const char* name;
    int number;
};

// The trace columns' value formats, data types and transforms.
constexpr NamedNumber kFormats[] = {
    {"unsigned", 0},
    {"hex",      1},
    {"default",  2},
};
constexpr NamedNumber kDataTypes[] = {
    {"Number", 0},
    {"String", 1},
};
constexpr NamedNumber kTransforms[] = {
    {"functionInfoIndex", 0},
    {"functionName",      1},
    {"fileName",          2},
    {"directoryName",     3},
    {"disassemble",       4},
    {"lineNumber",        5},
    {"rowNumber",         6},
    {"timeMs",            7},
    {"none",              8},
};

template <std::size_t Rows>
std::map<std::string, int> Table(const NamedNumber (&rows)[Rows])
{
    std::map<std::string, int> table;
    for (const NamedNumber& row : rows) {
        table.emplace(row.name, row.number);
    }
    return table;
}

// The libraries of the debug-tools folder by file name, in the order of
// WebLumenTools::Library: the failure text of each (none: the engine goes on
// without it), and whether the library's path follows the text.
struct ToolRow {
    const char* name;
    const char* failureText;
    bool pathInText;
};
constexpr const char* kToolkitFailure = "Unable to load qx_evxt libraries";
constexpr ToolRow kTools[] = {
    {"lumen",                 "Unable to load lumenTools library: ",     true},
    {"EVXProperties",         "Unable to load EVXProperties library: ",  true},
    {"EvxPropertyKit",        "Unable to load EvxPropertyKit library: ", true},
    {"EmuTgtLink",            "Unable to load EmuTgtLink library: ",     true},
    {"qx_evxt_session",       nullptr,                                   false},
    {"qx_evxt_setup_manager", kToolkitFailure,                           false},
    {"qx_evxt_database",      kToolkitFailure,                           false},
};

constexpr const char* kDebugToolsFolder = "probe/analysis/bin/";
constexpr const char* kObjectReader = "DbgCore/bin/qx_objread.so";
constexpr const char* kMissingTargetAccessEntry = "Unable to load function from EmuTgtLink library";

// The entry point of that name, else of "_" + name; null when the library
// has neither.
template <typename Function>
Function Bind(void* library, const char* name)
{
    return reinterpret_cast<Function>(dll_symbol(library, name));
}

}  // namespace

WebLumenTools* WebLumenTools::GetInstance()
{
    using Singleton = QX_KEL::ProcessSingleton<WebLumenTools>;
    return Singleton::Get("WebLumenTools::GetInstance", "web trace engine", Singleton::AfterFailure::kTryAgain,
                          [] { return new WebLumenTools(); });
}

WebLumenTools::WebLumenTools()
    : formats_(Table(kFormats)), dataTypes_(Table(kDataTypes)), transforms_(Table(kTransforms))
{
    static_assert(std::size(kTools) == kLibraryCount, "one row per library");
    LocateBaseFolder();
    LoadLumen();
    try {
        LoadObjectReader();
        LoadTargetLibraries();
        targetAccess_.addAdapterEventConsumer(this);
        listensToAdapters_ = true;
        if (!LoadToolkitLibraries()) {
            return;
        }
    } catch (...) {
        WithdrawRegistrations();
        throw;
    }
    debugToolsFolder_ = baseFolder_ + kDebugToolsFolder;
    hasSessionLibrary_ = true;
    WebJavaInterface::getInstance()->AddClient(this);
    const bool active = CpuCount() > 0;
    sessionActive_.store(active);
    cleanupRegistrationPending_.store(active);
    // Without PipeFactory the engine goes on; its traces then fail.
    CTraceApp::TraceInit(debugToolsFolder_, this);
}

WebLumenTools::~WebLumenTools()
{
    try {
        WithdrawRegistrations();
        WebJavaInterface::getInstance()->RemoveClient(this);
    } catch (...) {
        // The host's libraries answer for themselves; the engine goes all the
        // same.
    }
}

void WebLumenTools::LocateBaseFolder()
{
    if (WebJavaInterface::getInstance()->GetBaseDir(baseFolder_) != 0) {
        throw std::runtime_error("Failed to locate WKB base directory");
    }
    if (baseFolder_.empty() || baseFolder_.back() != '/') {
        baseFolder_ += '/';
    }
}

void* WebLumenTools::LoadTool(Library library)
{
    const ToolRow& tool = kTools[library];
    const std::string path = Platform::LibraryFileName(baseFolder_ + kDebugToolsFolder + tool.name);
    libraries_[library] = dll_load(path.c_str());
    if (libraries_[library] == nullptr && tool.failureText != nullptr) {
        throw WebLumenToolsException(tool.pathInText ? tool.failureText + path : tool.failureText);
    }
    return libraries_[library];
}

void WebLumenTools::LoadLumen()
{
    void* const lumen = LoadTool(kLumen);
    lumen_.getJobManager = Bind<GetlumenToolsJobMgrIF_t>(lumen, "GetlumenToolsJobMgrIF");
    lumen_.getManager = Bind<GetlumenToolsMgrIF_t>(lumen, "GetlumenToolsMgrIF");
    lumen_.getDatabaseManager = Bind<GetlumenToolsDBMgrIF_t>(lumen, "GetlumenToolsDBMgrIF");
    lumen_.getCleanupRegistry = Bind<GetlumenToolsCleanupRegistryIF_t>(lumen, "GetlumenToolsCleanupRegistryIF");
    // Without the export or a registry, lumen never calls the engine back.
    if (lumen_.getCleanupRegistry != nullptr) {
        Qx::Kel::Lumen::CleanupRegistryIF* registry = nullptr;
        lumen_.getCleanupRegistry(&registry);
        cleanupRegistry_ = registry;
        RegisterCleanupCallback();
    }
}

void WebLumenTools::LoadObjectReader()
{
    // Loaded by its path, so that the object-file reader's binding by name
    // finds it; its handle is not kept.
    const std::string path = baseFolder_ + kObjectReader;
    if (dll_load(path.c_str()) == nullptr) {
        throw WebLumenToolsException("Unable to load qx_objread library: " + path);
    }
    ObjectFileInfo::SetReaderLibrary(path);
}

void WebLumenTools::LoadTargetLibraries()
{
    void* const properties = LoadTool(kEvxProperties);
    queryPropertyInterface_ = Bind<QueryInterface_t>(properties, "QueryInterface");
    LoadTool(kEvxPropertyKit);

    targetAccess_ = BindTargetAccess(LoadTool(kEmuTgtLink));
    // The engine needs all but RemoveTargetEventConsumer.
    const TargetAccessEntries& entries = targetAccess_;
    if (entries.getNumCpu == nullptr || entries.getCpuName == nullptr || entries.newTgtAccess == nullptr ||
        entries.freeTgtAccess == nullptr || entries.addTargetEventConsumer == nullptr ||
        entries.clearTargetEventConsumer == nullptr || entries.addAdapterEventConsumer == nullptr ||
        entries.removeAdapterEventConsumer == nullptr || entries.clearAdapterEventConsumer == nullptr) {
        throw WebLumenToolsException(kMissingTargetAccessEntry);
    }
}

WebLumenTools::TargetAccessEntries WebLumenTools::BindTargetAccess(void* library)
{
    TargetAccessEntries entries;
    entries.getNumCpu = Bind<GetNumCpu_t>(library, "GetNumCpu");
    entries.getCpuName = Bind<GetCpuName_t>(library, "GetCpuName");
    entries.newTgtAccess = Bind<NewTgtAccess_t>(library, "NewTgtAccess");
    entries.freeTgtAccess = Bind<FreeTgtAccess_t>(library, "FreeTgtAccess");
    entries.addTargetEventConsumer = Bind<AddTargetEventConsumer_t>(library, "AddTargetEventConsumer");
    entries.removeTargetEventConsumer = Bind<RemoveTargetEventConsumer_t>(library, "RemoveTargetEventConsumer");
    entries.clearTargetEventConsumer = Bind<ClearTargetEventConsumer_t>(library, "ClearTargetEventConsumer");
    entries.addAdapterEventConsumer = Bind<AddAdapterEventConsumer_t>(library, "AddAdapterEventConsumer");
    entries.removeAdapterEventConsumer = Bind<RemoveAdapterEventConsumer_t>(library, "RemoveAdapterEventConsumer");
    entries.clearAdapterEventConsumer = Bind<ClearAdapterEventConsumer_t>(library, "ClearAdapterEventConsumer");
    return entries;
}

bool WebLumenTools::LoadToolkitLibraries()
{
    void* const session = LoadTool(kSessionLibrary);
    if (session == nullptr) {
        return false;
    }
    void* const setup = LoadTool(kSetupManager);
    void* const database = LoadTool(kPlatformDatabase);
    // The platform database's export is EVXT_GetDatabase; "GetDatabase" is
    // the name of older builds.
    toolkit_.getDatabase = Bind<EVXT_GetDatabase_t>(database, "EVXT_GetDatabase");
    if (toolkit_.getDatabase == nullptr) {
        toolkit_.getDatabase = Bind<EVXT_GetDatabase_t>(database, "GetDatabase");
    }
    toolkit_.getSessionManager = Bind<EvxTrace::EVXT_GetSessionManager_t>(session, "EVXT_GetSessionManager");
    toolkit_.getSetupManager = Bind<EvxTrace::EVXT_GetSetupManager_t>(setup, "EVXT_GetSetupManager");
    if (toolkit_.getDatabase == nullptr || toolkit_.getSessionManager == nullptr ||
        toolkit_.getSetupManager == nullptr) {
        throw WebLumenToolsException(kToolkitFailure);
    }
    return true;
}

void WebLumenTools::RegisterCleanupCallback()
{
    if (cleanupRegistry_ != nullptr) {
        cleanupRegistry_->Register(this);
    }
}

void WebLumenTools::WithdrawRegistrations()
{
    if (cleanupRegistry_ != nullptr) {
        cleanupRegistry_->Unregister(this);
    }
    if (listensToAdapters_) {
        targetAccess_.removeAdapterEventConsumer(this);
        listensToAdapters_ = false;
    }
}

int WebLumenTools::CpuCount()
{
    return targetAccess_.getNumCpu != nullptr ? targetAccess_.getNumCpu() : 0;
}

EvxTrace::ISessionManager_t* WebLumenTools::SessionManager()
{
    return toolkit_.getSessionManager != nullptr ? toolkit_.getSessionManager() : nullptr;
}

bool WebLumenTools::AddNotificationClient(WebLumenToolsNotificationIF* client)
{
    const std::lock_guard<std::mutex> hold(clientsLock_);
    return clients_.insert(client).second;
}

bool WebLumenTools::RemoveNotificationClient(WebLumenToolsNotificationIF* client)
{
    const std::lock_guard<std::mutex> hold(clientsLock_);
    return clients_.erase(client) != 0;
}

template <typename Notify>
void WebLumenTools::NotifyClients(const Notify& notify)
{
    const std::lock_guard<std::mutex> hold(clientsLock_);
    for (WebLumenToolsNotificationIF* client : clients_) {
        try {
            notify(*client);
        } catch (...) {
            // A failing client must not keep the others from hearing it, nor
            // end the worker that reports.
        }
    }
}

void WebLumenTools::NotifyTraceTableSize(unsigned handle, unsigned size, bool isFinal, unsigned gaps)
{
    NotifyClients([&](WebLumenToolsNotificationIF& client) { client.OnTraceTableSize(handle, size, isFinal, gaps); });
}

void WebLumenTools::NotifyTargetEvent(const std::string& target, const std::string& eventName,
                                      const std::string& description)
{
    NotifyClients(
        [&](WebLumenToolsNotificationIF& client) { client.OnTargetEvent(target, eventName, description); });
}

void WebLumenTools::OnTraceTableSize(unsigned, unsigned, bool, unsigned) {}

void WebLumenTools::OnTargetEvent(const std::string& target, const std::string& eventName,
                                  const std::string& description)
{
    NotifyTargetEvent(target, eventName, description);
}

void WebLumenTools::OnDebugSessionAvailable(bool available)
{
    if (available && !sessionActive_.load()) {
        cleanupRegistrationPending_.store(true);
    }
    sessionActive_.store(available);
}

void WebLumenTools::OnDebugContextUpdate(const std::vector<std::string>&) {}

void WebLumenTools::OnAdapterAdded(const char*)
{
    if (!sessionActive_.load()) {
        cleanupRegistrationPending_.store(true);
        sessionActive_.store(true);
    }
}

void WebLumenTools::OnAdapterRemoved(const char*)
{
    if (sessionActive_.load() && CpuCount() == 0) {
        sessionActive_.store(false);
    }
}

void WebLumenTools::Cleanup()
{
    try {
        const std::lock_guard<boost::mutex> hold(engineLock_);
        ReleaseOperations();
        ProfileHandle::ReleaseAll();
        ReleaseOperationServers();
        CTraceApp::ReleaseAll();
    } catch (...) {
        // Nothing may reach lumen, which calls on a thread of its own.
    }
}
