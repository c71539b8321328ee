// The member definitions of the DSP core targets' frame (dsp_core_target.h)
// and of its job hooks (dsp_breakpoint_jobs.h, dsp_profile_jobs.h,
// dsp_trace_jobs.h). Only the one source file of a build that instantiates
// the frame includes it:
//
//     #include "dsp_core_target_definitions.h"
//     template class SocCommon::DspCoreTarget_t<Q9Build>;
#pragma once

#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

#include "EvxPropertyKit.h"
#include "dsp_breakpoint_jobs.h"
#include "dsp_core_target.h"
#include "dsp_profile_jobs.h"
#include "dsp_trace_jobs.h"
#include "platform_log.h"
#include "soc_device.h"

namespace EvxTrace {
namespace SocCommon {

namespace DspFrame {

// Runs a hook's body; an exception is logged at level 1 under the hook's
// name and the hook answers the fallback.
template <typename Result, typename Body>
Result Guarded(const std::string& function, Result fallback, Body&& body)
{
    // The result type comes from the fallback, so the body's answer is converted to it: false
    // makes a bool hook, -1 an integer one. A caller can't tell a caught exception from an
    // ordinary failure by the answer alone; only the log separates them.
    try {
        return body();
    } catch (const std::exception& failure) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, function.c_str(), "Exception: %s", failure.what());
    } catch (...) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, function.c_str(), "Unknown exception");
    }
    return fallback;
}

// The device as the target's constructor needs it before the bases are
// made: a null device is TargetBase_t's error.
inline std::int32_t ComponentIdOf(SocDevice_t* device, const std::string& name)
{
    // This runs as an argument of the third base's constructor, so the check has to stand before
    // the dereference.
    if (device == nullptr) {
        throw std::runtime_error("null device pointer");
    }
    return device->GetComponentId(name);
}

}  // namespace DspFrame

// Nothing here touches the driver: the handle stays 0 and the target unconnected until a hook
// needs the driver. Both kind and calls are kept as references, so the call table must outlive the
// target too, as the destructor may still close through it.
template <typename Build>
DspCoreTarget_t<Build>::DspCoreTarget_t(SocDevice_t* device, const std::string& name, const DspCoreKind_t& kind,
                                        const Calls& calls)
    : TargetBase_t(device, name),
      JobBase_t(name.c_str()),
      XTrigger_t(DspFrame::ComponentIdOf(device, name)),
      kind_(kind),
      calls_(calls)
{
    // An inherited member can't be named in the initializer list, so it is set once the bases
    // exist.
    errorCodeBase_ = kind.errorBase;
}

template <typename Build>
DspCoreTarget_t<Build>::~DspCoreTarget_t()
{
    // The derived part is already gone here. When the kind has closed the driver itself, this
    // second call finds the flag false and does nothing.
    CloseDriver();
}

template <typename Build>
void DspCoreTarget_t<Build>::CloseDriver()
{
    if (driverConnected_) {
        // Cleared before the call, so a repeated close can't reach the driver twice. The handle
        // keeps its old number; only the flag tells whether it is valid.
        driverConnected_ = false;
        calls_.close(evxHandle_);
    }
}

template <typename Build>
std::int32_t DspCoreTarget_t<Build>::LoadEvxDatabase()
{
    const std::string function = kind_.FunctionName("LoadEvxDatabase");
    PLATFORM_LOG_ENTRY(function.c_str());
    return CreatePropertyDBByName(kind_.database, 0);
}

template <typename Build>
bool DspCoreTarget_t<Build>::EnsureDriverConnected(JobErrorCallback* callback)
{
    // A failed open leaves the flag false, so the next call tries again. The flag is not set here:
    // ConnectDriver has to reach DriverOpened on success, or each later call would open the driver
    // once more.
    return driverConnected_ || ConnectDriver(callback);
}

template <typename Build>
void DspCoreTarget_t<Build>::DriverOpened()
{
    // Job numbers from an earlier session mean nothing to a newly opened driver, so neither
    // counter may still name one.
    for (CounterOwner_t& owner : counterOwner_) {
        owner.job = -1;
    }
    driverConnected_ = true;
}

template <typename Build>
SocDevice_t* DspCoreTarget_t<Build>::Device() const
{
    return dynamic_cast<SocDevice_t*>(GetDevice());
}

template <typename Build>
void DspCoreTarget_t<Build>::NameCpuAfterComponent()
{
    // strncpy writes no terminator when the name fills the space, hence the explicit one: a name
    // of 1023 characters or more fills indexes 0 to 1022 and the zero goes to 1023.
    std::strncpy(cpuName_, Name().c_str(), sizeof cpuName_ - 1);
    cpuName_[sizeof cpuName_ - 1] = '\0';
}

template <typename Build>
void DspCoreTarget_t<Build>::StoreEventCategories(std::int32_t job, const JobSettings_t& settings)
{
    // Filed under the driver's job number, the same key _JobRemove later erases by.
    categories_.Store(job, settings.categoryMap, settings.traceModeCode, settings.encodingModeCode);
}

template <typename Build>
bool DspCoreTarget_t<Build>::_JobInit(JobErrorCallback* callback)
{
    return DspFrame::Guarded(kind_.FunctionName("_JobInit"), false,
                             [&] { return EnsureDriverConnected(callback); });
}

template <typename Build>
std::int32_t DspCoreTarget_t<Build>::_JobRemove(std::int32_t jobId, JobErrorCallback* callback)
{
    const std::string function = kind_.FunctionName("_JobRemove");
    PLATFORM_LOG_ENTRY(function.c_str());
    return DspFrame::Guarded(function, -1, [&] {
        // The driver goes first: if it refuses, the job may still be running and its event-bit
        // names must stay available.
        const std::int32_t result = calls_.remove_job(evxHandle_, jobId);
        if (result != 0) {
            ProcessError(result, "Remove job failed", callback);
            return -1;
        }
        // The removed job's event-bit names go; the summary stays.
        categories_.Erase(jobId);
        return 0;
    });
}

template <typename Build>
bool DspCoreTarget_t<Build>::_IsPreciseBP(std::int32_t jobId, JobErrorCallback*)
{
    const std::string function = kind_.FunctionName("_IsPreciseBP");
    PLATFORM_LOG_ENTRY(function.c_str());
    return DspFrame::Guarded(function, false, [&] { return calls_.is_precise_bp(evxHandle_, jobId); });
}

template <typename Build>
bool DspCoreTarget_t<Build>::_HasPreciseBP(IProperty* root, JobErrorCallback* callback)
{
    return DspFrame::Guarded(kind_.FunctionName("_HasPreciseBP"), false, [&] {
        if (!EnsureDriverConnected(callback)) {
            return false;
        }
        // The same conditions decide in HardwareBreakpoint whether set_precise_bp is tried, so the
        // two must change together. A skip count doesn't rule a precise breakpoint out, since that
        // call takes one.
        JobSettings_t settings;
        ClearJobSettings(settings);
        ReadLocationSettings(*this, root, settings);
        ReadCountSettings(*this, root, settings);
        ReadActionSettings(*this, root, settings);
        // With a halt-only action and no cycle count, start and end both at 0x1000 go on to the
        // driver's answer, while an end of 0x1004 is a range and answers false without asking it.
        if (!IsHaltOnlyAction(settings) || settings.startLocation != settings.endLocation ||
            settings.cycleCount != 0) {
            return false;
        }
        return calls_.has_precise_bp(evxHandle_, true);
    });
}

template <typename Build>
std::int32_t DspCoreTarget_t<Build>::_GetWhatJobCausedHalt(JobErrorCallback* callback)
{
    const std::string function = kind_.FunctionName("_GetWhatJobCausedHalt");
    PLATFORM_LOG_ENTRY(function.c_str());
    return DspFrame::Guarded(function, -1, [&] {
        // Preset to no job before the driver fills the record. Status 2 with job 7 answers 7; any
        // other status answers -1 whatever the job field holds. That -1 is not reported as an
        // error, unlike a failed driver call.
        typename Build::JobStatus status{};
        status.status = 0;
        status.job = -1;
        const std::int32_t result = calls_.utility_job_status(evxHandle_, &status);
        if (result != 0) {
            ProcessError(result, "Error retrieving job status", callback);
            return -1;
        }
        // Kind 2: a job was identified.
        return status.status == 2 ? status.job : -1;
    });
}

}  // namespace SocCommon
}  // namespace EvxTrace
