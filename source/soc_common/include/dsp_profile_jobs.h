// The counting jobs of the DSP core targets and the count they read.
//
// A counting job is one driver job of two chains: the condition to count
// (the trigger), which ends in the counter's start action, and the counter
// event itself. The counter starts from all ones and counts down, so the
// count is all ones minus the raw value.
//
// The hooks' definitions, for the source file that instantiates the frame
// (dsp_core_target_definitions.h).
#pragma once

#include <cstdint>

#include "dsp_job_frame.h"

namespace EvxTrace {
namespace SocCommon {

// What only the hooks of this file use.
namespace DspJobs {

constexpr std::uint32_t kCounterStart = 0xFFFFFFFFu;
// The counter's status word when it overflowed.
constexpr std::uint32_t kCounterOverflowed = 1;

template <typename Build>
class ProfileJob_t : public DspJob_t<Build> {
public:
    using typename DspJob_t<Build>::Settings;
    using DspJob_t<Build>::DspJob_t;

    std::int32_t Cycles(IProperty* root)
    {
        Settings settings;
        ClearJobSettings(settings);
        ReadLocationSettings(this->jobs_, root, settings);
        this->ReadContext(root, settings);
        if (!this->Add()) {
            return -1;
        }
        // A range, else the context alone, else every cycle counts.
        std::int32_t trigger = -1;
        if ((settings.startLocation != settings.endLocation &&
             this->blocks_.DefinePcBusEvent(trigger, settings, this->callback_) != 0) ||
            !this->InApplicationContext(trigger, settings)) {
            return -1;
        }
        return CountFrom(trigger, settings);
    }

    std::int32_t Events(IProperty* root)
    {
        Settings settings;
        ClearJobSettings(settings);
        ReadLocationSettings(this->jobs_, root, settings);
        ReadEventCategories(this->jobs_, root, settings);
        this->ReadContext(root, settings);
        // Nothing to count: no job, and nothing to report.
        if (settings.eventList.empty()) {
            return -1;
        }
        if (!this->Add()) {
            return -1;
        }
        std::int32_t trigger = -1;
        if (this->blocks_.DefineSignalEvents(trigger, settings, this->callback_) != 0) {
            return -1;
        }
        if (settings.startLocation != settings.endLocation) {
            std::int32_t range = -1;
            if (this->blocks_.DefinePcBusEvent(range, settings, this->callback_) != 0 ||
                !this->Expression(trigger, kEvxAnd, trigger, range, "Define AND expression failed")) {
                return -1;
            }
        }
        if (!this->InApplicationContext(trigger, settings)) {
            return -1;
        }
        return CountFrom(trigger, settings);
    }

    std::int32_t DataAccesses(IProperty* root)
    {
        Settings settings;
        ClearJobSettings(settings);
        ReadLocationSettings(this->jobs_, root, settings);
        ReadAccessWidth(this->jobs_, root, settings);
        this->ReadContext(root, settings);
        if (!this->Add()) {
            return -1;
        }
        // No data settings are read: only the addresses are compared.
        std::int32_t trigger = -1;
        if (this->blocks_.DefineDataBusEvent(trigger, settings, this->callback_) != 0 ||
            !this->InApplicationContext(trigger, settings)) {
            return -1;
        }
        return CountFrom(trigger, settings);
    }

private:
    // The tail of every counting job: a counter from all ones that the
    // trigger (-1: always true) starts, both chains bound, the job
    // programmed.
    std::int32_t CountFrom(std::int32_t trigger, Settings& settings)
    {
        settings.counterValue = static_cast<std::int32_t>(kCounterStart);
        std::int32_t counter = -1;
        CounterActions_t actions{};
        if (this->blocks_.DefineCounterEvent(counter, settings, actions, this->Number(), kCountOccurrences,
                                             kPlainCounter, this->callback_) != 0) {
            return -1;
        }
        // The always-true expression comes after the counter.
        if (trigger == -1 &&
            !this->Expression(trigger, kEvxAlwaysTrue, 0, 0, "Define ALWAYS TRUE expression failed")) {
            return -1;
        }
        if (!this->ChainCounterStart(trigger, actions[0]) || !this->Bind(trigger) || !this->Bind(counter)) {
            return -1;
        }
        return this->Program();
    }
};

}  // namespace DspJobs

template <typename Build>
std::int32_t DspCoreTarget_t<Build>::_JobGetCounterValue(std::int32_t jobId, std::uint64_t* count,
                                                         std::uint8_t* overflow, JobErrorCallback* callback)
{
    DspJob_t<Build> read(*this, calls_, evxHandle_, counterOwner_, callback);
    return read.Run("_JobGetCounterValue", [&]() -> std::int32_t {
        // A negative job never owns a counter, not even an unowned one.
        std::uint32_t counter = 0;
        while (counter < counterOwner_.size() && (jobId < 0 || counterOwner_[counter].job != jobId)) {
            ++counter;
        }
        if (counter == counterOwner_.size()) {
            return -1;
        }
        std::uint32_t readout[2] = {};
        const std::int32_t result = calls_.utility_read_counter(evxHandle_, counter, readout);
        if (result != 0) {
            ProcessError(result, "Read EVX counter value failed", callback);
            return -1;
        }
        CounterOwner_t& owner = counterOwner_[counter];
        owner.overflow = readout[0] == DspJobs::kCounterOverflowed;
        owner.value = readout[1];
        if (count != nullptr) {
            *count = static_cast<std::uint32_t>(DspJobs::kCounterStart - owner.value);
        }
        if (overflow != nullptr) {
            *overflow = owner.overflow ? 1 : 0;
        }
        return 0;
    });
}

template <typename Build>
std::int32_t DspCoreTarget_t<Build>::_JobProfileCycle(IProperty* root, JobErrorCallback* callback)
{
    DspJobs::ProfileJob_t<Build> job(*this, calls_, evxHandle_, counterOwner_, callback);
    return job.Run("_JobProfileCycle", [&] { return job.Cycles(root); });
}

template <typename Build>
std::int32_t DspCoreTarget_t<Build>::_JobProfileEvent(IProperty* root, JobErrorCallback* callback)
{
    DspJobs::ProfileJob_t<Build> job(*this, calls_, evxHandle_, counterOwner_, callback);
    return job.Run("_JobProfileEvent", [&] { return job.Events(root); });
}

template <typename Build>
std::int32_t DspCoreTarget_t<Build>::_JobProfileDataAccess(IProperty* root, JobErrorCallback* callback)
{
    DspJobs::ProfileJob_t<Build> job(*this, calls_, evxHandle_, counterOwner_, callback);
    return job.Run("_JobProfileDataAccess", [&] { return job.DataAccesses(root); });
}

}  // namespace SocCommon
}  // namespace EvxTrace
