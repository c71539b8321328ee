// Call tables of the DSP cores' event-triggering drivers for tests: every
// entry logs its function's name, then calls the driver's export, unless
// the test chose it to fail; then it answers the chosen code (false for the
// boolean functions) without reaching the driver.
//
//     SocTesting::EvxCallLog log;                      // empties the log
//     TargetQ5_t target(&device, "Q5x_0", SocTesting::kRecordingQ5Calls);
//     log.Fail("open", 3);
//     ...
//     EXPECT_THAT(log.Calls(), ElementsAre("open"));
//
// The log is one per process; make one EvxCallLog at a time.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "dsp_evx_calls.h"

namespace EvxTrace {
namespace SocTesting {

using SocCommon::Q5EvxCalls;
using SocCommon::Q9EvxCalls;

struct EvxCallRecord {
    std::vector<std::string> calls;
    std::string failing;
    std::int32_t code = 0;
};

inline EvxCallRecord& CurrentEvxCalls()
{
    static EvxCallRecord record;
    return record;
}

class EvxCallLog {
public:
    EvxCallLog() { CurrentEvxCalls() = {}; }
    ~EvxCallLog() { CurrentEvxCalls() = {}; }
    EvxCallLog(const EvxCallLog&) = delete;
    EvxCallLog& operator=(const EvxCallLog&) = delete;

    // The function of that name ("open", "add_job", ...) fails with the
    // code from now on; an empty name fails none.
    void Fail(const std::string& function, std::int32_t code)
    {
        CurrentEvxCalls().failing = function;
        CurrentEvxCalls().code = code;
    }
    const std::vector<std::string>& Calls() const { return CurrentEvxCalls().calls; }
    void Clear() { CurrentEvxCalls().calls.clear(); }
};

template <typename Function>
struct RecordedCall;

template <typename Result, typename... Arguments>
struct RecordedCall<Result (*)(Arguments...)> {
    template <Result (*Function)(Arguments...), const char* Name>
    static Result Call(Arguments... arguments)
    {
        EvxCallRecord& record = CurrentEvxCalls();
        record.calls.emplace_back(Name);
        if (record.failing == Name) {
            if constexpr (std::is_same_v<Result, bool>) {
                return false;
            } else {
                return record.code;
            }
        }
        return Function(arguments...);
    }
};

template <auto Function, const char* Name>
inline constexpr auto kRecorded = &RecordedCall<decltype(Function)>::template Call<Function, Name>;

#define QX_EVX_CALL_NAME(name) inline constexpr char kCall_##name[] = #name;
QX_EVX_CALL_NAME(open)
QX_EVX_CALL_NAME(close)
QX_EVX_CALL_NAME(define_state_event)
QX_EVX_CALL_NAME(define_signal_event)
QX_EVX_CALL_NAME(define_counter_event)
QX_EVX_CALL_NAME(define_appctxt_event)
QX_EVX_CALL_NAME(define_buscmp_event)
QX_EVX_CALL_NAME(define_expr)
QX_EVX_CALL_NAME(define_action)
QX_EVX_CALL_NAME(define_job)
QX_EVX_CALL_NAME(program_job)
QX_EVX_CALL_NAME(enable_all_jobs)
QX_EVX_CALL_NAME(disable_all_jobs)
QX_EVX_CALL_NAME(add_job)
QX_EVX_CALL_NAME(remove_job)
QX_EVX_CALL_NAME(remove_all_jobs)
QX_EVX_CALL_NAME(utility_read_counter)
QX_EVX_CALL_NAME(utility_job_status)
QX_EVX_CALL_NAME(set_precise_bp)
QX_EVX_CALL_NAME(is_precise_bp)
QX_EVX_CALL_NAME(has_precise_bp)
QX_EVX_CALL_NAME(set_tend)
QX_EVX_CALL_NAME(clear_tend)
QX_EVX_CALL_NAME(destroy_descriptor)
#undef QX_EVX_CALL_NAME

#define QX_RECORDED(api, name) kRecorded<&api##_EVX_##name, kCall_##name>

inline constexpr Q5EvxCalls kRecordingQ5Calls = {
    QX_RECORDED(Q5, open), QX_RECORDED(Q5, close), QX_RECORDED(Q5, define_state_event),
    QX_RECORDED(Q5, define_signal_event), QX_RECORDED(Q5, define_counter_event),
    QX_RECORDED(Q5, define_buscmp_event), QX_RECORDED(Q5, define_expr), QX_RECORDED(Q5, define_action),
    QX_RECORDED(Q5, define_job), QX_RECORDED(Q5, program_job), QX_RECORDED(Q5, enable_all_jobs),
    QX_RECORDED(Q5, disable_all_jobs), QX_RECORDED(Q5, add_job), QX_RECORDED(Q5, remove_job),
    QX_RECORDED(Q5, remove_all_jobs), QX_RECORDED(Q5, utility_read_counter), QX_RECORDED(Q5, utility_job_status),
    QX_RECORDED(Q5, set_precise_bp), QX_RECORDED(Q5, is_precise_bp), QX_RECORDED(Q5, has_precise_bp),
    QX_RECORDED(Q5, destroy_descriptor),
};

inline constexpr Q9EvxCalls kRecordingQ9Calls = {
    QX_RECORDED(Q9, open), QX_RECORDED(Q9, close), QX_RECORDED(Q9, define_state_event),
    QX_RECORDED(Q9, define_signal_event), QX_RECORDED(Q9, define_counter_event),
    QX_RECORDED(Q9, define_appctxt_event), QX_RECORDED(Q9, define_buscmp_event), QX_RECORDED(Q9, define_expr),
    QX_RECORDED(Q9, define_action), QX_RECORDED(Q9, define_job), QX_RECORDED(Q9, program_job),
    QX_RECORDED(Q9, enable_all_jobs), QX_RECORDED(Q9, disable_all_jobs), QX_RECORDED(Q9, add_job),
    QX_RECORDED(Q9, remove_job), QX_RECORDED(Q9, remove_all_jobs), QX_RECORDED(Q9, utility_read_counter),
    QX_RECORDED(Q9, utility_job_status), QX_RECORDED(Q9, set_precise_bp), QX_RECORDED(Q9, is_precise_bp),
    QX_RECORDED(Q9, has_precise_bp), QX_RECORDED(Q9, set_tend), QX_RECORDED(Q9, clear_tend),
    QX_RECORDED(Q9, destroy_descriptor),
};

#undef QX_RECORDED

}  // namespace SocTesting
}  // namespace EvxTrace
