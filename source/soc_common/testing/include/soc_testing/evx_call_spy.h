// Call tables of the DSP cores' event-triggering drivers that keep every
// call with its arguments, its out values and its result, and change a
// chosen call of a function: fail it with a code, give one of its out
// values another value after the driver answered, or throw. They sit in
// front of the recording tables (recording_evx_calls.h), whose log of names
// and chosen failure stay in force.
//
//     SocTesting::EvxCallSpy spy;                                 // empties the record
//     TargetQ5_t target(&device, "Q5x_0", SocTesting::kSpyQ5Calls);
//     spy.FailAt("define_job", 2, 17);                         // the second define_job
//     spy.SetOutAt("define_buscmp_event", 2, 0, -1);           // the second id comes back -1
//     ...
//     const auto& call = spy.Calls("set_precise_bp").at(0);
//     EXPECT_EQ(call.Value(1), 3);                             // arguments after the handle
//
// An argument is kept as a 64-bit value (numbers, and the value an
// integer pointer points at before the call), as a copy of the record a
// pointer to const names, or not at all (other pointers). The record is one
// per process; make one EvxCallSpy at a time.
#pragma once

#include <any>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "soc_testing/recording_evx_calls.h"
#include "target_access.h"

namespace EvxTrace {
namespace SocTesting {

struct SpiedCall {
    std::string function;
    // One entry per argument after the handle.
    std::vector<std::any> arguments;
    // The value an integer pointer points at after the call.
    std::vector<std::optional<std::int64_t>> after;
    std::int64_t result = 0;

    std::int64_t Value(std::size_t argument) const { return std::any_cast<std::int64_t>(arguments.at(argument)); }
    std::int64_t After(std::size_t argument) const { return after.at(argument).value(); }
    template <typename Record>
    const Record& RecordAt(std::size_t argument) const
    {
        return std::any_cast<const Record&>(arguments.at(argument));
    }
};

enum class SpyEffect { kFail, kSetOut, kThrowRuntimeError, kThrowOther };

struct SpyScript {
    std::string function;
    int occurrence;  // 1 the first call of the function
    SpyEffect effect;
    std::int64_t value;  // the code, or the out value
    std::size_t argument;
};

struct SpyRecord {
    std::vector<SpiedCall> calls;
    std::map<std::string, int> counts;
    std::vector<SpyScript> scripts;

    const SpyScript* Find(const std::string& function, int occurrence) const
    {
        for (const SpyScript& script : scripts) {
            if (script.function == function && script.occurrence == occurrence) {
                return &script;
            }
        }
        return nullptr;
    }
};

inline SpyRecord& CurrentSpy()
{
    static SpyRecord record;
    return record;
}

class EvxCallSpy {
public:
    EvxCallSpy() { CurrentSpy() = {}; }
    ~EvxCallSpy() { CurrentSpy() = {}; }
    EvxCallSpy(const EvxCallSpy&) = delete;
    EvxCallSpy& operator=(const EvxCallSpy&) = delete;

    // The occurrence-th call of the function answers the code (false for a
    // boolean function) without reaching the driver.
    void FailAt(const std::string& function, int occurrence, std::int32_t code)
    {
        CurrentSpy().scripts.push_back({function, occurrence, SpyEffect::kFail, code, 0});
    }
    // After the driver answered, the integer that argument points at holds
    // the value.
    void SetOutAt(const std::string& function, int occurrence, std::size_t argument, std::int64_t value)
    {
        CurrentSpy().scripts.push_back({function, occurrence, SpyEffect::kSetOut, value, argument});
    }
    // The call throws a std::runtime_error with the text "spied failure",
    // or an int.
    void ThrowAt(const std::string& function, int occurrence, bool runtimeError)
    {
        CurrentSpy().scripts.push_back(
            {function, occurrence, runtimeError ? SpyEffect::kThrowRuntimeError : SpyEffect::kThrowOther, 0, 0});
    }

    const std::vector<SpiedCall>& Calls() const { return CurrentSpy().calls; }
    std::vector<SpiedCall> Calls(const std::string& function) const
    {
        std::vector<SpiedCall> found;
        for (const SpiedCall& call : CurrentSpy().calls) {
            if (call.function == function) {
                found.push_back(call);
            }
        }
        return found;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const SpiedCall& call : CurrentSpy().calls) {
            names.push_back(call.function);
        }
        return names;
    }
    void Clear()
    {
        CurrentSpy().calls.clear();
        CurrentSpy().counts.clear();
        CurrentSpy().scripts.clear();
    }
};

namespace spy_detail {

template <typename Argument>
constexpr bool kIntegerOut =
    std::is_pointer_v<Argument> && !std::is_const_v<std::remove_pointer_t<Argument>> &&
    std::is_integral_v<std::remove_pointer_t<Argument>>;

template <typename Argument>
std::any Keep(Argument argument)
{
    if constexpr (std::is_integral_v<Argument>) {
        return static_cast<std::int64_t>(argument);
    } else if constexpr (kIntegerOut<Argument> ||
                         (std::is_pointer_v<Argument> && std::is_integral_v<std::remove_pointer_t<Argument>>)) {
        return argument != nullptr ? std::any(static_cast<std::int64_t>(*argument)) : std::any();
    } else if constexpr (std::is_pointer_v<Argument> && std::is_const_v<std::remove_pointer_t<Argument>> &&
                         std::is_class_v<std::remove_pointer_t<Argument>>) {
        return argument != nullptr ? std::any(std::remove_cv_t<std::remove_pointer_t<Argument>>(*argument))
                                   : std::any();
    } else {
        return std::any();
    }
}

template <typename Argument>
std::optional<std::int64_t> After(Argument argument)
{
    if constexpr (kIntegerOut<Argument>) {
        if (argument != nullptr) {
            return static_cast<std::int64_t>(*argument);
        }
    }
    return std::nullopt;
}

template <typename Argument>
void SetOut(Argument argument, bool chosen, std::int64_t value)
{
    if constexpr (kIntegerOut<Argument>) {
        if (chosen && argument != nullptr) {
            *argument = static_cast<std::remove_pointer_t<Argument>>(value);
        }
    }
}

}  // namespace spy_detail

template <const auto& Base, auto Member, const char* Name, typename Function>
struct SpiedEntry;

// The first argument (the handle, or where open puts it) is passed on
// unrecorded.
template <const auto& Base, auto Member, const char* Name, typename Result, typename Handle, typename... Arguments>
struct SpiedEntry<Base, Member, Name, Result (*)(Handle, Arguments...)> {
    static Result Call(Handle handle, Arguments... arguments)
    {
        SpyRecord& record = CurrentSpy();
        SpiedCall call;
        call.function = Name;
        (call.arguments.push_back(spy_detail::Keep(arguments)), ...);
        const SpyScript* script = record.Find(Name, ++record.counts[Name]);
        const SpyEffect effect = script != nullptr ? script->effect : SpyEffect::kSetOut;
        if (script != nullptr && effect == SpyEffect::kThrowRuntimeError) {
            record.calls.push_back(call);
            throw std::runtime_error("spied failure");
        }
        if (script != nullptr && effect == SpyEffect::kThrowOther) {
            record.calls.push_back(call);
            throw 1;
        }
        Result result{};
        if (script != nullptr && effect == SpyEffect::kFail) {
            if constexpr (!std::is_same_v<Result, bool>) {
                result = static_cast<Result>(script->value);
            }
        } else {
            result = (Base.*Member)(handle, arguments...);
        }
        if (script != nullptr && effect == SpyEffect::kSetOut) {
            std::size_t position = 0;
            (spy_detail::SetOut(arguments, position++ == script->argument, script->value), ...);
        }
        (call.after.push_back(spy_detail::After(arguments)), ...);
        call.result = static_cast<std::int64_t>(result);
        record.calls.push_back(call);
        return result;
    }
};

#define QX_SPIED(kind, name) \
    &SpiedEntry<kRecording##kind##Calls, &kind##EvxCalls::name, kCall_##name, decltype(kind##EvxCalls::name)>::Call

inline constexpr Q5EvxCalls kSpyQ5Calls = {
    QX_SPIED(Q5, open), QX_SPIED(Q5, close), QX_SPIED(Q5, define_state_event),
    QX_SPIED(Q5, define_signal_event), QX_SPIED(Q5, define_counter_event),
    QX_SPIED(Q5, define_buscmp_event), QX_SPIED(Q5, define_expr), QX_SPIED(Q5, define_action),
    QX_SPIED(Q5, define_job), QX_SPIED(Q5, program_job), QX_SPIED(Q5, enable_all_jobs),
    QX_SPIED(Q5, disable_all_jobs), QX_SPIED(Q5, add_job), QX_SPIED(Q5, remove_job),
    QX_SPIED(Q5, remove_all_jobs), QX_SPIED(Q5, utility_read_counter), QX_SPIED(Q5, utility_job_status),
    QX_SPIED(Q5, set_precise_bp), QX_SPIED(Q5, is_precise_bp), QX_SPIED(Q5, has_precise_bp),
    QX_SPIED(Q5, destroy_descriptor),
};

inline constexpr Q9EvxCalls kSpyQ9Calls = {
    QX_SPIED(Q9, open), QX_SPIED(Q9, close), QX_SPIED(Q9, define_state_event),
    QX_SPIED(Q9, define_signal_event), QX_SPIED(Q9, define_counter_event),
    QX_SPIED(Q9, define_appctxt_event), QX_SPIED(Q9, define_buscmp_event), QX_SPIED(Q9, define_expr),
    QX_SPIED(Q9, define_action), QX_SPIED(Q9, define_job), QX_SPIED(Q9, program_job),
    QX_SPIED(Q9, enable_all_jobs), QX_SPIED(Q9, disable_all_jobs), QX_SPIED(Q9, add_job),
    QX_SPIED(Q9, remove_job), QX_SPIED(Q9, remove_all_jobs), QX_SPIED(Q9, utility_read_counter),
    QX_SPIED(Q9, utility_job_status), QX_SPIED(Q9, set_precise_bp), QX_SPIED(Q9, is_precise_bp),
    QX_SPIED(Q9, has_precise_bp), QX_SPIED(Q9, set_tend), QX_SPIED(Q9, clear_tend),
    QX_SPIED(Q9, destroy_descriptor),
};

#undef QX_SPIED

}  // namespace SocTesting
}  // namespace EvxTrace
