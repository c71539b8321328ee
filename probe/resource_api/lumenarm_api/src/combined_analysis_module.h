// The analysis system of one Arm CPU: built over the host's target adapter
// and device database, it finds out which kind of Arm core the CPU is and
// which debug resources the core offers, and owns one resource object per
// resource found (combined_analysis_module.cpp). The host's job trees are
// converted into entities (job_tree_conversion.cpp), fitted onto those
// resources, programmed, released and read after a halt
// (job_allocation.cpp).
//
// One thread at a time calls into a system; two systems share nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "EmuTgtLink.h"
#include "JobTreeNode.h"
#include "analysis_resource.h"
#include "analysis_system_state.h"
#include "chip_id_lookup.h"
#include "emu_pin_manager.h"
#include "etm_event.h"
#include "etm_register_file.h"
#include "job_model.h"

namespace LumenArm {

// What ConvertJobTree answers.
constexpr int kJobTreeConverted = 0;
// A state whose first node is not an IF of a state.
constexpr int kJobTreeNotConvertible = 7;

// The core kind of a processor the library does not know.
constexpr int kCoreKindUnknown = 0;
// The ARM11 kind of core, whose breakpoints, watchpoints and trigger
// control are read from "BPWP_*" registers.
constexpr int kCoreKindArm11 = 3;

// The kind of Arm core of a processor description of the host's numbering
// (HostProcessorNumbers.h): from an eight-digit number of the Arm-core
// family, digits 4 and 5; else from a descriptor of that family,
// (descriptor >> 10) & 0xEFF; else kCoreKindUnknown.
int CoreKind(uint32_t number, int32_t descriptor);

class CCombinedAnalysisModule {
public:
    // Builds the system of the CPU behind the adapter, which the host owns
    // and keeps alive for the system's life; the device database is read
    // only here and may be null (then no cross-trigger interface is found).
    // Without a processor description the core kind is unknown, and nothing
    // is discovered. Exceptions of the adapter and the database pass.
    CCombinedAnalysisModule(Qx::Kel::Lumen::TargetAdapter* target, Qx::Kel::Trace::DeviceDatabase* devices);
    ~CCombinedAnalysisModule();
    CCombinedAnalysisModule(const CCombinedAnalysisModule&) = delete;
    CCombinedAnalysisModule& operator=(const CCombinedAnalysisModule&) = delete;

    // Whether the core may be used: always but for core kind 1, whose
    // "REG_SYSTEM_TARGET_CONFIG" must be found, read and have bit 10 set.
    bool IsAdvancedModeOn();
    // Sets ctiBase and ctiPage from the CPU's record in the database
    // ("DEV_CHAR_LOCAL_CTI_BASE", "DEV_CHAR_LOCAL_CTI_PAGE", hexadecimal;
    // 0 when empty); whether a base was found.
    bool LocateCti(Qx::Kel::Trace::DeviceDatabase* devices);

    // Stores the job number, then appends the tree's entities to the list:
    // kJobTreeConverted, or kJobTreeNotConvertible when a state cannot be
    // converted, the entities made before it left in the list for the
    // caller. Only reads the tree and keeps nothing of it.
    int ConvertJobTree(const JobTreeNode* root, EntityList& entities, int jobNumber);

    // What the host's ProgramLUMENUNIT asks of the system: the tree
    // converted, dumped and programmed as the job. 0, or -1 with the error
    // text (one of the library's constants); the jobs that hold resources
    // the job needed are appended to blockingJobs. JobError, and what the
    // adapter throws, pass.
    int ProgramJobTree(const JobTreeNode* root, int job, std::vector<int>& blockingJobs, const char*& error);
    // What ProgramLUMENUNITInTestMode asks: whether the job would fit, with
    // nothing left allocated. 0, or -1 with the error text.
    int TestJobTree(const JobTreeNode* root, int job, const char*& error);

    void SetTestMode(bool on);
    // Offers the entities to the resources: kResultDone when every entity's
    // condition is taken, else kResultFailed with the jobs blocking the
    // first entity left appended to blockingJobs (once each, never the
    // system's own job). Records every resource that took a part of the job.
    int AllocateJob(EntityList& entities, std::vector<int>& blockingJobs, bool useTestUnits);
    // Allocates the job and has every resource program itself, each between
    // the adapter's HostOperation12 and HostOperation13; false, with the
    // job's resources reset, when the job does not fit. A resource failing
    // to program throws JobError (kTargetAccessFailed); the resources
    // programmed before it stay so under the job, which the host releases.
    bool ProgramJob(EntityList& entities, std::vector<int>& blockingJobs);
    // Whether the job fits the test units, its allocations undone.
    bool TestJob(EntityList& entities);
    // Every resource releases what serves the job.
    void ReleaseJob(int job);
    // Before the CPU runs; 0.
    int PreRun();
    // After a halt: the first job a resource says stopped the CPU, else -1.
    // Every resource is asked: they latch their state at this call.
    int GetStopCpuJobNumber();
    bool HasPreciseHWBP(bool flag);
    bool IsPreciseHWBP(int job);
    // Every counter reads its value; 0.
    int HaltRefresh();
    // The value and overflow flag of the job's counter or timer:
    // kResultDone, or kResultFailed when none answers.
    int ReadCounterValue(int job, int counterId, uint64_t& value, bool& overflow);
    int ReadTimerValue(int job, int timerId, uint64_t& value, bool& overflow);

    // The job being converted or programmed.
    int jobNumber = 0;
    int coreKind = kCoreKindUnknown;
    // The host's; never null.
    Qx::Kel::Lumen::TargetAdapter* const target;
    // The register access of the trace macrocell that the register file
    // made; null once the file is gone.
    Qx::Kel::Lumen::TgtAccess* etmAccess = nullptr;
    // The trace macrocell's registers, made first and owned by the system:
    // the ETM and PTM resources refer to it, so it outlives them. Deleted at
    // once when its Init fails.
    std::unique_ptr<CETMRegFile> registerFile;
    CEmuPinMgr pinManager;
    // The adapter's description; null when it has none.
    Qx::Kel::Lumen::ProcessorInfo* processorInfo = nullptr;
    // What the resources program together; they hold references to it, so
    // it is declared before them and outlives them.
    AnalysisSystemState systemState;
    // Every resource but the Glacis units, in allocation and programming
    // order.
    ResourceList resources;
    // The counters of resources that answer counter reads and refresh at a
    // halt; not owned.
    std::vector<CCounterTimer*> counters;
    // The trace macrocell's counters among the resources, which its events
    // refer to; not owned.
    EtmCounterList etmCounters;
    // The Glacis units of real jobs, and a second object of each for test
    // mode.
    ResourceList glacisUnits;
    ResourceList glacisTestUnits;
    // Whether the job is only checked (ProgramLUMENUNITInTestMode).
    bool testMode = false;
    // Counter reads look in counters first.
    bool countersFirst = true;
    // The core kind's allocation starts with the Cortex-M phase.
    bool cortexM = false;
    // The core's local cross-trigger interface; base 0 for none.
    uint32_t ctiBase = 0;
    uint32_t ctiPage = 0;

private:
    // The resources of the core kind.
    void Discover();
    // The embedded watchpoint units of a core of kind 1 or 2: those
    // "REG_ANALYSIS_RESOURCE_AVAIL" reports, or where it is not found, those
    // of the "REG_GLACIS" type.
    void DiscoverEmbeddedWatchpoints();
    // The Glacis units the version register announces, each in glacisUnits
    // and again in glacisTestUnits; the run counters are added after the
    // breakpoint units and counters, or alone when the version record cannot
    // be read.
    void DiscoverGlacisUnits(const std::function<void(bool versionRead)>& addRunCounters);
    // That many external run counters, in resources and counters.
    void AddRunCounters(int count);
    // A Cortex-M core's comparators (kind 10), or its comparators, DWT
    // counters, DWT event trace and ITM trace (kind 14), after the trace
    // enable; a register missing or unreadable ends the discovery there.
    void DiscoverCortexM();
    // The id of a register of the target found (the lookup answering 0).
    std::optional<uint32_t> FindTargetRegister(const char* name);
    // The trace macrocell's power-up, then its resources.
    void PowerUpEtm();
    void PowerUpPtm();
    // The event resources and counters of the macrocell whose control
    // register reads the value, with the configuration code of the register
    // named; none when the register file's Init fails (the file is deleted
    // then).
    void BuildTraceMacrocellResources(uint32_t control, const char* configurationName);
    // The id of a register of the macrocell's access found (the lookup
    // answering 0).
    std::optional<uint32_t> FindEtmRegister(const char* name);
    // Frees every resource the job's allocation recorded or that still holds
    // an allocation for the job.
    void UndoAllocation(const EntityList& entities);
    // Asks a resource to program itself between the adapter's two calls.
    int ProgramBracketed(CARMAnalysisResource& resource);

    // The resources that took a part of the last job allocated.
    std::vector<CARMAnalysisResource*> jobResources_;
};

}  // namespace LumenArm
