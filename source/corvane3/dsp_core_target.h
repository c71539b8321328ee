// The frame both DSP core targets share (TargetQ5_t for the DSP core,
// TargetQ9_t for the vector-DSP core): the target, job-manager and
// cross-trigger faces, the event-triggering driver opened on the first job,
// the small job hooks (job removal, precise breakpoints, which job halted
// the core) and the event categories of event-trace jobs. Build is the core
// kind's traits: its call table, settings record, job-status record and
// fixed texts (Q5Build, Q9Build in target_q5.h and target_q9.h).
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
namespace Corvane3 {

class Corvane3Device_t;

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
    // errors pass on.
    DspCoreTarget_t(Corvane3Device_t* device, const std::string& name, const Calls& calls);

    // Opens the driver: the kind's bundles, then its open. False after a
    // report through ProcessError.
    virtual bool ConnectDriver(JobErrorCallback* callback) = 0;
    // What every successful open sets: no counter owned, connected.
    void DriverOpened();
    // Closes an open driver; each kind calls it before its bundles go.
    void CloseDriver();
    // The third-generation device, or null.
    Corvane3Device_t* Device() const;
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

    const Calls& calls_;
    std::uint32_t evxHandle_ = 0;
    std::array<CounterOwner_t, 2> counterOwner_;
    bool driverConnected_ = false;
    // The name _GetCpuInfo hands out.
    char cpuName_[1024] = {};

private:
    EventCategoryStore_t categories_;
};

}  // namespace Corvane3
}  // namespace EvxTrace
