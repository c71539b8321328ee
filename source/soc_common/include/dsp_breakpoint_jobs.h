// The breakpoint and watchpoint jobs of the DSP core targets: a hardware
// breakpoint (a precise breakpoint when one fits, else program-address
// comparators), a data watchpoint, the chained breakpoint and the watchdog,
// each one driver job built from the event building blocks.
//
// Every job follows one frame: read the settings, add_job, build and bind
// the job's triggers, program_job. A job that fails after add_job is
// removed again, so that neither its number nor the chains bound to it stay
// taken in the driver; chains not bound yet are dropped by the driver at the
// next program_job. No exception leaves a hook.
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

// State-machine actions: the first builder's (state 1 drives state 2) and
// the second's (the watchdog's end location).
constexpr std::int32_t kStateAction1 = 5;
constexpr std::int32_t kStateAction2 = 8;
constexpr std::int32_t kFirstState = 1;
constexpr std::int32_t kSecondState = 2;
// set_precise_bp: no precise breakpoint free; the comparators serve.
constexpr std::int32_t kNoPreciseBreakpoint = 18;

// Where the two cores' jobs differ, by their call tables.
template <typename Calls>
struct BreakpointJobCore;

template <>
struct BreakpointJobCore<Q5EvxCalls> {
    using StateRecord = Q5EvxStateEvent;
    static constexpr bool kWatchesData = true;
    static constexpr bool kChainedByItsLocations = true;
    static constexpr const char* kPreciseFailed = "Error encountered while setting HWBP";
    // Reported with code 0 after the block's own report.
    static constexpr const char* kPcEventFailed = "Error encountered while setting HWBP";
    static constexpr const char* kSkipCounterFailed = "Error encountered while setting HWBP skip count";
};

template <>
struct BreakpointJobCore<Q9EvxCalls> {
    using StateRecord = Q9EvxStateEvent;
    static constexpr bool kWatchesData = false;
    static constexpr bool kChainedByItsLocations = false;
    static constexpr const char* kPreciseFailed = "Define PreciseBP failed";
    static constexpr const char* kPcEventFailed = nullptr;
    static constexpr const char* kSkipCounterFailed = nullptr;
};

// One breakpoint job of a hook, on the job frame; its own steps report
// once and answer false.
template <typename Build>
class BreakpointJob_t : public DspJob_t<Build> {
public:
    using Core = BreakpointJobCore<typename Build::Calls>;
    using typename DspJob_t<Build>::Settings;
    using DspJob_t<Build>::DspJob_t;

    std::int32_t HardwareBreakpoint(IProperty* root)
    {
        Settings settings;
        ClearJobSettings(settings);
        ReadLocationSettings(jobs_, root, settings);
        ReadCountSettings(jobs_, root, settings);
        ReadContext(root, settings);
        ReadActionSettings(jobs_, root, settings);
        if (!Add()) {
            return -1;
        }
        if (IsHaltOnlyAction(settings) && settings.startLocation == settings.endLocation &&
            settings.cycleCount == 0) {
            const std::int32_t result = calls_.set_precise_bp(
                handle_, settings.startLocation, static_cast<std::uint32_t>(settings.skipCount), this->Number());
            if (result == 0) {
                // A precise breakpoint is armed as it is set.
                return this->Number();
            }
            if (result != kNoPreciseBreakpoint) {
                Failed(result, Core::kPreciseFailed);
                return -1;
            }
        }
        std::int32_t event = -1;
        if (blocks_.DefinePcBusEvent(event, settings, callback_) != 0) {
            if (Core::kPcEventFailed != nullptr) {
                jobs_.ProcessError(0, Core::kPcEventFailed, callback_);
            }
            return -1;
        }
        return CountedJob(event, settings, Core::kSkipCounterFailed);
    }

    std::int32_t HardwareWatchpoint(IProperty* root)
    {
        Settings settings;
        ClearJobSettings(settings);
        ReadLocationSettings(jobs_, root, settings);
        if constexpr (Core::kWatchesData) {
            ReadDataSettings(jobs_, root, settings);
        }
        ReadAccessWidth(jobs_, root, settings);
        ReadCountSettings(jobs_, root, settings);
        ReadContext(root, settings);
        ReadActionSettings(jobs_, root, settings);
        if (!Add()) {
            return -1;
        }
        std::int32_t event = -1;
        if (blocks_.DefineDataBusEvent(event, settings, callback_) != 0) {
            return -1;
        }
        return CountedJob(event, settings, nullptr);
    }

    // A halt at the second location in state 2, which the first location
    // drives through action 5.
    std::int32_t ChainedBreakpoint(IProperty* root)
    {
        Settings settings;
        ClearJobSettings(settings);
        ReadChainedLocations(jobs_, root, settings);
        if (!Add()) {
            return -1;
        }
        std::int32_t state = -1;
        if (!DefineState(state, kFirstState)) {
            return -1;
        }
        settings.startLocation = settings.endLocation = settings.firstLocation;
        std::int32_t first = -1;
        if (blocks_.DefinePcPointEvent(first, settings, callback_) != 0 || !AndState(first, first, state) ||
            !Action(first, kStateAction1, first) || !Bind(first)) {
            return -1;
        }
        if (!DefineState(state, kSecondState)) {
            return -1;
        }
        settings.startLocation = settings.endLocation = settings.secondLocation;
        std::int32_t second = -1;
        if (blocks_.DefinePcPointEvent(second, settings, callback_) != 0 || !AndState(second, second, state) ||
            !Action(second, kEvxHalt, second) || !Bind(second)) {
            return -1;
        }
        return Program();
    }

    // The start location (state 1) moves to state 2 and the end location
    // carries action 8; the counter runs in state 2 and the core halts when
    // its event comes in state 2.
    std::int32_t WatchdogBreakpoint(IProperty* root)
    {
        Settings settings;
        ClearJobSettings(settings);
        ReadLocationSettings(jobs_, root, settings);
        ReadContext(root, settings);
        if (!Add()) {
            return -1;
        }
        // No property sets a time-out: the counter keeps the cleared reload
        // value.
        std::int32_t counter = -1;
        CounterActions_t actions{};
        if (blocks_.DefineCounterEvent(counter, settings, actions, this->Number(), kCountOccurrences, kPlainCounter,
                                       callback_) != 0) {
            return -1;
        }
        std::int32_t firstState = -1;
        if (!DefineState(firstState, kFirstState)) {
            return -1;
        }
        std::int32_t start = -1;
        if (blocks_.DefinePcPointEvent(start, settings, callback_) != 0 || !InApplicationContext(start, settings) ||
            !AndState(start, start, firstState) || !Action(start, kStateAction1, start) || !Bind(start)) {
            return -1;
        }
        std::int32_t secondState = -1;
        if (!DefineState(secondState, kSecondState)) {
            return -1;
        }
        settings.startLocation = settings.endLocation;
        std::int32_t end = -1;
        if (blocks_.DefinePcPointEvent(end, settings, callback_) != 0 || !InApplicationContext(end, settings) ||
            !AndState(end, end, secondState) || !Action(end, kStateAction2, end) || !Action(end, actions[1], end) ||
            !Bind(end)) {
            return -1;
        }
        // State 2 starts the counter.
        std::int32_t counting = -1;
        if (!Action(counting, actions[0], secondState) || !Bind(counting)) {
            return -1;
        }
        std::int32_t expired = -1;
        if (!AndState(expired, counter, secondState) || !Action(expired, kEvxHalt, expired) || !Bind(expired)) {
            return -1;
        }
        return Program();
    }

private:
    using DspJob_t<Build>::jobs_;
    using DspJob_t<Build>::calls_;
    using DspJob_t<Build>::handle_;
    using DspJob_t<Build>::callback_;
    using DspJob_t<Build>::blocks_;
    using DspJob_t<Build>::Action;
    using DspJob_t<Build>::Add;
    using DspJob_t<Build>::Bind;
    using DspJob_t<Build>::Checked;
    using DspJob_t<Build>::Failed;
    using DspJob_t<Build>::InApplicationContext;
    using DspJob_t<Build>::Program;
    using DspJob_t<Build>::ReadContext;

    bool DefineState(std::int32_t& id, std::int32_t state)
    {
        typename Core::StateRecord record{};
        record.two_machines = 1;
        record.state_flag = 1;
        return Checked(calls_.define_state_event(handle_, &id, &record, state), "Define dual state failed");
    }

    // id = left AND state: the event counts only in that state.
    bool AndState(std::int32_t& id, std::int32_t left, std::int32_t state)
    {
        const std::int32_t result = calls_.define_expr(handle_, &id, kEvxAnd, left, state);
        if (result != 0 || id == -1) {
            return Failed(result, "Define AND expression failed for assigned state");
        }
        return true;
    }

    // The event, in the application context, counted by a skip or cycle
    // counter when the job asks for one, with the job's action on the last
    // trigger; bound and programmed.
    std::int32_t CountedJob(std::int32_t event, Settings& settings, const char* skipCounterFailed)
    {
        if (!InApplicationContext(event, settings) || !this->DelayByCount(event, settings, skipCounterFailed) ||
            blocks_.DefineJobAction(settings, event, callback_) != 0 || !Bind(event)) {
            return -1;
        }
        return Program();
    }
};

}  // namespace DspJobs

template <typename Build>
std::int32_t DspCoreTarget_t<Build>::_JobHardwareBreakpoint(IProperty* root, JobErrorCallback* callback)
{
    DspJobs::BreakpointJob_t<Build> job(*this, calls_, evxHandle_, counterOwner_, callback);
    return job.Run("_JobHardwareBreakpoint", [&] { return job.HardwareBreakpoint(root); });
}

template <typename Build>
std::int32_t DspCoreTarget_t<Build>::_JobHardwareWatchpoint(IProperty* property, JobErrorCallback* callback)
{
    DspJobs::BreakpointJob_t<Build> job(*this, calls_, evxHandle_, counterOwner_, callback);
    return job.Run("_JobHardwareWatchpoint", [&] { return job.HardwareWatchpoint(property); });
}

template <typename Build>
std::int32_t DspCoreTarget_t<Build>::_JobChainedBreakpoint(IProperty* root, JobErrorCallback* callback)
{
    DspJobs::BreakpointJob_t<Build> job(*this, calls_, evxHandle_, counterOwner_, callback);
    // The vector DSP's chained breakpoint is its watchdog job.
    return job.Run("_JobChainedBreakpoint", [&] {
        if constexpr (DspJobs::BreakpointJobCore<typename Build::Calls>::kChainedByItsLocations) {
            return job.ChainedBreakpoint(root);
        } else {
            return job.WatchdogBreakpoint(root);
        }
    });
}

template <typename Build>
std::int32_t DspCoreTarget_t<Build>::_JobWatchdogBreakpoint(IProperty* root, JobErrorCallback* callback)
{
    DspJobs::BreakpointJob_t<Build> job(*this, calls_, evxHandle_, counterOwner_, callback);
    return job.Run("_JobWatchdogBreakpoint", [&] { return job.WatchdogBreakpoint(root); });
}

}  // namespace SocCommon
}  // namespace EvxTrace
