// The event-triggering operation server of one CPU, as the host gets it from
// GetOperationServer: Create works out the CPU's database key from the host's
// CPU id, makes and completes its property database, and builds the server
// (the Arm form for the entity name "lumenarm_api") over a new job manager
// interface; the constructor reads the CPU's cross-triggering groups from the
// device data. The last server to go forgets the process-wide targets and
// tables (setup_services.h).
//
// The host's faces: TargetOperations::IOperationServer (the name "EVX", new
// operations and loose properties, the enabled and the triggered operations),
// SyncSetup::ISyncMode2 (global breakpoints, sync run and sync mode, over
// the cross-triggering module's groups, sync_mode.cpp) and
// SyncSetup::IStepPastBp (the global breakpoint lifted while a CPU steps).
//
// The operations keep the server's lists through its internal operations:
// the enabled operations (by job number, in enabling order, not owned), the
// category items the jobs hand out (owned), the trace jobs, the shared trace
// type and event category texts with their users, and the watch points
// suspended while another is added.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "EvxPropertyKit.h"
#include "HostTarget.h"
#include "SyncSetup.h"
#include "TargetOperationsHost.h"

namespace TargetOperations {

class DisabledItem;
class JobManagerInterface;
class Operation;
class SubOperation;

// The host's callback for a server that goes (or whose creation failed once
// its database was made): the cookie and the target it was made with.
using HostReleaseCallback = void (*)(std::uint32_t cookie, IHostTarget* target);

// A cross-trigger group and the channels it may use.
struct ChannelGroupRecord {
    std::int32_t group = 0;
    std::vector<std::int32_t> channels;
};

// What the sync slots answer when the cross-trigger sub-operation cannot be
// found or made.
inline constexpr const char* kNoSyncModeText = "The target device does not support sync mode";

class OperationServer : public ReferenceCount,
                        public IOperationServer,
                        public SyncSetup::ISyncMode2,
                        public SyncSetup::IStepPastBp {
public:
    // A new server for the host's target with its reference count as made
    // (one reference, the host's); null for a null target, the first SMP
    // partner, a CPU without a database, or a failed set-up.
    static IOperationServer* Create(IHostTarget* target, std::uint32_t cookie, HostReleaseCallback onRelease);

    // Holds the job manager interface's reference (null allowed) and asks it
    // for its CPU; reads the core kind, clears the system-profiling SoC's
    // use cases and reads the cross-triggering groups. What the target, the
    // interface or the device data throw passes.
    OperationServer(IHostTarget* target, std::int32_t database, std::uint32_t cookie, HostReleaseCallback onRelease,
                    JobManagerInterface* jobManager, std::int32_t xtmModules);

    OperationServer(const OperationServer&) = delete;
    OperationServer& operator=(const OperationServer&) = delete;

    // The silicon version of an Arm-family core of sub-family 0 to 2 from its
    // GLAC_VERSION register: 0 for a register reading 0xFFFFFFFF or a value
    // of no known form; -1 for another core, no such register or a failed
    // read.
    static std::int32_t ReadGlacVersion(IHostTarget* target);
    // Whether the debug port's DP_ID tells the second silicon variant; false
    // when the read fails (logged) or throws.
    static bool IsDpIdMatch(IHostTarget* target);
    // The DSP megamodule type of the target's device (DEV_CHAR_HEXMODTYPE);
    // 0 without one.
    static std::int32_t ReadHexmodType(IHostTarget* target);

    // 3 IOperationServer, 7 IReferenceCount, 11 and 17 IStepPastBp, 12 and
    // 16 ISyncMode, 18 ISyncMode2, each with a reference; null otherwise.
    void* QueryInterface(ReferenceCounting::_ClassID id) override;

    const char* GetServerName() override;
    // An operation with its job tree from the server's database (also when
    // the database gives none), with the maker's reference for the host;
    // while a system-profiling target is known its system-trace types count
    // as refreshed. Null when it cannot be allocated.
    IOperation* CreateOperation() override;
    // The enabled operations: their number, and the operations in enabling
    // order, each with one reference. The host sizes the array by the count:
    // no more entries are written than the count call last answered.
    unsigned GetNumOperations() override;
    void GetOperations(IOperation** operations) override;
    // The same for the enabled operations whose job triggered, packed from
    // the first entry.
    unsigned GetNumHaltingOperations() override;
    void GetHaltingOperations(IOperation** operations) override;
    // Loose properties of the kit named as given, description "", as their
    // attachable face with one reference; null when the kit's property is
    // none. The page is not used; what the kit throws passes.
    IAttachableProperty* CreateLocationProperty2(const char* name, std::uint64_t location, unsigned page) override;
    IAttachableProperty* CreateLocationProperty(const char* name, unsigned location, unsigned page) override;
    IAttachableProperty* CreateStringProperty(const char* name, const char* value) override;
    IAttachableProperty* CreateIntegerProperty(const char* name, std::uint64_t value) override;
    IAttachableProperty* CreateBooleanProperty(const char* name, bool value) override;
    IAttachableProperty* CreateProperty(const char* name) override;

    // The global-breakpoint groups: their number, and a group's number
    // (0xFFFFFFFF past the count).
    unsigned GetNumSyncGroups() override;
    unsigned GetSyncGroup(unsigned index) override;
    // The global breakpoint of the group set or cleared: the lumen job (SMP
    // CPU name ""; the group plays no part), the database's "Global
    // Breakpoint" template and the job ("XTRIG"), or a unit-routes channel
    // of the group claimed (or reused) in the cross-trigger sub-operation,
    // the route named after the SMP CPU name ticked and the units
    // programmed; given back when off and no other route uses it.
    const char* SetSyncHalt(bool enable, unsigned group) override;
    // Always false.
    bool QuerySyncFlag() override;
    // SetGlobalBreakpoint(1).
    const char* SetSyncRun() override;
    // The cross-trigger sub-operation programmed for sync run; the step text
    // (not cleared first) or null.
    const char* QuerySyncText() override;
    // The global breakpoint armed again: "XTRIG" switches its template off
    // and on, the other names clean the cross-trigger units up; null while
    // none is set.
    const char* ClearSyncRun() override;
    // Sync mode for the first sync group (flag 1 sets the routes, any other
    // clears them): a cross-unit channel claimed or reused and the sync
    // CPU's route ticked; nothing is programmed. Null for "" and "XTRIG" and
    // without a sync group channel.
    const char* SetGlobalBreakpoint(unsigned flag) override;
    // The global breakpoint lifted for a step (its job number kept) and set
    // again; null at once while none is set.
    const char* BeginStepPastBp() override;
    const char* EndStepPastBp() override;

    // A plain operation (on either server kind) with its job tree from the
    // root template of a property file, the maker's reference for the host;
    // null when it cannot be allocated.
    virtual IOperation* CreateOperationFromFile(const char* fileName);
    // The sync groups: their number, and a group's number (0xFFFFFFFF past
    // the count).
    virtual unsigned GetNumSyncRunGroups();

    // The job manager with one more reference, which the caller keeps; null
    // without one.
    JobManagerInterface* GetJobManager();
    // Puts the operation at the end of the enabled list, in place of an entry
    // of the same job number; true when it is then the only entry. False for
    // null, and when it replaced an entry.
    bool AddEnabledOperation(Operation* operation);
    // Removes the first entry of the operation's job number; always false.
    bool RemoveEnabledOperation(Operation* operation);
    // Takes the item a job handed out. An item of the same property name and
    // value takes over its first job (and its mark) instead, and the new item
    // goes. The number of items.
    std::uint32_t AddDisabledItem(DisabledItem* item);
    // Takes the job off every item; an item left without a job is gone.
    void RemoveJobFromDisabledItems(std::int32_t job);
    // The items that name a job other than this one, but for a "Global
    // Category" "System" item of one job: their number, and the items, into
    // an array of that size; the number written.
    std::uint32_t GetNumDisabledItems(std::int32_t job);
    std::uint32_t GetDisabledItems(DisabledItem** items, std::int32_t job);
    void AddTraceJob(std::int32_t job);
    // Removes the first entry of the job; nothing when it is absent.
    void RemoveTraceJob(std::int32_t job);
    std::uint32_t GetNumTraceJobs() const;
    bool IsTraceJob(std::int32_t job) const;
    // The shared texts: setting one stores it and adds a user; releasing
    // takes a user off (never below 0) and empties the text when none is
    // left.
    void SetTraceTypeText(const char* text);
    void ReleaseTraceTypeText();
    void SetEventCategoryText(const char* text);
    void ReleaseEventCategoryText();
    const std::string& TraceTypeText() const { return traceTypeText_; }
    std::uint32_t TraceTypeUsers() const { return traceTypeUsers_; }
    const std::string& GlobalEventCategoryText() const { return globalEventCategoryText_; }
    // The "Global Category" the enabled jobs of a global category claimed;
    // "" for none.
    const std::string& ClaimedGlobalCategoryText() const { return claimedGlobalCategoryText_; }
    void SetClaimedGlobalCategoryText(const char* text) { claimedGlobalCategoryText_ = text != nullptr ? text : ""; }
    // Advanced by each job added or removed.
    void AdvanceEnableSequence() { ++enableSequence_; }
    std::uint32_t EnableSequence() const { return enableSequence_; }
    std::uint32_t EventCategoryUsers() const { return eventCategoryUsers_; }
    // Whether an enabled operation of another job number traces with data.
    bool IsWithDataInUse(std::int32_t job);
    // Takes the jobs of the other enabled watch points off (resume false) and
    // gives them back with the numbers they had (resume true), around the
    // addition of the job's own. Core kind 1 suspends only the first watch
    // point without data; other kinds every other enabled operation. The
    // numbers are kept for the process.
    void SuspendOtherWatchpoints(std::int32_t job, bool resume);
    const std::vector<Operation*>& EnabledOperations() const { return enabledOperations_; }
    const std::vector<DisabledItem*>& DisabledItems() const { return disabledItems_; }
    virtual unsigned GetSyncRunGroup(unsigned index);

    IHostTarget* HostTarget() const { return target_; }
    std::int32_t PropertyDatabase() const { return database_; }
    JobManagerInterface* JobManager() const { return jobManager_; }
    std::int32_t XtmModules() const { return xtmModules_; }
    // 1 or 2 for the raw CPU id's block among the core-kind blocks, else 0.
    std::int32_t CoreKind() const { return coreKind_; }
    const std::vector<ChannelGroupRecord>& GlobalBreakpointGroups() const { return globalBreakpointGroups_; }
    const std::vector<ChannelGroupRecord>& SyncGroups() const { return syncGroups_; }
    const std::string& SmpCpuName() const { return smpCpuName_; }
    std::uint32_t GlobalBreakpointCpuId() const { return globalBreakpointCpuId_; }
    std::uint32_t SyncCpuId() const { return syncCpuId_; }
    // -1 while no global breakpoint is set; 0 or lumen's job number.
    std::int32_t GlobalBreakpointJob() const { return globalBreakpointJob_; }

protected:
    // Releases the interface, the disabled items and the database, calls the
    // host's callback and counts the server down; the last server forgets
    // the process-wide targets and tables and gives the device identifier
    // back.
    ~OperationServer() override;

private:
    // Empties the system-profiling SoC's bus-watch and statistics use cases.
    void ClearSystemTraceUseCases();
    // The groups and CPU ids of the device's cross-triggering module.
    void ReadCrossTriggering();
    // The process-wide cross-trigger sub-operation; made for this server
    // when asked and none exists. Null when there is none.
    SubOperation* CrossTriggerSubOperation(bool make);
    // The "XTRIG" way of the global breakpoint.
    const char* SetGlobalBreakpointTemplate(bool enable);
    // The step past a breakpoint: its preparation (false) or its end.
    const char* StepPastBreakpoint(bool finish);

    JobManagerInterface* jobManager_;
    // Operations that hold a job, in enabling order; not owned.
    std::vector<Operation*> enabledOperations_;
    std::vector<DisabledItem*> disabledItems_;
    std::uint32_t enableSequence_ = 0xFFFFFFFF;
    std::int32_t coreKind_ = 0;
    std::vector<std::int32_t> traceJobs_;
    std::string traceTypeText_;
    std::uint32_t traceTypeUsers_ = 0;
    const std::uint32_t cookie_;
    const std::int32_t database_;
    const HostReleaseCallback onRelease_;
    IHostTarget* const target_;
    const std::int32_t xtmModules_;
    std::uint32_t globalBreakpointCpuId_ = 0;
    std::uint32_t syncCpuId_ = 0;
    std::string smpCpuName_;
    std::int32_t globalBreakpointJob_ = -1;
    std::vector<ChannelGroupRecord> globalBreakpointGroups_;
    std::vector<ChannelGroupRecord> syncGroups_;
    std::string globalEventCategoryText_;
    std::string claimedGlobalCategoryText_;
    std::uint32_t eventCategoryUsers_ = 0;
    // What GetNumOperations and GetNumHaltingOperations last answered: the
    // sizes of the host's arrays.
    std::uint32_t reportedOperations_ = 0;
    std::uint32_t reportedHaltingOperations_ = 0;
};

// The server of an Arm core; it differs in the operations it makes.
class ARMOperationServer : public OperationServer {
public:
    using OperationServer::OperationServer;

    // An ARMOperation with its job tree from the server's database, the
    // maker's reference for the host; its system-trace types are not marked
    // refreshed. Null when it cannot be allocated.
    IOperation* CreateOperation() override;

protected:
    ~ARMOperationServer() override = default;
};

}  // namespace TargetOperations
