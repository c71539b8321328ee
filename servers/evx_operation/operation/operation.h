// One debug job of a CPU as the host sees it (a breakpoint, a watch point, a
// counter, a trace job, a system-trace function): its job tree, the number
// under which the job manager knows it once it is enabled, the last error for
// the host and the system-trace sub-operations of its own.
//
// The server makes operations (OperationServer::CreateOperation and
// CreateOperationFromFile); the host holds them through its interfaces,
// IOperation to IOperation6 and IPropertyDescribed, which share the one
// reference count of the kit's ReferenceCount: a new operation holds one
// reference, its maker's, which goes to the host. The job manager calls
// HaltUpdate of each operation registered with it (IOperationCallBack):
// enabling and copying an enabled operation register it, construction does
// not.
//
// The virtual operations of the class follow IOperation6's in the order of
// their slots; ARMOperation and the sub-operations override them. The
// sources: operation.cpp (construction, the faces' plain answers),
// operation_tree.cpp (the job tree the host edits), operation_host.cpp (the
// host's questions and setters), operation_enable.cpp (enabling and its
// rules, the job manager's notification) and Operation6Fun.cpp (the counter
// types).
#pragma once

#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "EvxPropertyKit.h"
#include "TargetOperationsHost.h"
#include "operation_callback.h"

namespace TargetOperations {

class IHostTarget;
class JobManagerInterface;
class OperationServer;
class SubOperation;

// What a property-kit call that throws leaves as an operation's last error
// when the exception is no lumenToolsError.
inline constexpr const char* kKitFailureText = "Exception in calling Helper";

// A new object, or null when it cannot be allocated.
template <typename Made, typename... Arguments>
Made* MakeOrNull(Arguments&&... arguments)
{
    try {
        return new Made(std::forward<Arguments>(arguments)...);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// A clone of a tree of the kit, with its one reference; null for null or a
// tree of another library.
IProperty* CloneTree(IProperty* tree);
// Releases the tree, when there is one, and forgets it.
void ReleaseTree(IProperty*& tree);

// Two trees of equal names, values (by b's kind: boolean, integer, location
// with its second value, string; none compared for a plain property) and
// sub-properties pair by pair; two null trees too.
bool PropertyTreesEqual(IProperty* a, IProperty* b);

class Operation : public ReferenceCount, public IOperation6, public IOperationCallBack {
public:
    // No server, no job manager, every field at its default.
    Operation();
    // For the server, with its job manager and one more reference to it (none
    // for a null server).
    explicit Operation(OperationServer* server);
    // A copy that holds its own trees: the same server and job manager, a
    // clone of the job tree and of the enabled snapshot (registered for halts
    // when it has one), the job number and the flags that describe the job,
    // and a copy of each sub-operation of its own class. Never in the
    // server's enabled list, without an error.
    Operation(const Operation& other);
    Operation& operator=(const Operation&) = delete;

    // A new operation for the server with its maker's reference; null when it
    // cannot be allocated.
    static IOperation* Create(OperationServer* server);

    // 0 null (an operation is no attachable property), 2 IOperation, 7
    // IReferenceCount, 10 IPropertyDescribed, 11 to 14 IOperation2 to
    // IOperation5, 19 the primary face IOperation6; one reference added.
    // Null for any other id, the count unchanged.
    void* QueryInterface(ReferenceCounting::_ClassID id) override;

    // IPropertyDescribed. One tree; GetProperties hands out the root (null
    // without one) with one reference, refreshed first: a system-trace
    // module's tree from its sub-operations (with "Trace Type" locked while
    // another module holds the shared one; a kit exception is the last
    // error), else the counter of an enabled job, "Precise Status" and a
    // trace's event levels. SetProperties takes one handed-back
    // tree: a system-trace function's goes to its sub-operation; otherwise a
    // new job type rebuilds the tree for it (back to the enabled type: the
    // enabled tree again), the values are taken (a kit exception is the last
    // error), the job name follows the type until the user edits it, an
    // "XTM Function" marks its unavailable functions, a trace marks its
    // event levels and a counting job locks "Signal Type" for cycles. No
    // tree: "Internal error: null property pointer". IsEqual: the other's
    // one tree (or none) equal to the own; false for null or two trees or
    // more.
    unsigned GetNumProperties() override;
    void GetProperties(IProperty** properties) override;
    void SetProperties(IProperty** properties, int count) override;
    bool IsEqual(IPropertyDescribed* other) override;

    // IOperation. Enable takes one of three roads: an "XTM Function" job
    // takes an XTM counter (its number the job number); a tree naming a
    // system-trace function has its sub-operation program the module (a
    // fifth distinct system-trace master is refused and the module released
    // again); any other job goes to the job manager under the trace-type and
    // category rules, a counting job's count and overflow cleared, the other
    // watch points taken off around the add on the cores that need it. A
    // disable removes the job (a job manager error keeps it, listed, and
    // answers false), gives back what the enable claimed and leaves -2. False
    // without a server; true without a job manager on the job road.
    bool Enable(bool enable) override;
    // False without a tree; true for chained breakpoints and watchdog
    // timers; else the boolean "Halt CPU" (false when it is no boolean), and
    // without one true for breakpoints and watch points alone.
    bool HaltsTarget() override;
    // A copy (see the copy constructor) with its maker's reference; null when
    // it cannot be allocated.
    IOperation* Clone() override;
    // A breakpoint whose halt drives no pin and (32-bit form) makes no
    // output trigger, or that has no "Halt CPU": its "Location" address goes
    // to the output when the location offers that width.
    bool IsPrecisePCBreak(std::uint32_t* address) override;
    // Makes the job a breakpoint at the address (an unprecise breakpoint and
    // a tree without "Location" stay as they are): "Location" and every
    // 32-bit location of the tree get it with second value 0. True when the
    // address was stored.
    bool SetPrecisePCBreak(std::uint32_t address) override;
    // True.
    bool IsStillPresent() override;
    // The last error, once: the text stays valid until the next call, the
    // next call answers "" unless a new error came. Clears the error flag.
    const char* GetLastError() override;

    // IOperation2. GetCounter writes the integer "Current Count" (false
    // without a job manager or one); HasSkipCount: a job manager and a
    // "Skip Count". SetCounter takes 0 alone (another value is an error):
    // a counting job's job is made again and "Current Count" becomes 0.
    bool IsCounter() override;
    bool GetCounter(std::uint64_t* value) override;
    bool SetCounter(std::uint64_t value) override;
    bool HasSkipCount() override;

    // IOperation3. CanDetectHalt: breakpoints, chained breakpoints and watch
    // points of a server whose host target is of the debug tools' families.
    // IsModifiableWhileRunning: a tree with "STM Trace Type", else the job
    // manager's answer. IsWatchpoint sets the flags of a watch point's
    // "Memory" (or its "Memory Read" and "Memory Write") to true, never
    // clears them.
    bool CanDetectHalt() override;
    bool IsModifiableWhileRunning() override;
    bool IsWatchpoint(bool* read, bool* write) override;

    // IOperation4. The last error as GetLastError gives it, with the error
    // flag to the output when it is not null.
    const char* GetLastError(bool* flag) override;
    bool IsModifiableRegardlessOfExecution() override;

    // IOperation5.
    bool IsPrecisePCBreak(std::uint64_t* address) override;
    bool SetPrecisePCBreak(std::uint64_t address) override;

    // IOperation6 (Operation6Fun.cpp): the counter types of the CPU's
    // database below a "Count Event" template; only counting jobs answer,
    // but ChangeToCounter makes one. GetAvailableCounterTypes writes no more
    // entries than NumAvailableCounterTypes last answered; SetCounterType
    // writes the choice into the tree, resets the counter and answers
    // nothing.
    bool ChangeToCounter() override;
    unsigned NumAvailableCounterTypes() override;
    void GetAvailableCounterTypes(const char** types) override;
    void SetCounterType(const char* type) override;
    const char* GetCounterType() override;

    // The job tree from the root template of a property file, or of the
    // server's database (false without a server); the job type text becomes
    // the root's value. False when the kit gives no tree or one whose root is
    // no string property (none kept then); a kit exception leaves its text,
    // or kKitFailureText, as the last error.
    virtual bool ConstructRootPropertyFromFile(const char* fileName);
    virtual bool ConstructRootProperty();
    virtual const char* GetJobTypeText();
    // Every 32-bit location of the node's subtree gets the address and the
    // second value.
    virtual void ApplyLocationToTree(IProperty* node, std::uint32_t address, std::uint32_t second);
    // The root's text becomes the job type and the root is handed to
    // SetProperties, which rebuilds the job; nothing without a string root.
    virtual void ChangeJobType(const char* jobType);
    // Of the named property: -1 missing, 1 locked, 0 unavailable, 2 neither.
    virtual std::int32_t GetPropertyStatus(const char* name);
    // The value of the named property: false, with nothing set, when it is
    // missing, of another kind or refuses it. A location keeps its second
    // value.
    virtual bool SetStringValue(const char* name, const char* text);
    virtual bool SetLocationValue(const char* name, std::uint32_t address);
    virtual bool SetIntegerValue(const char* name, std::uint64_t value);
    virtual bool SetBooleanValue(const char* name, bool value);
    // Adds (add) or removes the job with the job manager; true without one.
    // A removal leaves job number -2 and, when the job manager reports an
    // error, drops the enabled snapshot and job type text. An addition
    // passes the number on, keeps the new job's number (-1 on failure and
    // under the job flag) and keeps no category item.
    virtual bool SubmitJob(bool add, bool jobFlag, std::int32_t jobNumber);
    // "With Data" reads "Yes" (false without a job manager); an enabled
    // watch point whose "With Data" reads "No".
    virtual bool IsWithData();
    virtual bool IsWatchpointWithoutData();
    // A halting breakpoint that is precise: the job manager's answer for its
    // job (stored; on an error the tree's answer), the tree's for a job not
    // yet made, the stored answer once the job was removed.
    virtual bool IsPreciseBreak();
    // The named value as text after the halts and the jobs are brought up to
    // date: 0 when written, 1 without a job manager, a property or a value
    // (a location's address signed, in decimal).
    virtual std::int32_t GetPropertyValueText(const char* name, std::string& text);
    // The resource check of the job tree: an empty hook.
    virtual void CheckResources(bool first, bool second);

    // The job manager's notification: an "XTM Function" job reads its
    // counter into the tree; another job is triggered when the job manager
    // names its (added) job. Counted. 0.
    int HaltUpdate() override;

    // The enabling rules' parts (operation_enable.cpp). GetCategory: the
    // "Global Category" text (true), else the "Event Category" text (false);
    // null for none or a property that is no string. HasSeveralEvents: the
    // "Event Category" selects two events or more.
    bool GetCategory(const char** category);
    bool HasSeveralEvents();
    // True for a conflict, the reason as the last error: a trace job's "Trace
    // Type" against the enabled trace jobs', then the category rules.
    bool CheckTraceTypeConflict();
    bool CheckCategoryConflict();
    // After an add the server records the job's category; after a removal
    // it gives back only what this operation recorded.
    void ClaimCategory();
    void ReleaseCategory();
    // The text of "Trace Type"; null when it is missing or no string.
    const char* GetTraceTypeText();
    // "Global Category" locked while another job's item of that name keeps
    // it from this job.
    void ApplyGlobalCategoryLocks();
    // False when another job's item holds another category text and does not
    // list the job; true without such items.
    bool IsCategoryAllowed(const char* category, std::int32_t job);
    // What this operation recorded on the server.
    bool HasClaimedGlobalCategory() const { return claimedGlobalCategory_; }
    const std::vector<std::string>& CounterTypeNames() const { return counterTypes_; }

    // The counter-type walkers (Operation6Fun.cpp): the leaf names below a
    // boolean choice, every counter type of the database, the choice of that
    // name switched on within a choice tree, and a counter type written into
    // a job tree.
    void find_all_counter_choices(IProperty* property, std::vector<std::string>& types);
    void get_counter_types(std::vector<std::string>& types);
    bool set_counter_choice(IProperty* property, const char* type);
    bool set_counter_type(IProperty* tree, const char* type);

    OperationServer* Server() const { return server_; }
    IProperty* RootProperty() const { return rootProperty_; }
    IProperty* EnabledSnapshot() const { return enabledSnapshot_; }
    JobManagerInterface* JobManager() const { return jobManager_; }
    std::int32_t JobNumber() const { return jobNumber_; }
    bool IsTriggered() const { return triggered_; }
    bool IsRegistered() const { return registered_; }
    const std::string& EnabledJobTypeText() const { return enabledJobTypeText_; }
    const std::string& JobNameText() const { return jobNameText_; }
    bool IsJobNameEdited() const { return jobNameEdited_; }
    bool IsSystemTraceTypeRefreshed() const { return systemTraceTypeRefreshed_; }
    void SetSystemTraceTypeRefreshed(bool refreshed) { systemTraceTypeRefreshed_ = refreshed; }
    const std::vector<SubOperation*>& SubOperations() const { return subOperations_; }
    unsigned HaltUpdateCalls() const { return haltUpdates_; }
    // The address SetPrecisePCBreak stored last; 0 before.
    std::uint64_t PreciseBreakAddress() const { return precisePcAddress_; }

    // A counting job's type (false without a job manager or a string root).
    bool IsCounterJobType();
    // The module code of the first record of the function table (but the
    // root record 0x80000000) whose number a property of the tree carries;
    // 0 for none or without a job manager.
    std::uint32_t FindSystemTraceModule(IProperty* tree);
    // The number of the first record whose function name is the text of the
    // tree's "STM Trace Type" (else "Type"); -1 for none.
    std::int32_t GetSystemTraceModuleCode(IProperty* tree);
    // Of a system-trace root of two sub-properties or more, only the string
    // sub-properties whose value is "System" stay.
    static void KeepSystemChoicesOnly(IProperty* root);
    // Marks the event levels "Event 2" to "Event 4" below "Global Category"
    // open while every level above has a ticked choice, else closed (MarkEventLevel).
    void UpdateEventLevels();
    // Open: a description's trailing "=..." goes; closed: "=x" is appended
    // to a description without "=". Nothing for a property of another
    // library.
    static void MarkEventLevel(IProperty* level, bool open);
    // The first own sub-operation of the module code; null for none.
    SubOperation* FindOwnSubOperation(std::uint32_t moduleCode);

protected:
    // Off the job manager's list and its reference given back; the trees
    // released; out of the server's enabled list while registered; each
    // sub-operation released.
    ~Operation() override;

    // Runs a call into the property kit: a lumenToolsError leaves its text as
    // the last error, anything else kKitFailureText. False when it threw.
    bool KitCall(const std::function<void()>& call);
    // The job type code of the job type text; 0 without a job manager.
    std::int32_t JobType() const;
    // Keeps the tree the kit made (no reference yet) as the job tree with its
    // value as the job type text; a tree whose root is no string property is
    // ended and false answered.
    bool AdoptRoot(IProperty* made);
    // The handed-back tree of a system-trace function goes to its
    // sub-operation (found, or made by the cache: an own one joins the
    // list); false when it names none or none is made.
    bool SetSystemTraceProperties(IProperty* handedBack);
    // An edited "Job Name" is the user's from then on; an unedited one
    // follows a change of the job type.
    void UpdateJobName(bool typeChanged);
    // A counting job's "Signal Type": "Level High" and locked while "CPU
    // execution clock cycles" or "CPU Cycles" is ticked, else unlocked.
    void LockSignalTypeForCycles();
    // The job tree of a system-trace module: the cross-trigger family's
    // enabled tree when its shared sub-operation has one, then a copy of the
    // tree of the operation's own sub-operation of the module it names.
    void GetSystemTraceTree(std::uint32_t code);
    // "Trace Type" locked, with its sub-properties unavailable, while the
    // shared sub-operation of the code is enabled for another module than
    // the enabled tree names; else freed. Nothing without that
    // sub-operation.
    void LockTraceTypeWhileShared(std::uint32_t code);
    // The job tree made a breakpoint for a precise break: false, with nothing
    // changed, when the breakpoint is not precise or the database has no
    // "Breakpoint".
    bool MakePreciseBreakTree();
    // Then "Location" gets the address through the kit's cast of that width
    // and every 32-bit location of the tree its low half; the address is
    // stored. False when nothing was made or the tree has no "Location".
    template <typename Location, typename Address>
    bool SetPreciseBreakAt(Location* (*cast)(IProperty*), Address address);
    // A system-trace module's target: the server's host target for the
    // cross-trigger family, else the system-profiling target.
    IHostTarget* SystemTraceTarget(std::uint32_t code) const;
    // The module's sub-operation: the own one for a number with the own bit,
    // else the shared one; else one the cache makes (made), an own one
    // joining the own list. Null when none is made.
    SubOperation* SystemTraceSubOperation(std::uint32_t code, bool& made);
    // The roads of Enable: the XTM counter (false when no XTM sub-operation
    // is made, the result in enabled), the system-trace module and the job
    // manager's job added and removed.
    bool EnableXtmCounter(bool enable, bool& enabled);
    bool EnableSystemTraceModule(std::uint32_t code, bool enable);
    bool AddJob();
    bool RemoveJob();
    // Reads an XTM counter (0 to 31) into the tree through a new XTM
    // sub-operation.
    void ReadXtmCounter();
    // The precise-breakpoint test, with or without the output trigger.
    bool IsPreciseProgramBreak(bool outputTrigger) const;
    // The address of "Location" through the kit's cast of that width, when
    // it offers it and the output is not null.
    template <typename Location, typename Address>
    void ReadLocation(Location* (*cast)(IProperty*), Address* address) const;

    OperationServer* server_ = nullptr;
    IProperty* rootProperty_ = nullptr;
    IProperty* enabledSnapshot_ = nullptr;
    std::string lastError_;
    std::string handedOutError_;
    std::string jobTypeText_;
    std::string enabledJobTypeText_;
    std::uint64_t precisePcAddress_ = 0;
    bool triggered_ = false;
    // -1 no job, -2 removed, else the job manager's number.
    std::int32_t jobNumber_ = -1;
    // In the server's enabled list.
    bool registered_ = false;
    JobManagerInterface* jobManager_ = nullptr;
    bool isCounter_ = false;
    bool preciseAnswer_ = false;
    bool jobNameEdited_ = false;
    std::string jobNameText_;
    bool systemTraceTypeRefreshed_ = false;
    // Each held with one reference.
    std::vector<SubOperation*> subOperations_;
    bool errorFlag_ = false;
    std::vector<std::string> counterTypes_;
    std::string selectedCounterType_;
    unsigned haltUpdates_ = 0;
    // What the last enable recorded on the server, given back by the next
    // disable alone.
    bool claimedGlobalCategory_ = false;
    bool countedEventCategory_ = false;
    bool countedTraceType_ = false;
    // The count NumAvailableCounterTypes last answered: the host's array.
    std::uint32_t reportedCounterTypes_ = 0;
};

}  // namespace TargetOperations
