// An event-triggering operation: one hardware debug job of one CPU (a
// breakpoint, a watchpoint, a counter, a trace trigger) as the debugger host
// sees it. Everything the job means lives in its property tree: the root is a
// string whose value names the job kind ("Breakpoint"), and the
// sub-properties the property database shows for that value hold the job's
// settings. Enabling the operation adds the tree as a job of the CPU's job
// manager.
//
// Beside the tree the operation keeps: its job id (-1 no job added, 0 or
// more the added job, -2 removed by a successful disable), a copy of the tree
// as it was last enabled (the snapshot), the errors queued for the host, and
// the counter state (evx_operation_counter_types.cpp for the counter types).
// Operations of one server keep the server's claims so that enabled jobs do
// not contradict each other (a trace type, an event or global category).
//
// Made only by the CPU's server (EvxOperationServerBase_t); keeps a plain
// pointer to it, so the server must outlive the operation. Nothing throws
// but the constructors. No lock: callers serialise the calls on the
// operations of one server.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "EvxPropertyKit.h"
#include "job_manager_if.h"
#include "operation_callback.h"
#include "operation_device.h"

namespace EvxTrace {

class EvxOperationServerBase_t;

// One error queued for the host. The operation's own errors carry flag false
// and code 0; the job manager's carry its own.
struct ErrorEntry {
    std::string message;
    bool flag = false;
    std::int32_t code = 0;
};

class OperationEvx_t : public OperationDevice_t, public IOperationCallBack {
public:
    using IProperty = TargetOperations::IProperty;

    // A new operation with the database's root tree. Throws
    // std::runtime_error when the server gives no job manager or the
    // database no root.
    explicit OperationEvx_t(EvxOperationServerBase_t* server);
    // A copy of the other's tree (and snapshot) for the same server, with no
    // job and no errors. Throws std::runtime_error as above, or when the
    // other's tree is not the property kit's.
    OperationEvx_t(const OperationEvx_t& other);
    // Removes an enabled job and hands the job manager back.
    ~OperationEvx_t() override;

    OperationEvx_t& operator=(const OperationEvx_t&) = delete;

    // OperationDevice_t.
    unsigned GetNumProperties() override;
    void GetProperties(IProperty** properties) override;
    void SetProperties(IProperty** properties, unsigned count) override;
    bool IsEqual(TargetOperations::IPropertyDescribed* other) override;
    // On an enabled operation, Enable(true) removes the enabled job before it
    // adds the tree again; when the removal fails it adds nothing.
    bool Enable(bool enable) override;
    bool HaltsTarget() override;
    // Null when the copy cannot be made; the reason is queued on this one.
    OperationDevice_t* Clone() override;
    bool IsStillPresent() override;
    bool IsCounter() override;
    bool GetCounter(std::uint64_t* value) override;
    bool SetCounter(std::uint64_t value) override;
    bool HasSkipCount() override;
    bool CanDetectHalt() override;
    bool IsModifiableWhileRunning() override;
    bool IsWatchpoint(bool* read, bool* write) override;
    // At most 1023 characters of the newest entry.
    const char* GetLastError(bool* flag) override;
    bool IsModifiableRegardlessOfExecution() override;
    bool IsPrecisePCBreak(std::uint64_t* address) override;
    bool SetPrecisePCBreak(std::uint64_t address) override;
    bool ChangeToCounter() override;
    unsigned NumAvailableCounterTypes() override;
    void GetAvailableCounterTypes(const char** types) override;
    void SetCounterType(const char* type) override;
    const char* GetCounterType() override;
    bool CausedHalt() override;

    // Between a successful enable and the next successful disable.
    virtual bool IsEnabled();
    // No further functions: false and 0.
    virtual bool SupportsFunction(int function);
    virtual int FunctionType();
    virtual void SetJobManager(IJobManagerIF* jobManager);
    virtual IJobManagerIF* GetJobManager();
    virtual void SetServer(EvxOperationServerBase_t* server);

    // IOperationCallBack: refreshes the job's count after a halt; 0.
    int HaltUpdate() override;

    // Queues an error for the host; a null text is queued as "".
    void ReportError(std::int32_t code, bool flag, const char* text);
    // The job manager's report function; the context is the operation.
    static void ReportErrorCallback(void* context, std::int32_t code, bool flag, const char* text);

    // The platform-log dump of the tree; see property_tree_dump.h.
    static void DumpPropTree(IProperty* const* properties, unsigned count, unsigned depth);
    static void DumpPropValue(IProperty* property, unsigned depth);
    static void DumpPropAllowedValues(IProperty* property, unsigned depth);
    // The root alone, at depth 0.
    void DumpRoot();

private:
    // The server's database id and job manager; throws std::runtime_error
    // without a job manager.
    void AttachToServer();
    // The job kind of the root (0 without a root).
    std::int32_t RootKind();

    // Enable(true) after the checks: removes an enabled job, checks the
    // conflicts and adds the job.
    bool AddEnabledJob();
    // Enable(false) after the checks, and the destructor's removal. Success
    // is judged by whether the removal reported anything beyond the
    // queueLength entries.
    bool RemoveEnabledJob(std::size_t queueLength);

    // Whether the job, added or as the tree describes it, is a precise
    // breakpoint.
    bool IsPrecise();
    // Sets "Precise Status" by IsPrecise when the tree has it.
    void RefreshPreciseStatus();
    static bool HaltsCpu(IProperty* tree);

    // Conflicts with the server's claims; the reason is queued.
    bool CheckConflicts(IProperty* tree);
    bool CheckCategoryConflict(IProperty* tree);
    // The enabled job's claims: taken from its tree, released as taken.
    void ClaimSettings(IProperty* tree);
    void ReleaseSettings();

    // Marks "Event 2" to "Event 4" of a trace tree unavailable unless every
    // earlier event selects something.
    void NormaliseTraceEvents();
    static bool EventHasSelection(IProperty* node);
    static void MarkEventAvailability(IProperty* node, bool available);
    // Every location in the tree gets the address at page 0.
    static void SetLocations(IProperty* node, std::uint64_t address);

    // Counters (evx_operation_counter_types.cpp).
    void ApplyCountBase();
    void CollectCounterTypes(std::vector<std::string>& types);
    void CollectBooleanNames(IProperty* node, std::vector<std::string>& names);
    bool SelectCounterEvent(IProperty* tree, const char* eventName);
    bool SelectBooleanByName(IProperty* node, const char* name);
    // Rebuilds what the property shows for its value: its sub-properties are
    // removed and made again from the database.
    void RebuildSubProperties(IProperty* property);

    // A new root or snapshot: a deep copy with its one reference.
    static ReferenceCounting::Held<IProperty> DeepCopy(IProperty* tree);

    EvxOperationServerBase_t* server_;
    ReferenceCounting::Held<IProperty> root_;
    ReferenceCounting::Held<IProperty> snapshot_;
    std::int32_t jobId_ = -1;
    char lastError_[1024] = {};
    bool lastErrorFlag_ = false;
    IJobManagerIF* jobManager_ = nullptr;
    std::int32_t databaseId_ = -1;
    bool stmTypeRefreshed_ = false;
    bool enabled_ = false;
    std::uint64_t countBase_ = 0;
    std::vector<std::string> counterTypes_;
    std::string selectedCounterType_;
    JobErrorCallback errorCallback_{&OperationEvx_t::ReportErrorCallback, this};
    std::vector<ErrorEntry> errors_;
    // The texts the enabled job holds in its server's claims; "" for none.
    struct HeldClaims {
        std::string traceType;
        std::string eventCategory;
        std::string globalCategory;
    } heldClaims_;
};

}  // namespace EvxTrace
