// The web trace engine: one object per process behind every command of the
// web trace service's front class. It finds the host's installation folder
// through the JNI bridge, loads the host's libraries from it by path (the
// debug-tools library lumen, the object-file reader, the event-triggering
// property libraries, the target-access library EmuTgtLink and the toolkit's
// session, setup-manager and platform-database libraries; none is ever
// freed), lists the devices of the live debug session or of a saved trace
// data file, answers the use-case menu, and keeps what the engine's
// operations share: the last error text, the engine lock, the notification
// clients, the component types of the last device listed and the tables of
// trace-column formats, data types and transforms.
//
// Threads: the front class holds the engine lock around every call into the
// engine; the engine's own operations take it only in Cleanup, which lumen
// calls on a thread of its own. The clients lock comes after the engine
// lock. The session flags are written by the host's Java side, by
// EmuTgtLink's event thread and by commands, and are atomics.
//
// Failing operations answer a negative code and leave the reason in the last
// error text; a success leaves the text as it was.
#pragma once

#include <boost/thread/mutex.hpp>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "EmuTgtLink.h"
#include "EmuTgtLinkEvents.h"
#include "evx_properties.h"
#include "lumen_tools.h"
#include "platform_database.h"
#include "session_manager.h"
#include "setup_manager.h"
#include "web_java_interface.h"
#include "web_lumen_tools_notification.h"

namespace EvxTrace {
class IDevice_t;
}  // namespace EvxTrace

namespace Json {
class Value;
}  // namespace Json

// A failure of the engine's construction: a library or an entry point of the
// host's installation is missing.
class WebLumenToolsException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class WebLumenTools : public Qx::Kel::Lumen::CleanupCallbackIF,
                      public WebJavaNotificationIF,
                      public WebLumenToolsNotificationIF,
                      public Qx::Kel::Lumen::EmuTgtLinkEventListener {
public:
    // The process's engine, made on the first call; null when it could not
    // be made (the next call tries again). Never destroyed.
    static WebLumenTools* GetInstance();

    ~WebLumenTools() override;
    WebLumenTools(const WebLumenTools&) = delete;
    WebLumenTools& operator=(const WebLumenTools&) = delete;

    // Notification clients, each held at most once, called in the set's
    // order under the clients lock. Add answers whether the client is new,
    // Remove whether it was there.
    bool AddNotificationClient(WebLumenToolsNotificationIF* client);
    bool RemoveNotificationClient(WebLumenToolsNotificationIF* client);
    void NotifyTraceTableSize(unsigned handle, unsigned size, bool isFinal, unsigned gaps);
    void NotifyTargetEvent(const std::string& target, const std::string& eventName, const std::string& description);

    // The devices of the live session (live) or of the saved trace data file:
    // devices becomes an array of {"name", "id", "device_info"}. 0; -1
    // without a CPU in the live session or without the session library; -2
    // without a session manager or session; -3 for a device the session
    // cannot give (the entries before it stay).
    int GetDevices(bool live, const std::string& traceDataFile, Json::Value& devices);

    // The use-case menu's entries {"url", "title"} for the query fields of
    // info ("topLevel", "deviceId", "coreType", "coreName", "useCases"),
    // appended to urls. 0; -1 without "topLevel" or the host's use-case
    // folder; -2 when the menu database cannot be opened; -3 for a statement
    // the database refuses; -4 when a value cannot be bound or the query
    // fails part way (the entries before stay).
    int GetUseCaseUrls(const Json::Value& info, Json::Value& urls);

    // lumen's cleanup: gives back what the engine holds for the debug session,
    // under the engine lock.
    void Cleanup() override;

    // The host's debug session is there or gone.
    void OnDebugSessionAvailable(bool available) override;
    void OnDebugContextUpdate(const std::vector<std::string>& context) override;

    // From the trace application layer: the size is for the engine's own
    // workers to report and is ignored here; a target event goes to every
    // client.
    void OnTraceTableSize(unsigned handle, unsigned size, bool isFinal, unsigned gaps) override;
    void OnTargetEvent(const std::string& target, const std::string& eventName,
                       const std::string& description) override;

    // A processor's adapter came or went.
    void OnAdapterAdded(const char* cpu) override;
    void OnAdapterRemoved(const char* cpu) override;

    // Not recursive; the front class holds it around every call into the
    // engine.
    boost::mutex& EngineLock() { return engineLock_; }
    // The last error text, read and written under the engine lock.
    std::string LastError() const { return lastError_; }
    void SetLastError(const std::string& text) { lastError_ = text; }

    // The host's installation folder, ending in "/".
    const std::string& BaseFolder() const { return baseFolder_; }
    // BaseFolder() + "probe/analysis/bin/"; empty without the session library.
    const std::string& DebugToolsFolder() const { return debugToolsFolder_; }
    // Whether qx_evxt_session was found: without it every session-based
    // operation fails.
    bool HasSessionLibrary() const { return hasSessionLibrary_; }
    // The session library's manager; null without the library.
    EvxTrace::ISessionManager_t* SessionManager();

    // A debug session with at least one CPU is believed to exist.
    bool SessionActive() const { return sessionActive_.load(); }
    // The cleanup callback is to be registered with lumen again at the next
    // listing that lists a device (lumen forgets it with the session it
    // belonged to).
    bool CleanupRegistrationPending() const { return cleanupRegistrationPending_.load(); }

    // Component name to component type name, of the last device listed; its
    // own name is of type "device".
    const std::map<std::string, std::string>& ComponentTypes() const { return componentTypes_; }

    // The trace columns' value formats ("unsigned", "hex", "default"), data
    // types ("Number", "String") and transforms ("functionInfoIndex" to
    // "none"), by name.
    const std::map<std::string, int>& Formats() const { return formats_; }
    const std::map<std::string, int>& DataTypes() const { return dataTypes_; }
    const std::map<std::string, int>& Transforms() const { return transforms_; }

private:
    // The host's libraries whose handles the engine keeps, in the order they
    // are loaded.
    enum Library : int {
        kLumen,
        kEvxProperties,
        kEvxPropertyKit,
        kEmuTgtLink,
        kSessionLibrary,
        kSetupManager,
        kPlatformDatabase,
        kLibraryCount,
    };

    struct LumenEntries {
        GetlumenToolsJobMgrIF_t getJobManager = nullptr;
        GetlumenToolsMgrIF_t getManager = nullptr;
        GetlumenToolsDBMgrIF_t getDatabaseManager = nullptr;
        GetlumenToolsCleanupRegistryIF_t getCleanupRegistry = nullptr;
    };

    struct TargetAccessEntries {
        GetNumCpu_t getNumCpu = nullptr;
        GetCpuName_t getCpuName = nullptr;
        NewTgtAccess_t newTgtAccess = nullptr;
        FreeTgtAccess_t freeTgtAccess = nullptr;
        AddTargetEventConsumer_t addTargetEventConsumer = nullptr;
        ClearTargetEventConsumer_t clearTargetEventConsumer = nullptr;
        AddAdapterEventConsumer_t addAdapterEventConsumer = nullptr;
        RemoveAdapterEventConsumer_t removeAdapterEventConsumer = nullptr;
        ClearAdapterEventConsumer_t clearAdapterEventConsumer = nullptr;
    };

    struct ToolkitEntries {
        EvxTrace::EVXT_GetSessionManager_t getSessionManager = nullptr;
        EvxTrace::EVXT_GetSetupManager_t getSetupManager = nullptr;
        EVXT_GetDatabase_t getDatabase = nullptr;
    };

    // Construction, in its steps; throws std::runtime_error without a base
    // folder and WebLumenToolsException for a missing library or entry point.
    WebLumenTools();
    void LocateBaseFolder();
    void LoadLumen();
    void LoadObjectReader();
    void LoadTargetLibraries();
    // False without the session library: the engine then stays without
    // session access.
    bool LoadToolkitLibraries();
    // Gives back the cleanup and adapter-event registrations made so far.
    void WithdrawRegistrations();

    // The library of the debug-tools folder; throws its failure text when it
    // cannot be loaded, or answers null for the session library.
    void* LoadTool(Library library);
    void RegisterCleanupCallback();
    // The number of CPUs of the target session; 0 without EmuTgtLink.
    int CpuCount();

    // Puts the installation's property databases and programs in the
    // environment for a trace data file's session, once per engine.
    void PrepareTraceFileEnvironment();
    // Fills the entry of one device; its components' types become the
    // component types.
    void ListDevice(EvxTrace::IDevice_t& device, Json::Value& entry);
    Json::Value Components(EvxTrace::IDevice_t& device, const std::string& parent);
    Json::Value TraceRoutes(EvxTrace::IDevice_t& device);

    // Calls the notification on every client, under the clients lock.
    template <typename Notify>
    void NotifyClients(const Notify& notify);

    std::string baseFolder_;
    std::string debugToolsFolder_;
    std::atomic<bool> sessionActive_{false};
    std::atomic<bool> cleanupRegistrationPending_{false};
    bool hasSessionLibrary_ = false;
    bool environmentPrepared_ = false;

    void* libraries_[kLibraryCount] = {};
    LumenEntries lumen_;
    QueryInterface_t queryPropertyInterface_ = nullptr;
    TargetAccessEntries targetAccess_;
    ToolkitEntries toolkit_;
    // lumen's registry the cleanup callback is registered with; null when
    // lumen gives none.
    Qx::Kel::Lumen::CleanupRegistryIF* cleanupRegistry_ = nullptr;
    bool listensToAdapters_ = false;

    boost::mutex engineLock_;
    std::mutex clientsLock_;
    std::string lastError_;

    std::map<std::string, int> formats_;
    std::map<std::string, int> dataTypes_;
    std::map<std::string, int> transforms_;
    std::map<std::string, std::string> componentTypes_;
    std::set<WebLumenToolsNotificationIF*> clients_;
};
