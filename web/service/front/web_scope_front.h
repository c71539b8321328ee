// The front of the web trace service: one object per WebSocket connection,
// made by the command table's registration and kept by the connection's
// translator. Each command member logs its call, checks that the process's
// engine exists, does its work under the engine lock and answers through
// exactly one of the callbacks it is given, under the front lock, before it
// returns. The front owns the connection's host event bridge and the four
// signals through which the bridge's events and the browser's own events
// reach the connection's emitters.
//
// Locks: the engine lock, then the front lock, never the reverse. The front
// lock serialises the callbacks of commands and the firing of the signals,
// so that a reply and an event of one connection never meet at its writer.
// The bridge fires under its event lock, which it takes outside the front
// lock. The bridge itself is created at construction and deleted by
// Shutdown under the engine lock; the members that use it read it under the
// engine lock too.
//
// Members are grouped in files: the lifetime, the signals and the shared
// pattern here (web_scope_front.cpp), operations and devices
// (front_operations.cpp), targets and the bridge's switches
// (front_targets.cpp), the host's views (front_host_views.cpp), traces
// (front_trace.cpp), their pages (front_pages.cpp), execution profiles and
// profile databases (front_profiles.cpp), ITM views (front_itm_views.cpp),
// filters (front_filters.cpp), object files (front_object_files.cpp) and
// saved files (front_files.cpp).
#pragma once

#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>
#include <boost/thread/lock_types.hpp>
#include <boost/thread/mutex.hpp>

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class EventHandler;
class TraceDB;
class WebLumenTools;
struct WebOperation;

namespace AsyncInterface {

class WebScope {
public:
    using ErrorCallback = std::function<void(const std::string& message)>;
    using DoneCallback = std::function<void()>;
    using UIntCallback = std::function<void(std::uint32_t)>;
    using BoolCallback = std::function<void(bool)>;
    using IntCallback = std::function<void(int)>;
    using UInt64Callback = std::function<void(std::uint64_t)>;
    using Int64Callback = std::function<void(std::int64_t)>;
    using JsonCallback = std::function<void(const Json::Value&)>;
    using FileCallback = std::function<void(const std::string& fileName, int extensionIndex)>;
    using TextsCallback = std::function<void(const std::vector<std::string>&)>;
    // A page of rows and their number.
    using PageCallback = std::function<void(const Json::Value& rows, std::uint32_t count)>;
    // A count and a table of rows or a view.
    using TableCallback = std::function<void(std::uint32_t count, const Json::Value& table)>;
    // An ITM database page: its table, the rows from its first to the end
    // and the entries it holds.
    using DatabasePageCallback =
        std::function<void(const Json::Value& table, std::uint32_t available, std::uint32_t count)>;

    using CustomEventSlot = std::function<void(const std::string& text)>;
    using TargetEventSlot =
        std::function<void(const std::string& target, const std::string& eventName, const std::string& description)>;
    using SystemEventSlot = std::function<void(const std::string& eventName, const Json::Value& info)>;
    using TraceTableSizeEventSlot = std::function<void(unsigned handle, unsigned size, bool isFinal, unsigned gaps)>;

    // Takes the next instance number, finds the installation root from this
    // module's path and, with an engine, makes the host event bridge and
    // registers it with the engine. The bridge's EventHandlerException
    // leaves the constructor.
    WebScope();
    // Removes and deletes the bridge; releases nothing of the engine's
    // tables (that is Shutdown's work).
    ~WebScope();
    WebScope(const WebScope&) = delete;
    WebScope& operator=(const WebScope&) = delete;

    std::int32_t InstanceNumber() const { return instanceNumber; }
    const std::string& InstallRoot() const { return installRoot; }

    // Releases this instance's operations and profile handles and removes
    // its bridge, under the engine lock; then calls done without the front
    // lock. Never fails.
    void Shutdown(const DoneCallback& done);

    boost::signals2::connection ConnectCustomEvent(const CustomEventSlot& slot);
    boost::signals2::connection ConnectTargetEvent(const TargetEventSlot& slot);
    boost::signals2::connection ConnectSystemEvent(const SystemEventSlot& slot);
    boost::signals2::connection ConnectTraceTableSizeEvent(const TraceTableSizeEventSlot& slot);

    // The bridge's emitters: each takes the front lock and fires its signal.
    void FireTargetEvent(const std::string& target, const std::string& eventName, const std::string& description);
    void FireSystemEvent(const std::string& eventName, const Json::Value& info);
    void FireTraceTableSizeEvent(unsigned handle, unsigned size, bool isFinal, unsigned gaps);

    // What "webScope.fireEvent" uses: it holds the lock while it fires the
    // custom-event signal and answers.
    boost::mutex& FrontLock() { return frontLock; }
    boost::signals2::signal<void(std::string)>& CustomEventSignal() { return customEventSignal; }

    // Operations, devices and properties (front_operations.cpp).
    void GetDevices(const Json::Value& session, const JsonCallback& success, const ErrorCallback& error);
    void CreateOperation(const std::string& name, const std::string& kind, const UIntCallback& success,
                         const ErrorCallback& error);
    void SetOperationOptions(std::uint32_t handle, const Json::Value& options, const UIntCallback& success,
                             const ErrorCallback& error);
    void SetProperties(std::uint32_t handle, const Json::Value& descriptions, const UIntCallback& success,
                       const ErrorCallback& error);
    void GetProperties(std::uint32_t handle, const JsonCallback& success, const ErrorCallback& error);
    void SetEnableOperation(std::uint32_t handle, bool enable, const UIntCallback& success,
                            const ErrorCallback& error);
    void ReleaseOperation(std::uint32_t handle, const UIntCallback& success, const ErrorCallback& error);
    void GetUseCaseUrls(const Json::Value& selection, const JsonCallback& success, const ErrorCallback& error);

    // Traces (front_trace.cpp).
    void CreateTrace(std::uint32_t handle, const UIntCallback& success, const ErrorCallback& error);
    // The trace with a trace table database made from the parameters.
    void CreateTraceDb(std::uint32_t handle, const Json::Value& parameters, const UIntCallback& success,
                       const ErrorCallback& error);
    void DestroyTrace(std::uint32_t handle, const UIntCallback& success, const ErrorCallback& error);
    void StartTraceCapture(std::uint32_t handle, const UIntCallback& success, const ErrorCallback& error);
    void StopTraceCapture(std::uint32_t handle, const UIntCallback& success, const ErrorCallback& error);
    void ReadTraceColumnNames(std::uint32_t handle, const TextsCallback& success, const ErrorCallback& error);
    // The two flags are converted by the command but not used.
    void ReadObjectFile(std::uint32_t handle, bool first, bool second, const UIntCallback& success,
                        const ErrorCallback& error);
    void FetchTraceData(std::uint32_t handle, const UIntCallback& success, const ErrorCallback& error);

    // Pages of a trace (front_pages.cpp). The graph's and the recent rows
    // answer the count 0 beside their rows; the gap count needs the reading
    // done.
    void SetupColumnProcessing(std::uint32_t handle, const Json::Value& columns, const UIntCallback& success,
                               const ErrorCallback& error);
    void ReadTraceDataPage(std::uint32_t handle, std::uint32_t page, std::uint32_t rowsPerPage,
                           const PageCallback& success, const ErrorCallback& error);
    void ReadMtbTraceData(std::uint32_t handle, const TableCallback& success, const ErrorCallback& error);
    void GetReducedGraphData(std::uint32_t handle, std::uint32_t maximum, const TableCallback& success,
                             const ErrorCallback& error);
    void GetMostRecentTraceData(std::uint32_t handle, std::uint32_t count, const TableCallback& success,
                                const ErrorCallback& error);
    void GetNumberOfGaps(std::uint32_t handle, const UIntCallback& success, const ErrorCallback& error);

    // Execution profiles of traces, and the profile databases by profile
    // handle, which work without the engine (front_profiles.cpp).
    void SetTraceProcessor(std::uint32_t handle, const Json::Value& parameters, const UIntCallback& success,
                           const ErrorCallback& error);
    void ComputeExecutionProfile(std::uint32_t handle, const std::string& comments, const std::string& settings,
                                 const UIntCallback& success, const ErrorCallback& error);
    void GetProfileHandle(const std::string& path, const UIntCallback& success, const ErrorCallback& error);
    void ReleaseProfileHandle(std::uint32_t profileHandle, const UIntCallback& success, const ErrorCallback& error);
    void GetProfileData(std::uint32_t profileHandle, const Json::Value& query, const JsonCallback& success,
                        const ErrorCallback& error);
    void GetProfileRuns(std::uint32_t profileHandle, const Json::Value& query, const JsonCallback& success,
                        const ErrorCallback& error);
    void DeleteProfileRun(std::uint32_t profileHandle, std::uint32_t runId, const UIntCallback& success,
                          const ErrorCallback& error);
    void DeleteExecutable(std::uint32_t profileHandle, std::uint32_t executableId, const UIntCallback& success,
                          const ErrorCallback& error);

    // The ITM views of a trace's blocks and of its ITM database
    // (front_itm_views.cpp).
    void ReadItmTraceData(std::uint32_t handle, const TableCallback& success, const ErrorCallback& error);
    void ReadItmTraceDataVariableProfiling(std::uint32_t handle, const TableCallback& success,
                                           const ErrorCallback& error);
    void ReadItmExceptionProfiling(std::uint32_t handle, const TableCallback& success, const ErrorCallback& error);
    void ReadItmTraceDataSWMessages(std::uint32_t handle, const TableCallback& success, const ErrorCallback& error);
    // The ITM views the trace's ItmDB reads; the third page number is passed
    // on and logged, and no page uses it.
    void ReadItmTraceDataFuncProfiling(std::uint32_t handle, const TableCallback& success,
                                       const ErrorCallback& error);
    void ReadItmTraceDataLoggingPage(std::uint32_t handle, std::uint32_t first, std::uint32_t unused,
                                     const DatabasePageCallback& success, const ErrorCallback& error);
    void ReadItmTraceDataVariablePage(std::uint32_t handle, std::uint32_t first, std::uint32_t unused,
                                      const DatabasePageCallback& success, const ErrorCallback& error);
    void ReadItmTraceDataExceptionPage(std::uint32_t handle, std::uint32_t first, std::uint32_t unused,
                                       const DatabasePageCallback& success, const ErrorCallback& error);

    // Targets and the bridge's switches (front_targets.cpp).
    void IsTargetConnected(const std::string& cpu, const BoolCallback& success, const ErrorCallback& error);
    void ConnectTarget(const std::string& cpu, const UIntCallback& success, const ErrorCallback& error);
    void DisconnectTarget(const std::string& cpu, const UIntCallback& success, const ErrorCallback& error);
    void EnableTargetEvents(const std::string& cpu, const UIntCallback& success, const ErrorCallback& error);
    void DisableTargetEvents(const std::string& cpu, const UIntCallback& success, const ErrorCallback& error);
    void EnableTargetPreRunEvent(const std::string& cpu, const UIntCallback& success, const ErrorCallback& error);
    void DisableTargetPreRunEvent(const std::string& cpu, const UIntCallback& success, const ErrorCallback& error);
    void EnableTraceTableSizeEvent(std::uint32_t handle, const UIntCallback& success, const ErrorCallback& error);
    void DisableTraceTableSizeEvent(std::uint32_t handle, const UIntCallback& success, const ErrorCallback& error);
    void PreRunComplete(const UIntCallback& success, const ErrorCallback& error);
    void SetPreRunTimeout(std::uint32_t milliseconds, const UIntCallback& success, const ErrorCallback& error);

    // The host's views through the JNI bridge, and the ITM buffer that is
    // not there (front_host_views.cpp).
    void FileDialog(const Json::Value& description, const FileCallback& success, const ErrorCallback& error);
    void SetDisassemblyViewAddress(const std::string& address, const IntCallback& success);
    void SetEditorViewLocation(const std::string& file, int line, const IntCallback& success);
    void BufferItmTraceData(std::uint32_t handle, const UIntCallback& success, const ErrorCallback& error);

    // Filters and searches of a trace's table database, with or without an
    // engine (front_filters.cpp).
    void FilterTable(std::uint32_t handle, const Json::Value& filter, const Int64Callback& success,
                     const ErrorCallback& error);
    void ClearFilter(std::uint32_t handle, const Int64Callback& success, const ErrorCallback& error);
    void FindInTrace(std::uint32_t handle, const Json::Value& description, const Int64Callback& success,
                     const ErrorCallback& error);

    // Program object files in the process-wide out-file registry, with or
    // without an engine (front_object_files.cpp).
    void GetOutFileHandle(const std::string& path, const UIntCallback& success, const ErrorCallback& error);
    void ReleaseOutFileHandle(std::uint32_t handle, const UIntCallback& success);
    void GetSymbolValue(std::uint32_t handle, const std::string& name, const UInt64Callback& success,
                        const ErrorCallback& error);

    // A trace saved as a file, and a saved file's use-case section
    // (front_files.cpp). SaveAs writes the formats "tdf" (a trace data file),
    // "csv" (the trace's rows as comma-separated text, once a reading under
    // way has ended) and "sqlite" (a copy of the trace's database).
    // Both saves look the operation up under the engine lock when there is an
    // engine and save without it, under the trace's decoder lock.
    void SaveAs(std::uint32_t handle, const std::string& format, const std::string& fileName, const Json::Value& info,
                const UIntCallback& success, const ErrorCallback& error);
    void SaveToTdf(std::uint32_t handle, const std::string& fileName, const Json::Value& info,
                   const UIntCallback& success, const ErrorCallback& error);
    void GetTdfUseCaseInfo(const std::string& fileName, const JsonCallback& success, const ErrorCallback& error);

private:
    // This instance's address, as the log lines show it.
    unsigned long long Address() const;
    // Without an engine: answers "Failed WebLumenTools initialization" under
    // the front lock and says so.
    bool EngineMissing(const ErrorCallback& error);
    // Calls the callback with the arguments under the front lock.
    template <typename Callback, typename... Args>
    void Answer(const Callback& callback, Args&&... args);
    // The shared form: the engine check, then under the engine lock the call;
    // non-zero answers prefix + the engine's last error, zero calls
    // succeed under the front lock.
    template <typename Call, typename Succeed>
    void Standard(const ErrorCallback& error, const std::string& prefix, const Call& call, const Succeed& succeed);
    // The form of the bridge's switches: the engine check, then under the
    // engine lock the bridge's call; non-zero answers failure + " - " + the
    // engine's last error, zero answers 1. After Shutdown the bridge is
    // gone: failure + " - Event handler not available". A call that answers
    // kBridgeThrew (it caught the bridge's exception) errs with failure alone.
    template <typename Call>
    void WithBridge(const UIntCallback& success, const ErrorCallback& error, const std::string& failure,
                    const Call& call);
    // The form of the views that fill a row count and a table (the MTB and
    // ITM views): Standard over the engine's view, answering (count, table).
    using TableView = int (WebLumenTools::*)(int handle, std::uint32_t& count, Json::Value& table);
    void ReadTable(std::uint32_t handle, TableView view, const char* prefix, const TableCallback& success,
                   const ErrorCallback& error);
    // The same for the ITM database pages, answering (table, available,
    // count).
    using DatabasePageView = int (WebLumenTools::*)(int handle, std::uint32_t first, std::uint32_t unused,
                                                    Json::Value& table, std::uint32_t& available,
                                                    std::uint32_t& count);
    void ReadDatabasePage(std::uint32_t handle, std::uint32_t first, std::uint32_t unused, DatabasePageView view,
                          const char* prefix, const DatabasePageCallback& success, const ErrorCallback& error);
    // The trace database of the operation, looked up under the engine lock
    // when there is one; null, answered "Cannot find operation" or
    // "Operation has no database", without one.
    std::shared_ptr<TraceDB> OperationDatabase(std::uint32_t handle, const ErrorCallback& error);
    // The engine lock when there is an engine, else none: the object-file
    // members keep other connections' engine work from overlapping them.
    boost::unique_lock<boost::mutex> EngineLockIfAny();
    // The operation of a handle, shared, when it has a trace; else empty.
    std::shared_ptr<WebOperation> FindSavedOperation(std::uint32_t handle);

    static std::int32_t nextInstanceNumber;

    const std::int32_t instanceNumber;
    std::string installRoot;
    std::unique_ptr<EventHandler> eventHandler;
    WebLumenTools* const engine;
    boost::mutex frontLock;
    boost::signals2::signal<void(std::string)> customEventSignal;
    boost::signals2::signal<void(const std::string&, const std::string&, const std::string&)> targetEventSignal;
    boost::signals2::signal<void(const std::string&, const Json::Value&)> systemEventSignal;
    boost::signals2::signal<void(unsigned, unsigned, bool, unsigned)> traceTableSizeEventSignal;
};

}  // namespace AsyncInterface
