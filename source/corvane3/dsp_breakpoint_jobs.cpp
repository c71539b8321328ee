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
#include <stdexcept>
#include <string>

#include "dsp_core_target.h"
#include "dsp_event_blocks.h"
#include "platform_log.h"
#include "target_q5.h"
#include "target_q9.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

// State-machine actions: the first builder's (state 1 drives state 2) and
// the second's (the watchdog's end location).
constexpr std::int32_t kStateAction1 = 5;
constexpr std::int32_t kStateAction2 = 8;
constexpr std::int32_t kFirstState = 1;
constexpr std::int32_t kSecondState = 2;
// set_precise_bp: no precise breakpoint free; the comparators serve.
constexpr std::int32_t kNoPreciseBreakpoint = 18;
// Counter modes: occurrences (skip counts), extended mode off.
constexpr std::int32_t kCountOccurrences = 0;
constexpr std::int32_t kPlainCounter = 0;

// Where the two cores' jobs differ.
template <typename Build>
struct BreakpointJobCore;

template <>
struct BreakpointJobCore<Q5Build> {
    using StateRecord = Q5EvxStateEvent;
    static constexpr const char* kClass = "TargetQ5_t";
    static constexpr bool kApplicationContext = false;
    static constexpr bool kWatchesData = true;
    static constexpr bool kChainedByItsLocations = true;
    static constexpr std::int32_t kCountCycles = 2;
    static constexpr const char* kPreciseFailed = "Error encountered while setting HWBP";
    // Reported with code 0 after the block's own report.
    static constexpr const char* kPcEventFailed = "Error encountered while setting HWBP";
    static constexpr const char* kSkipCounterFailed = "Error encountered while setting HWBP skip count";
};

template <>
struct BreakpointJobCore<Q9Build> {
    using StateRecord = Q9EvxStateEvent;
    static constexpr const char* kClass = "TargetQ9_t";
    static constexpr bool kApplicationContext = true;
    static constexpr bool kWatchesData = false;
    static constexpr bool kChainedByItsLocations = false;
    static constexpr std::int32_t kCountCycles = 1;
    static constexpr const char* kPreciseFailed = "Define PreciseBP failed";
    static constexpr const char* kPcEventFailed = nullptr;
    static constexpr const char* kSkipCounterFailed = nullptr;
};

// One job of a hook: its driver calls, its number once added, and the
// steps every job is built from. A step that fails reports once and answers
// false.
template <typename Build>
class BreakpointJob_t {
public:
    using Core = BreakpointJobCore<Build>;
    using Calls = typename Build::Calls;
    using Settings = typename Build::Settings;
    using Blocks = DspEventBlocks_t<Calls>;

    BreakpointJob_t(JobBase_t& jobs, const Calls& calls, std::uint32_t handle, std::array<CounterOwner_t, 2>& owners,
                    JobErrorCallback* callback)
        : jobs_(jobs), calls_(calls), handle_(handle), callback_(callback), blocks_(jobs, calls, handle, owners)
    {
    }

    // Runs the hook's body; a failed job or an exception removes the job
    // from the driver. An exception is logged, not reported.
    template <typename Body>
    std::int32_t Run(const char* hook, Body&& body)
    {
        const std::string where = std::string(Core::kClass) + "::" + hook;
        const std::string function = "EvxTrace::Corvane3::" + where;
        try {
            const std::int32_t result = body();
            if (result < 0) {
                Abandon(function);
            }
            return result;
        } catch (const std::runtime_error& failure) {
            PLATFORM_LOG(PLATFORM_LOG_ERROR, function.c_str(), "%s", failure.what());
        } catch (...) {
            PLATFORM_LOG(PLATFORM_LOG_ERROR, function.c_str(), "Unexpected exception encountered in %s", where.c_str());
        }
        Abandon(function);
        return -1;
    }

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
            const std::int32_t result = calls_.set_precise_bp(handle_, settings.startLocation,
                                                              static_cast<std::uint32_t>(settings.skipCount), job_);
            if (result == 0) {
                // A precise breakpoint is armed as it is set.
                return job_;
            }
            if (result != kNoPreciseBreakpoint) {
                return Failed(result, Core::kPreciseFailed);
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
        if (blocks_.DefineCounterEvent(counter, settings, actions, job_, kCountOccurrences, kPlainCounter,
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
    void ReadContext(IProperty* root, Settings& settings)
    {
        if constexpr (Core::kApplicationContext) {
            ReadContextSettings(jobs_, root, settings);
        }
    }

    bool Add()
    {
        const std::int32_t result = calls_.add_job(handle_, &job_);
        if (result != 0) {
            job_ = -1;
            jobs_.ProcessError(result, "Add job failed", callback_);
            return false;
        }
        added_ = true;
        return true;
    }

    // Takes the job back out of the driver; its result does not matter, and
    // an exception of the removal is only logged.
    void Abandon(const std::string& function)
    {
        if (!added_) {
            return;
        }
        added_ = false;
        try {
            calls_.remove_job(handle_, job_);
        } catch (...) {
            PLATFORM_LOG(PLATFORM_LOG_ERROR, function.c_str(), "Exception while removing job %d", job_);
        }
    }

    std::int32_t Failed(std::int32_t code, const char* text)
    {
        jobs_.ProcessError(code, text, callback_);
        return -1;
    }

    bool Check(std::int32_t result, const char* text)
    {
        if (result == 0) {
            return true;
        }
        Failed(result, text);
        return false;
    }

    bool Bind(std::int32_t id) { return Check(calls_.define_job(handle_, id, job_), "Define job failed"); }

    bool Action(std::int32_t& id, std::int32_t action, std::int32_t argument)
    {
        return Check(calls_.define_action(handle_, &id, action, argument), "Define action failed");
    }

    bool DefineState(std::int32_t& id, std::int32_t state)
    {
        typename Core::StateRecord record{};
        record.two_machines = 1;
        record.state_flag = 1;
        return Check(calls_.define_state_event(handle_, &id, &record, state), "Define dual state failed");
    }

    // id = left AND state: the event counts only in that state.
    bool AndState(std::int32_t& id, std::int32_t left, std::int32_t state)
    {
        const std::int32_t result = calls_.define_expr(handle_, &id, kEvxAnd, left, state);
        if (result != 0 || id == -1) {
            Failed(result, "Define AND expression failed for assigned state");
            return false;
        }
        return true;
    }

    // On the vector DSP an event with a VMID or debug context matches only
    // in that application context.
    bool InApplicationContext(std::int32_t& id, const Settings& settings)
    {
        if constexpr (Core::kApplicationContext) {
            if (settings.vmidEnabled || settings.debugContext) {
                std::int32_t context = -1;
                if (blocks_.DefineAppCtxtEvent(context, settings, callback_) != 0) {
                    return false;
                }
                return Check(calls_.define_expr(handle_, &id, kEvxAnd, id, context), "Define AND expression failed");
            }
        }
        return true;
    }

    // The event, in the application context, counted by a skip or cycle
    // counter when the job asks for one, with the job's action on the last
    // trigger; bound and programmed.
    std::int32_t CountedJob(std::int32_t event, Settings& settings, const char* skipCounterFailed)
    {
        if (!InApplicationContext(event, settings)) {
            return -1;
        }
        std::int32_t final = event;
        if (settings.skipCount != 0 || settings.cycleCount != 0) {
            const bool skips = settings.skipCount != 0;
            settings.counterValue = skips ? settings.skipCount : settings.cycleCount;
            std::int32_t counter = -1;
            CounterActions_t actions{};
            if (blocks_.DefineCounterEvent(counter, settings, actions, job_,
                                           skips ? kCountOccurrences : Core::kCountCycles, kPlainCounter,
                                           callback_) != 0) {
                if (skips && skipCounterFailed != nullptr) {
                    jobs_.ProcessError(0, skipCounterFailed, callback_);
                }
                return -1;
            }
            // The event starts the counter.
            const std::int32_t result = calls_.define_action(handle_, &event, actions[skips ? 0 : 2], event);
            if (result != 0 || event == -1) {
                return Failed(result, "Define start counter action failed");
            }
            if (!Bind(event)) {
                return -1;
            }
            final = counter;
        }
        if (blocks_.DefineJobAction(settings, final, callback_) != 0 || !Bind(final)) {
            return -1;
        }
        return Program();
    }

    std::int32_t Program()
    {
        const std::int32_t result = calls_.program_job(handle_, job_);
        return result == 0 ? job_ : Failed(result, "Program job failed");
    }

    JobBase_t& jobs_;
    const Calls& calls_;
    const std::uint32_t handle_;
    JobErrorCallback* const callback_;
    Blocks blocks_;
    std::int32_t job_ = -1;
    bool added_ = false;
};

}  // namespace

template <typename Build>
std::int32_t DspCoreTarget_t<Build>::_JobHardwareBreakpoint(IProperty* root, JobErrorCallback* callback)
{
    BreakpointJob_t<Build> job(*this, calls_, evxHandle_, counterOwner_, callback);
    return job.Run("_JobHardwareBreakpoint", [&] { return job.HardwareBreakpoint(root); });
}

template <typename Build>
std::int32_t DspCoreTarget_t<Build>::_JobHardwareWatchpoint(IProperty* property, JobErrorCallback* callback)
{
    BreakpointJob_t<Build> job(*this, calls_, evxHandle_, counterOwner_, callback);
    return job.Run("_JobHardwareWatchpoint", [&] { return job.HardwareWatchpoint(property); });
}

template <typename Build>
std::int32_t DspCoreTarget_t<Build>::_JobChainedBreakpoint(IProperty* root, JobErrorCallback* callback)
{
    BreakpointJob_t<Build> job(*this, calls_, evxHandle_, counterOwner_, callback);
    // The vector DSP's chained breakpoint is its watchdog job.
    return job.Run("_JobChainedBreakpoint", [&] {
        if constexpr (BreakpointJobCore<Build>::kChainedByItsLocations) {
            return job.ChainedBreakpoint(root);
        } else {
            return job.WatchdogBreakpoint(root);
        }
    });
}

template <typename Build>
std::int32_t DspCoreTarget_t<Build>::_JobWatchdogBreakpoint(IProperty* root, JobErrorCallback* callback)
{
    BreakpointJob_t<Build> job(*this, calls_, evxHandle_, counterOwner_, callback);
    return job.Run("_JobWatchdogBreakpoint", [&] { return job.WatchdogBreakpoint(root); });
}

#define QX_DSP_BREAKPOINT_HOOKS(Build)                                                                         \
    template std::int32_t DspCoreTarget_t<Build>::_JobHardwareBreakpoint(IProperty*, JobErrorCallback*);      \
    template std::int32_t DspCoreTarget_t<Build>::_JobHardwareWatchpoint(IProperty*, JobErrorCallback*);      \
    template std::int32_t DspCoreTarget_t<Build>::_JobChainedBreakpoint(IProperty*, JobErrorCallback*);       \
    template std::int32_t DspCoreTarget_t<Build>::_JobWatchdogBreakpoint(IProperty*, JobErrorCallback*);
QX_DSP_BREAKPOINT_HOOKS(Q5Build)
QX_DSP_BREAKPOINT_HOOKS(Q9Build)
#undef QX_DSP_BREAKPOINT_HOOKS

}  // namespace Corvane3
}  // namespace EvxTrace
