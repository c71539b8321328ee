// The frame of a DSP core target's job hook: one job's driver calls, its
// number once the driver gave one, the steps several kinds of job share,
// and how the hook ends when the job fails. The breakpoint, counting and
// core-trace hooks build their jobs on it (dsp_breakpoint_jobs.h,
// dsp_profile_jobs.h, dsp_trace_jobs.h).
//
// A job that fails after add_job, by a report or by an exception, is
// removed from the driver again: the framework never learns its number, so
// its counter and comparators would otherwise stay taken until the handle
// closes. Thrown texts reach only the log; no exception leaves a hook.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "dsp_core_target.h"
#include "dsp_event_blocks.h"
#include "dsp_evx_calls.h"
#include "platform_log.h"

namespace EvxTrace {
namespace SocCommon {

// The core kind's description (dsp_event_blocks.h).
template <typename Build>
using DspJobKind = DspEventCore<typename Build::Calls>;

// Whether the build is the vector-DSP core's, which adds the application
// context and a trace stream.
template <typename Build>
inline constexpr bool kIsVectorDsp = std::is_same_v<typename Build::Calls, Q9EvxCalls>;

// Expression operation 1: always true, on the operands 0 and 0.
inline constexpr std::uint32_t kEvxAlwaysTrue = 1;
// Counter modes: occurrences, not an extended mode.
inline constexpr std::int32_t kCountOccurrences = 0;
inline constexpr std::int32_t kPlainCounter = 0;

// One job of a hook. Each step reports its failure once through the job
// manager's ProcessError and answers false (Program: -1).
template <typename Build>
class DspJob_t {
public:
    using Calls = typename Build::Calls;
    using Settings = typename Build::Settings;
    using Blocks = DspEventBlocks_t<Calls>;

    // The target's job manager reports; its kind names the logs.
    DspJob_t(DspCoreTarget_t<Build>& target, const Calls& calls, std::uint32_t handle,
             std::array<CounterOwner_t, 2>& owners, JobErrorCallback* callback)
        : jobs_(target),
          kind_(target.Kind()),
          calls_(calls),
          handle_(handle),
          callback_(callback),
          blocks_(target, calls, handle, owners)
    {
    }

    // Runs the hook's body: its answer, or -1 after a failure, with the job
    // removed again when the driver had given one.
    template <typename Body>
    std::int32_t Run(const char* hook, Body&& body)
    {
        const std::string function = kind_.FunctionName(hook);
        PLATFORM_LOG_ENTRY(function.c_str());
        try {
            const std::int32_t result = body();
            if (result >= 0) {
                return result;
            }
        } catch (const std::runtime_error& failure) {
            PLATFORM_LOG(PLATFORM_LOG_ERROR, function.c_str(), "%s", failure.what());
        } catch (...) {
            PLATFORM_LOG(PLATFORM_LOG_ERROR, function.c_str(), "Unexpected exception encountered in %s::%s",
                         kind_.className, hook);
        }
        Abandon(function);
        return -1;
    }

    bool Add()
    {
        const std::int32_t result = calls_.add_job(handle_, &job_);
        if (result != 0) {
            job_ = -1;
            return Failed(result, "Add job failed");
        }
        added_ = true;
        return true;
    }
    std::int32_t Number() const { return job_; }

    // The descriptor becomes the expression of the two operands.
    bool Expression(std::int32_t& id, std::uint32_t operation, std::int32_t left, std::int32_t right,
                    const char* failure)
    {
        return Checked(calls_.define_expr(handle_, &id, operation, left, right), failure);
    }
    // The action on the argument's event; id becomes the action.
    bool Action(std::int32_t& id, std::int32_t action, std::int32_t argument)
    {
        return Checked(calls_.define_action(handle_, &id, action, argument), "Define action failed");
    }
    // The counter's start action chained onto the trigger; a trigger of -1
    // afterwards fails too.
    bool ChainCounterStart(std::int32_t& id, std::int32_t startAction)
    {
        const std::int32_t result = calls_.define_action(handle_, &id, startAction, id);
        return result == 0 && id != -1 ? true : Failed(result, "Define start counter action failed");
    }
    bool Bind(std::int32_t id) { return Checked(calls_.define_job(handle_, id, job_), "Define job failed"); }
    // The job number, or -1.
    std::int32_t Program()
    {
        return Checked(calls_.program_job(handle_, job_), "Program job failed") ? job_ : -1;
    }
    // A report of the hook's own, with code 0.
    void Report(const char* text) { jobs_.ProcessError(0, text, callback_); }

    // The vector DSP's application context ("Debug Context", "VMID").
    void ReadContext(TargetOperations::IProperty* root, Settings& settings)
    {
        if constexpr (kIsVectorDsp<Build>) {
            ReadContextSettings(jobs_, root, settings);
        }
    }
    // On the vector DSP an event with a VMID or debug context matches only
    // in that context: the context is ANDed into the event, or is the event
    // when there is none yet (-1).
    bool InApplicationContext(std::int32_t& id, const Settings& settings)
    {
        if constexpr (kIsVectorDsp<Build>) {
            if (settings.vmidEnabled || settings.debugContext) {
                std::int32_t context = -1;
                if (blocks_.DefineAppCtxtEvent(context, settings, callback_) != 0) {
                    return false;
                }
                if (id == -1) {
                    id = context;
                    return true;
                }
                return Expression(id, kEvxAnd, id, context, "Define AND expression failed");
            }
        }
        return true;
    }
    // A skip count (occurrences) wins over a cycle count; with either, a
    // counter loaded with it is started by the trigger, which is bound to
    // the job, and the counter event becomes the trigger. A failing skip
    // counter is followed by the report skipCounterFailed (code 0), when
    // given.
    bool DelayByCount(std::int32_t& trigger, Settings& settings, const char* skipCounterFailed)
    {
        if (settings.skipCount == 0 && settings.cycleCount == 0) {
            return true;
        }
        const bool skips = settings.skipCount != 0;
        settings.counterValue = skips ? settings.skipCount : settings.cycleCount;
        std::int32_t counter = -1;
        CounterActions_t actions{};
        if (blocks_.DefineCounterEvent(counter, settings, actions, job_,
                                       skips ? kCountOccurrences : DspJobKind<Build>::kCycleCounterMode,
                                       kPlainCounter, callback_) != 0) {
            if (skips && skipCounterFailed != nullptr) {
                Report(skipCounterFailed);
            }
            return false;
        }
        if (!ChainCounterStart(trigger, actions[skips ? 0 : 2]) || !Bind(trigger)) {
            return false;
        }
        trigger = counter;
        return true;
    }

protected:
    JobBase_t& jobs_;
    const DspCoreKind_t& kind_;
    const Calls& calls_;
    const std::uint32_t handle_;
    JobErrorCallback* const callback_;
    Blocks blocks_;

    // Reports a failed call; false.
    bool Failed(std::int32_t code, const char* text)
    {
        jobs_.ProcessError(code, text, callback_);
        return false;
    }
    bool Checked(std::int32_t result, const char* failure) { return result == 0 || Failed(result, failure); }

private:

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

    std::int32_t job_ = -1;
    bool added_ = false;
};

}  // namespace SocCommon
}  // namespace EvxTrace
