// The frame of a DSP core target's job hook: one job's driver calls, its
// number once the driver gave one, and how the hook ends when the job
// fails. The counting and core-trace hooks build their jobs on it
// (dsp_profile_jobs.cpp, dsp_trace_jobs.cpp).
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
#include "platform_log.h"
#include "target_q5.h"
#include "target_q9.h"

namespace EvxTrace {
namespace Corvane3 {

// The facts of a core kind its job hooks need beyond its traits.
template <typename Build>
struct DspJobKind;

template <>
struct DspJobKind<Q5Build> {
    static constexpr const char* kClassName = "TargetQ5_t";
    // The counter mode that counts cycles.
    static constexpr std::int32_t kCycleCounterMode = 2;
};

template <>
struct DspJobKind<Q9Build> {
    static constexpr const char* kClassName = "TargetQ9_t";
    static constexpr std::int32_t kCycleCounterMode = 1;
};

// Whether the build is the vector-DSP core's, which adds the application
// context and a trace stream.
template <typename Build>
inline constexpr bool kIsVectorDsp = std::is_same_v<Build, Q9Build>;

// Expression operation 1: always true, on the operands 0 and 0.
inline constexpr std::uint32_t kEvxAlwaysTrue = 1;

// One job of a hook. Each step reports its failure once through the job
// manager's ProcessError and answers false (Program: -1).
template <typename Build>
class DspJob_t {
public:
    using Calls = typename Build::Calls;
    using Settings = typename Build::Settings;
    using Blocks = DspEventBlocks_t<Calls>;

    DspJob_t(JobBase_t& jobs, const Calls& calls, std::uint32_t handle, std::array<CounterOwner_t, 2>& owners,
             JobErrorCallback* callback)
        : jobs_(jobs), calls_(calls), handle_(handle), callback_(callback), blocks_(jobs, calls, handle, owners)
    {
    }

    // Runs the hook's body: its answer, or -1 after a failure, with the job
    // removed again when the driver had given one.
    template <typename Body>
    std::int32_t Run(const char* hook, Body&& body)
    {
        const std::string function = std::string("EvxTrace::Corvane3::") + DspJobKind<Build>::kClassName + "::" + hook;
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
                         DspJobKind<Build>::kClassName, hook);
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
    // The descriptor becomes the action chained onto it.
    bool ChainAction(std::int32_t& id, std::int32_t action)
    {
        return Checked(calls_.define_action(handle_, &id, action, id), "Define action failed");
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

protected:
    JobBase_t& jobs_;
    const Calls& calls_;
    const std::uint32_t handle_;
    JobErrorCallback* const callback_;
    Blocks blocks_;

private:
    bool Failed(std::int32_t code, const char* text)
    {
        jobs_.ProcessError(code, text, callback_);
        return false;
    }
    bool Checked(std::int32_t result, const char* failure) { return result == 0 || Failed(result, failure); }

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

}  // namespace Corvane3
}  // namespace EvxTrace
