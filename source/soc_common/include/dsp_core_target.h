// The frame every DSP core target shares (the DSP core's Q5CoreTarget_t of
// both SoC generations, the vector-DSP core's TargetQ9_t of the third): the
// target, job-manager and cross-trigger faces, the event-triggering driver
// opened on the first job, the small job hooks (job removal, precise
// breakpoints, which job halted the core) and the event categories of
// event-trace jobs. Build is the core kind's traits: its call table,
// settings record, job-status record and whether its jobs may change while
// the core runs (Q5Build in q5_core_target.h, the vector-DSP core's Q9Build
// in the third-generation platform). A DspCoreKind_t names the target class
// in the logs and texts and gives its property database and error base.
//
// The member definitions are in dsp_core_target_definitions.h, included by
// the one source file of each build that instantiates the frame for it.
//
// The target reaches its driver only through the call table it was made
// with; the device makes its targets over the driver's exports. A target
// owns its driver handle and closes it when destroyed. No exception leaves a
// hook: it is logged at level 1 and the hook answers -1 or false.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "dsp_job_settings.h"
#include "job_base.h"
#include "target_access.h"
#include "target_base.h"
#include "xtrig_types.h"

namespace EvxTrace {
namespace SocCommon {

class SocDevice_t;

// How a DSP core target kind names itself and reports: its class as the log
// records name it ("EvxTrace::Corvane3::TargetQ5_t") and as texts name it
// ("TargetQ5_t"), its property database, and the base its job reports add
// to a driver code (0: none).
struct DspCoreKind_t {
    const char* qualifiedName;
    const char* className;
    const char* database;
    std::int32_t errorBase;
    // Whether only trace jobs with event trace keep their event-bit names
    // and set the event-trace summary. Else every trace on, start and
    // include job does, and one without event trace sets the summary to 0.
    bool eventTraceSummaryOnly = false;

    // "<qualifiedName>::<operation>", the function a log record names.
    std::string FunctionName(const char* operation) const
    {
        return std::string(qualifiedName) + "::" + operation;
    }
};

// One event counter of the unit: its last value, the job that owns it (-1
// none) and its overflow flag.
struct CounterOwner_t {
    std::uint32_t value = 0;
    std::int32_t job = -1;
    bool overflow = false;
};

template <typename Build>
class DspCoreTarget_t : public TargetBase_t, public JobBase_t, public XTrigger_t {
public:
    using Calls = typename Build::Calls;
    using JobSettings_t = typename Build::Settings;

    // Closes the driver when it is open.
    ~DspCoreTarget_t() override;

    const DspCoreKind_t& Kind() const { return kind_; }

    bool IsModifiableWhileRunning() override { return Build::kModifiable; }
    bool IsModifiableRegardlessOfExecution() override { return Build::kModifiable; }
    // The property kit's answer for the kind's database, unchanged.
    std::int32_t LoadEvxDatabase() override;
    JobBase_t* GetEvxJobManager() override { return this; }
    bool SupportsDebug() override { return true; }
    bool SupportsTrace() override { return true; }

    bool IsDriverConnected() const { return driverConnected_; }
    // True at once when the driver is open, else ConnectDriver's answer.
    bool EnsureDriverConnected(JobErrorCallback* callback);

    // Keeps a programmed event-trace job's event-bit names and summary.
    void StoreEventCategories(std::int32_t job, const JobSettings_t& settings);
    void RefreshEventCategories() { categories_.Refresh(); }
    const EventCategoryStore_t& EventCategories() const { return categories_; }

    const CounterOwner_t& CounterOwner(int counter) const { return counterOwner_[counter]; }

protected:
    // Throws std::runtime_error for a null device; the device's lookup
    // errors pass on. The kind outlives the target.
    DspCoreTarget_t(SocDevice_t* device, const std::string& name, const DspCoreKind_t& kind, const Calls& calls);

    // Opens the driver: the kind's bundles, then its open. False after a
    // report through ProcessError.
    virtual bool ConnectDriver(JobErrorCallback* callback) = 0;
    // What every successful open sets: no counter owned, connected.
    void DriverOpened();
    // Closes an open driver; each kind calls it before its bundles go.
    void CloseDriver();
    // The SoC device, or null.
    SocDevice_t* Device() const;
    // The CPU name when no adapter supplies one: the component name.
    void NameCpuAfterComponent();

    bool _JobInit(JobErrorCallback* callback) override;
    std::int32_t _JobRemove(std::int32_t jobId, JobErrorCallback* callback) override;
    bool _IsPreciseBP(std::int32_t jobId, JobErrorCallback* callback) override;
    bool _HasPreciseBP(IProperty* root, JobErrorCallback* callback) override;
    std::int32_t _GetDefaultPcSize() override { return 0; }
    std::int32_t _GetWhatJobCausedHalt(JobErrorCallback* callback) override;

    // Breakpoint and watchpoint jobs (dsp_breakpoint_jobs.cpp): the driver's
    // job number, or -1 with nothing of the job left in the driver.
    std::int32_t _JobHardwareWatchpoint(IProperty* property, JobErrorCallback* callback) override;
    std::int32_t _JobHardwareBreakpoint(IProperty* root, JobErrorCallback* callback) override;
    std::int32_t _JobChainedBreakpoint(IProperty* root, JobErrorCallback* callback) override;
    std::int32_t _JobWatchdogBreakpoint(IProperty* root, JobErrorCallback* callback) override;
    // Counting jobs and their count (dsp_profile_jobs.cpp), and the jobs
    // that switch the core's own trace streams (dsp_trace_jobs.cpp).
    std::int32_t _JobGetCounterValue(std::int32_t jobId, std::uint64_t* count, std::uint8_t* overflow,
                                     JobErrorCallback* callback) override;
    std::int32_t _JobProfileCycle(IProperty* root, JobErrorCallback* callback) override;
    std::int32_t _JobProfileEvent(IProperty* root, JobErrorCallback* callback) override;
    std::int32_t _JobProfileDataAccess(IProperty* root, JobErrorCallback* callback) override;
    std::int32_t _JobCoreTraceOn(IProperty* root, JobErrorCallback* callback) override;
    std::int32_t _JobCoreTraceStart(IProperty* root, JobErrorCallback* callback) override;
    std::int32_t _JobCoreTraceStop(IProperty* root, JobErrorCallback* callback) override;
    std::int32_t _JobCoreTraceInclude(IProperty* root, JobErrorCallback* callback) override;
    std::int32_t _JobCoreTraceExclude(IProperty* root, JobErrorCallback* callback) override;
    std::int32_t _JobCoreTraceInsertTriggerMarker(IProperty* root, JobErrorCallback* callback) override;
    std::int32_t _JobCoreTraceEndAll(IProperty* root, JobErrorCallback* callback) override;

    const DspCoreKind_t& kind_;
    const Calls& calls_;
    std::uint32_t evxHandle_ = 0;
    std::array<CounterOwner_t, 2> counterOwner_;
    bool driverConnected_ = false;
    // The name _GetCpuInfo hands out.
    char cpuName_[1024] = {};

private:
    EventCategoryStore_t categories_;
};

}  // namespace SocCommon

// The third-generation platform's code names them as before.
namespace Corvane3 {
using SocCommon::CounterOwner_t;
using SocCommon::DspCoreKind_t;
using SocCommon::DspCoreTarget_t;
}  // namespace Corvane3

}  // namespace EvxTrace
