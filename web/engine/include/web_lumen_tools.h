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
// Operations (web_operation.h) are made through the live session's operation
// servers, which the engine keeps per CPU name and kind until lumen's
// cleanup, and pass their property trees to and from JSON.
//
// Failing operations answer a negative code and leave the reason in the last
// error text; a success leaves the text as it was.
#pragma once

#include <boost/thread/mutex.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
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
class ISession_t;
}  // namespace EvxTrace

namespace TargetOperations {
class IOperationServer;
class IProperty;
}  // namespace TargetOperations

struct TraceBlock;
struct WebOperation;

namespace Json {
class Value;
}  // namespace Json

// A failure of the engine's construction (a library or an entry point of the
// host's installation is missing), or a property description that makes no
// property.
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
    // under the engine lock: the operations (those of saved trace data files
    // without a trace stay), the profile handles and the operation servers.
    void Cleanup() override;
    // The operations of one front instance: each host operation disabled and
    // released, each trace destroyed. The caller holds the engine lock.
    void Shutdown(int creator);

    // Operations (web_operations.cpp); the caller holds the engine lock.

    // A new operation for the front instance creator; its handle goes to
    // handle. Kind 3 is the saved trace data file of that name, made even
    // when the file cannot be opened (the reason then in the last error
    // text). Kinds 1 (event triggering) and 2 (trace) are made by the
    // operation server of the CPU of that name: -2 without the session
    // library or its manager, -3 without a live session, -4 without the
    // server, -5 when the server makes no operation, -6 when it makes one
    // without the IOperation6 face.
    int CreateOperation(int creator, const std::string& name, int& handle, std::uint32_t kind);
    // The CPU's operation server of kind 1 or 2, from the engine's cache or
    // else from the session (then cached while not null; error gets the
    // session's reason). The engine keeps the reference.
    TargetOperations::IOperationServer* GetOperationServer(EvxTrace::ISession_t& session, const std::string& name,
                                                           std::uint32_t kind, std::string& error);
    // Gives back the reference held on every cached server and empties the
    // caches.
    void ReleaseOperationServers();
    // The host operation's property trees as JSON, each in PropertyToJson's
    // form: an array, left untouched when there are none; an empty object
    // for a trace data file. -2 for an unknown handle, -1 without the session
    // library or a host operation.
    int GetProperties(int handle, Json::Value& properties);
    // Trees built from the array of descriptions handed to the host
    // operation, then released. -1 for an unknown handle, without the session
    // library or a host operation; -6 for no array or an empty one; -3 to -5
    // without session manager, live session or operation server; -7 when a
    // description makes no property or the host operation throws. Nothing for
    // a trace data file.
    int SetProperties(int handle, const Json::Value& descriptions);
    // Enables or disables the host operation; for a trace data file, whether
    // the file opens. -1 for an unknown handle or a failure.
    int SetEnableOperation(int handle, bool enable);
    // Disables and releases the host operation, then frees the handle unless
    // the operation has a trace; a trace data file stays as it is. -1 for an
    // unknown handle; a release that throws is reported in the last error
    // text alone.
    int ReleaseOperation(int handle);
    // Ends the operation's trace: its reading is cancelled, its host
    // operation released and its handle freed at once; a reading worker keeps
    // the record until it stops. -1 for an unknown handle, -2 without a trace.
    int DestroyTrace(int handle);
    // Traces (trace_reading.cpp); the caller holds the engine lock. Each
    // answers -1 with "Operation not found" for an unknown handle.

    // The operation's trace: a trace application instance with the live
    // decoder of the operation's CPU. -2 when it has one ("Trace already
    // exists for operation"), -7 when all instance slots are taken ("Too
    // many traces"), -3 without the CPU's information, -4 with the
    // decoder's failure text; after -3 and -4 the instance stays the
    // operation's. With a database the decoded rows go into a new trace
    // table database made from the parameters ({"traceType": "Itm"} an
    // ItmDB, anything else a TraceDB), the operation's row sink bound to it;
    // a database that cannot be made answers -6 ("Failed to create
    // temporary trace data base") and takes the instance back.
    int CreateTrace(int handle);
    int CreateTrace(int handle, bool withDatabase, const Json::Value& parameters);
    // The trace's program file from the out-file registry. -2 without a
    // trace, -3 when read before.
    int ReadObjectFile(int handle);
    // Recording on the CPU's channel; -2 without a trace, -3 with the
    // channel's failure text. Capture counts as running (or stopped) either
    // way.
    int StartTraceCapture(int handle);
    int StopTraceCapture(int handle);
    // The decoder's columns, read once into the operation's column info.
    int ReadColumnInfo(WebOperation& operation);
    // The output columns' names, else the decoder's; -3 "Failed to get
    // column information".
    int ReadTraceColumnNames(int handle, std::vector<std::string>& names);
    // Starts the one reading of the trace: -2 without a trace; 0 when it
    // runs or ran.
    int FetchTraceData(int handle);
    // -1 without the column info ("Missing column information"), -2
    // without a trace ("Trace index is -1"); a thread that cannot start
    // clears the reading flag and throws on.
    int StartTraceReading(WebOperation& operation);
    // The record of the handle; null with "Operation not found".
    WebOperation* FindTraceOperation(int handle);
    // The record of the handle when it has a trace; null with result -1
    // ("Operation not found") or -2 ("Trace operation not created").
    WebOperation* FindTrace(int handle, int& result);

    // Pages of a trace (trace_pages.cpp); the caller holds the engine lock.
    // Each answers -1 "Operation not found" and -2 "Trace operation not
    // created" first.

    // The output columns from the browser's descriptions ({"name", "index",
    // "format", "datatype", "transform": {"type", "using"}}); they replace
    // the previous table only on success. -3 for no array, -4 for a format
    // or transform that is not in the tables. A trace database then lays its
    // table out from the new columns (its answer ignored).
    int SetupColumnProcessing(int handle, const Json::Value& columns);
    // The block's rows from first on, at most maximum of them, appended to
    // rows as arrays of cells by the output columns; how many. Each call
    // starts its own run of transform look-ups.
    int FormatRows(Json::Value& rows, WebOperation& operation, const TraceBlock& block, std::uint32_t first,
                   std::uint32_t maximum);
    // Rows page x size to page x size + size - 1 (fewer at the end). The
    // first page asked of a trace not yet read starts the reading and
    // answers 0 rows at once (count untouched); during the reading it
    // waits, in steps of 100 ms, for the page's last row or the reading's
    // end. -3 "Error in getting column information". A trace with a
    // database pages out of it (its failure codes and text).
    int ReadTraceDataPage(int handle, std::uint32_t page, std::uint32_t size, Json::Value& rows,
                          std::uint32_t& count);
    // True while a reading of the trace runs and the last row of the page is
    // not read yet. The front waits on this outside the engine lock before it
    // asks for the page, so that the other commands (a capture's stop among
    // them) are served meanwhile.
    bool PageRowsPending(int handle, std::uint32_t page, std::uint32_t size);
    // The step in which a page, and a save of a trace under reading, wait
    // for the reading worker.
    static constexpr std::chrono::milliseconds kReadingWaitStep{100};
    // Of the trace read whole (-3 "Trace data reading not done" before):
    // maximum rows spread evenly from the first to the last, or the last
    // count rows; every row when there are no more.
    int GetReducedGraphData(int handle, Json::Value& rows, std::uint32_t maximum);
    int GetMostRecentTraceData(int handle, Json::Value& rows, std::uint32_t count);
    // Every row as a line of comma-separated cells, no header; false when
    // the file cannot be written or a page fails. A trace database writes
    // its rows itself, and fails while its table is not laid out.
    bool SaveAsCsv(int handle, const std::string& path);

    // The MTB branch view of the trace's first 16384 rows (mtb_view.cpp):
    // {"header", "data": branches, "code": the instructions after each}.
    // -3 "Trace data reading in progress" while the trace is being read;
    // -4 to -6 "Memory allocation error".
    int ReadMtbTraceData(int handle, std::uint32_t& count, Json::Value& answer);

    // Execution profiles (execution_profile.cpp); the caller holds the
    // engine lock. Each answers -1 with "Operation not found" for an unknown
    // handle.

    // Attaches a profile processor over the decoder's columns that the
    // parameters name ({"traceProcessor": "executionProfile", "pcColumn",
    // optional "cycleColumn" and "computeDelta"}) and makes it the reading's
    // row sink, replacing an earlier one. -1 for parameters of the wrong
    // shape, before the columns are read, for a column the decoder lacks and
    // while the trace is being read; nothing is replaced then.
    int SetTraceProcessor(int handle, const Json::Value& parameters);
    // After the reading: what the processor collected as one run of the
    // program's profile database. -2 without a trace, -3 without the columns,
    // -4 before the reading ended; else WriteExecutionProfile's result.
    int ComputeExecutionProfile(int handle, const std::string& comments, const std::string& settings);
    // The run written into the database beside the operation's program file
    // (opened, and the program recorded, on first use), dated now; the
    // processor is gone afterwards. -1 without processor, program file or
    // database; -1 or -2 when memory runs out; else the database's result.
    int WriteExecutionProfile(WebOperation& operation, const std::string& comments, const std::string& settings);

    // ITM views built from the operation's blocks (itm_views.cpp); the caller
    // holds the engine lock. Each fills result and count; -1 "Operation not
    // found", -2 "Trace operation not created", -3 "Column information not
    // read", -4 "Trace data not read yet" (the software messages also run
    // while the trace is being read).

    // Every row, every cell a text: "header" and "data".
    int ReadItmTraceData(int handle, std::uint32_t& count, Json::Value& result);
    // The data watchpoints' reads and writes by time, a pair of cells per
    // variable: "header" and "data".
    int ReadItmTraceDataVariableProfiling(int handle, std::uint32_t& count, Json::Value& result);
    // Exception entries, exits and returns by time with the exceptions active
    // beside them: "header", "data", "timerange", "exclist".
    int ReadItmExceptionProfiling(int handle, std::uint32_t& count, Json::Value& result);
    // The software messages of the blocks no earlier call returned, one row
    // per channel change or line: "data".
    int ReadItmTraceDataSWMessages(int handle, std::uint32_t& count, Json::Value& result);

    // ITM views read from the trace's ItmDB (itm_views.cpp); the caller holds
    // the engine lock, never an operation's lock. -1 "Operation not found",
    // -2 "Trace operation not created", or "Itm Trace database handle is
    // invalid" without a trace database or with one that is no ItmDB; the
    // database's own result with "Itm Trace database read failed".

    // The page of the rows after `first`: available = the rows from there to
    // the database's end, count = the view's entries. With no rows there
    // (first at or beyond the end) 0 rows and 0, whatever the database's kind.
    // `unused` is the browser's third number, which no page needs.
    int ReadItmTraceDataLoggingPage(int handle, std::uint32_t first, std::uint32_t unused, Json::Value& result,
                                    std::uint32_t& available, std::uint32_t& count);
    int ReadItmTraceDataVariablePage(int handle, std::uint32_t first, std::uint32_t unused, Json::Value& result,
                                     std::uint32_t& available, std::uint32_t& count);
    int ReadItmTraceDataExceptionPage(int handle, std::uint32_t first, std::uint32_t unused, Json::Value& result,
                                      std::uint32_t& available, std::uint32_t& count);
    // The program-counter samples' profile by function.
    int ReadItmTraceDataFuncProfiling(int handle, std::uint32_t& count, Json::Value& result);

    // Calls back once per handle in ascending order; the callback may release
    // the handle it is given.
    void ForEachOperationHandle(const std::function<void(int)>& callback);

    // Property trees in JSON (property_json.cpp). The form of one property:
    // {"name", "desc", "type" ("Boolean", "Number", "String" or "Location";
    // none for another kind), "value", "allowed_values" (a number's or text's
    // non-empty choices), "sub_properties"}.
    static void PropertyToJson(TargetOperations::IProperty* property, Json::Value& json);
    // A new tree with one reference for the caller, made by the server's
    // factories ("type" may also be "Address", "Address64" or "Location2");
    // null for a description that is no object. Throws
    // WebLumenToolsException "Unable to create property for: <name>" for a
    // type it does not know or a factory that makes nothing, and JsonCpp's
    // exception for a value of the wrong type; nothing is left behind.
    static TargetOperations::IProperty* JsonToProperty(TargetOperations::IOperationServer* server,
                                                       const Json::Value& description);
    // Releases a tree that JsonToProperty made.
    static void ReleasePropertyTree(TargetOperations::IProperty* property);

    // Targets (web_targets.cpp): the CPU's own adapter, else the one CPU 0's
    // adapter gives for the name; null when neither exists.
    Qx::Kel::Lumen::TargetAdapter* GetTargetAdapter(const std::string& cpu);
    // EmuTgtLink's entry points, each null when the library lacks it.
    struct TargetAccessEntries {
        GetNumCpu_t getNumCpu = nullptr;
        GetCpuName_t getCpuName = nullptr;
        NewTgtAccess_t newTgtAccess = nullptr;
        FreeTgtAccess_t freeTgtAccess = nullptr;
        AddTargetEventConsumer_t addTargetEventConsumer = nullptr;
        RemoveTargetEventConsumer_t removeTargetEventConsumer = nullptr;
        ClearTargetEventConsumer_t clearTargetEventConsumer = nullptr;
        AddAdapterEventConsumer_t addAdapterEventConsumer = nullptr;
        RemoveAdapterEventConsumer_t removeAdapterEventConsumer = nullptr;
        ClearAdapterEventConsumer_t clearAdapterEventConsumer = nullptr;
    };
    // The entry points of the loaded EmuTgtLink, each by its name or else
    // "_" + name.
    static TargetAccessEntries BindTargetAccess(void* library);
    // GetTargetAdapter through the given entries; an entry missing from
    // them counts as no CPU and no adapter.
    static Qx::Kel::Lumen::TargetAdapter* FindTargetAdapter(const TargetAccessEntries& entries,
                                                            const std::string& cpu);
    // 0, or -1 without an adapter or when the adapter refuses.
    int ConnectTarget(const std::string& cpu);
    int DisconnectTarget(const std::string& cpu);
    // -1 with "Failed to obtain target adapter for: <cpu>".
    int ReportMissingTargetAdapter(const std::string& cpu);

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
    // The component's type name; empty for a component not listed.
    std::string ComponentTypeName(const std::string& component) const;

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

    // Disables and releases the record's host operation, which becomes null;
    // a failure leaves "Error during release of operation".
    void ReleaseHostOperation(WebOperation& operation);
    // A trace record's core kind and its disassembler, from the type of the
    // component its name ends in; without either the record goes on.
    void AttachDisassembler(WebOperation& record) const;
    // The operation's host operation released and its trace destroyed.
    void EndOperation(int handle);
    // Every operation ended; then those of kinds 1 and 2 left without host
    // operation or trace released.
    void ReleaseOperations();
    // The operation's trees as JsonToProperty builds them from the
    // descriptions, handed to the host operation; 0 or -7.
    int HandTreesToOperation(WebOperation& operation, TargetOperations::IOperationServer& server,
                             const Json::Value& descriptions);
    // Connect or Disconnect of the CPU's adapter; 0, else failureText + cpu
    // and -1.
    int CallAdapter(const std::string& cpu, int (Qx::Kel::Lumen::TargetAdapter::*call)(),
                    const std::string& failureText);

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
    // Per CPU name, one reference held on each: the event-triggering servers
    // (operation kind 1) and the capture servers (kind 2).
    std::map<std::string, TargetOperations::IOperationServer*> eventTriggeringServers_;
    std::map<std::string, TargetOperations::IOperationServer*> captureServers_;
};
