#include "dsp_core_target.h"

#include <cstring>
#include <exception>
#include <stdexcept>

#include "EvxPropertyKit.h"
#include "corvane3_device.h"
#include "platform_log.h"
#include "target_q5.h"
#include "target_q9.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

// Runs a hook's body; an exception is logged at level 1 under the hook's
// name and the hook answers the fallback.
template <typename Result, typename Body>
Result Guarded(const char* function, Result fallback, Body&& body)
{
    try {
        return body();
    } catch (const std::exception& failure) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, function, "Exception: %s", failure.what());
    } catch (...) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, function, "Unknown exception");
    }
    return fallback;
}

// The device as the target's constructor needs it before the bases are
// made: a null device is TargetBase_t's error.
std::int32_t ComponentIdOf(Corvane3Device_t* device, const std::string& name)
{
    if (device == nullptr) {
        throw std::runtime_error("null device pointer");
    }
    return device->GetComponentId(name);
}

}  // namespace

template <typename Build>
DspCoreTarget_t<Build>::DspCoreTarget_t(Corvane3Device_t* device, const std::string& name, const Calls& calls)
    : TargetBase_t(device, name), JobBase_t(name.c_str()), XTrigger_t(ComponentIdOf(device, name)), calls_(calls)
{
    errorCodeBase_ = Build::kErrorBase;
}

template <typename Build>
DspCoreTarget_t<Build>::~DspCoreTarget_t()
{
    CloseDriver();
}

template <typename Build>
void DspCoreTarget_t<Build>::CloseDriver()
{
    if (driverConnected_) {
        driverConnected_ = false;
        calls_.close(evxHandle_);
    }
}

template <typename Build>
std::int32_t DspCoreTarget_t<Build>::LoadEvxDatabase()
{
    PLATFORM_LOG_ENTRY(Build::kLoadEvxDatabase);
    return CreatePropertyDBByName(Build::kDatabase, 0);
}

template <typename Build>
bool DspCoreTarget_t<Build>::EnsureDriverConnected(JobErrorCallback* callback)
{
    return driverConnected_ || ConnectDriver(callback);
}

template <typename Build>
void DspCoreTarget_t<Build>::DriverOpened()
{
    for (CounterOwner_t& owner : counterOwner_) {
        owner.job = -1;
    }
    driverConnected_ = true;
}

template <typename Build>
Corvane3Device_t* DspCoreTarget_t<Build>::Device() const
{
    return dynamic_cast<Corvane3Device_t*>(GetDevice());
}

template <typename Build>
void DspCoreTarget_t<Build>::NameCpuAfterComponent()
{
    std::strncpy(cpuName_, Name().c_str(), sizeof cpuName_ - 1);
    cpuName_[sizeof cpuName_ - 1] = '\0';
}

template <typename Build>
void DspCoreTarget_t<Build>::StoreEventCategories(std::int32_t job, const JobSettings_t& settings)
{
    categories_.Store(job, settings.categoryMap, settings.traceModeCode, settings.encodingModeCode);
}

template <typename Build>
bool DspCoreTarget_t<Build>::_JobInit(JobErrorCallback* callback)
{
    return Guarded(Build::kJobInit, false, [&] { return EnsureDriverConnected(callback); });
}

template <typename Build>
std::int32_t DspCoreTarget_t<Build>::_JobRemove(std::int32_t jobId, JobErrorCallback* callback)
{
    PLATFORM_LOG_ENTRY(Build::kJobRemove);
    return Guarded(Build::kJobRemove, -1, [&] {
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
    PLATFORM_LOG_ENTRY(Build::kIsPreciseBP);
    return Guarded(Build::kIsPreciseBP, false, [&] { return calls_.is_precise_bp(evxHandle_, jobId); });
}

template <typename Build>
bool DspCoreTarget_t<Build>::_HasPreciseBP(IProperty* root, JobErrorCallback* callback)
{
    return Guarded(Build::kHasPreciseBP, false, [&] {
        if (!EnsureDriverConnected(callback)) {
            return false;
        }
        JobSettings_t settings;
        ClearJobSettings(settings);
        ReadLocationSettings(*this, root, settings);
        ReadCountSettings(*this, root, settings);
        ReadActionSettings(*this, root, settings);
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
    PLATFORM_LOG_ENTRY(Build::kGetWhatJobCausedHalt);
    return Guarded(Build::kGetWhatJobCausedHalt, -1, [&] {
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

template class DspCoreTarget_t<Q5Build>;
template class DspCoreTarget_t<Q9Build>;

}  // namespace Corvane3
}  // namespace EvxTrace
