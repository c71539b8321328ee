// The event-triggering operation server of one CPU, as the host gets it from
// GetOperationServer: Create works out the CPU's database key from the host's
// CPU id, makes and completes its property database, and builds the server
// (the Arm form for the entity name "lumenarm_api") over a new job manager
// interface; the constructor reads the CPU's cross-triggering groups from the
// device data. The last server to go forgets the process-wide targets and
// tables (setup_services.h).
//
// The host's faces: TargetOperations::IOperationServer (its operations come
// later: the name "EVX", no operation, no property), SyncSetup::ISyncMode2
// (the global-breakpoint groups; the rest answers "The target device does
// not support sync mode") and SyncSetup::IStepPastBp (the same text).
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

// The host's callback for a server that goes (or whose creation failed once
// its database was made): the cookie and the target it was made with.
using HostReleaseCallback = void (*)(std::uint32_t cookie, IHostTarget* target);

// A cross-trigger group and the channels it may use.
struct ChannelGroupRecord {
    std::int32_t group = 0;
    std::vector<std::int32_t> channels;
};

// What the sync slots answer until sync mode is served.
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
    IOperation* CreateOperation() override;
    unsigned GetNumOperations() override;
    void GetOperations(IOperation** operations) override;
    unsigned GetNumHaltingOperations() override;
    void GetHaltingOperations(IOperation** operations) override;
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
    const char* SetSyncHalt(bool enable, unsigned group) override;
    bool QuerySyncFlag() override;
    const char* SetSyncRun() override;
    const char* QuerySyncText() override;
    const char* ClearSyncRun() override;
    const char* SetGlobalBreakpoint(unsigned flag) override;
    const char* BeginStepPastBp() override;
    const char* EndStepPastBp() override;

    // The sync groups: their number, and a group's number (0xFFFFFFFF past
    // the count).
    virtual unsigned GetNumSyncRunGroups();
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

    JobManagerInterface* jobManager_;
    // Operations that hold a job, in enabling order; not owned.
    std::vector<Operation*> enabledOperations_;
    std::vector<DisabledItem*> disabledItems_;
    std::uint32_t enableSequence_ = 0xFFFFFFFF;
    std::int32_t coreKind_ = 0;
    std::vector<std::uint32_t> traceJobs_;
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
};

// The server of an Arm core; it differs in the operations it makes.
class ARMOperationServer : public OperationServer {
public:
    using OperationServer::OperationServer;

protected:
    ~ARMOperationServer() override = default;
};

}  // namespace TargetOperations
