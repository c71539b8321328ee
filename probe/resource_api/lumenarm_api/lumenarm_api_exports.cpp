// The C face of lumenarm_api: the host's system ids looked up in the
// library's table of analysis systems, the work handed to the system, and
// every failure turned into the result and the constant error text the API
// promises. No exception leaves an export.
#include <memory>
#include <vector>

#include "SetUpTraceLogging.h"
#include "analysis_system_table.h"
#include "combined_analysis_module.h"
#include "debug_resource_api.h"
#include "export_guard.h"
#include "job_error.h"

namespace {

using LumenArm::AnalysisSystemTable;
using LumenArm::CCombinedAnalysisModule;

constexpr int kFailure = -1;
// All 64 bits set is also a value that a 64-bit counter could hold, so the number alone does not
// prove a failure. ReadValue clears the error text first and sets it when a read fails, which lets
// the host tell the two apart.
constexpr uint64_t kReadFailure = ~uint64_t{0};
// What ResetSystem answers.
constexpr int kNotReset = 10;

// These arrays have static storage, so a pointer to one stays valid after the export has returned
// and the caller has nothing to free.
constexpr const char kSystemNotFound[] = "Analysis system not found";
constexpr const char kSimulator[] = "EVX does not support simulator";
constexpr const char kAdvancedModeOff[] = "EVX is not supported when advanced mode is off";
constexpr const char kCounterReadFailed[] = "Read counter value failed.";
constexpr const char kTimerReadFailed[] = "Read timer value failed.";

// The two low bits of a simulator's descriptor.
constexpr int32_t kTargetTypeBits = 0x3;
// Compared after masking with kTargetTypeBits, so the higher descriptor bits play no part: 0x5 &
// 0x3 is 0x1, a simulator, while 0x6 & 0x3 is 0x2 and passes.
constexpr int32_t kSimulatorTargetType = 0x1;

// Stores the pointer, not a copy of the text, so text must outlive the call. A null text clears
// the host's pointer. The const_cast only fits the API's char** type; the text stays read-only.
void SetError(char** error, const char* text)
{
    // The host may pass no error argument, and ReleaseSystem has none to pass on.
    if (error != nullptr) {
        *error = const_cast<char*>(text);
    }
}

// Runs the work under the export's guard: a thrown JobError answers the
// failure with its text, any other exception the failure with
// "Target Access Failed", logged under the export's name.
template <typename Result, typename Work>
Result Guarded(const char* exportName, char** error, Result failure, Work work)
{
    // Two layers: the inner try picks the error text, because only it knows the host's error
    // argument, and the outer guard ends whatever is still thrown. The explicit Result return type
    // keeps both paths of the lambda on one type.
    return QX_KEL::GuardedExport(exportName, failure, [&]() -> Result {
        try {
            return work();
        } catch (const LumenArm::JobError& thrown) {
            // A JobError is an expected refusal with a reason of its own, so it ends here and does
            // not reach the outer guard.
            SetError(error, thrown.what());
            return failure;
        } catch (...) {
            SetError(error, LumenArm::kTargetAccessFailed);
            // Rethrown after the text is set, so that the outer guard still sees the exception and
            // gives the failure result.
            throw;
        }
    });
}

// The work on the id's system, guarded; an id without a system answers
// missing with "Analysis system not found".
template <typename Result, typename Work>
Result OnSystem(const char* exportName, int systemId, char** error, Result missing, Result failure, Work work)
{
    // The lookup runs inside the guard too, so an exception from the table is answered like one
    // from the work. missing and failure are separate because LumenToolsPreRun answers an unknown
    // id differently from a failed access.
    return Guarded(exportName, error, failure, [&]() -> Result {
        CCombinedAnalysisModule* system = AnalysisSystemTable::Instance().Find(systemId);
        if (system == nullptr) {
            SetError(error, kSystemNotFound);
            return missing;
        }
        return work(*system);
    });
}

// A counter or timer read of the system: the value, or all ones with the
// text when the system finds none.
uint64_t ReadValue(const char* exportName, int systemId, char** error, bool* overflow, const char* failureText,
                   int (CCombinedAnalysisModule::*read)(int, int, uint64_t&, bool&), int jobNumber, int index)
{
    // The two read exports differ only in the member function and the failure text they pass in.
    // Clearing the text first means that a null text after the call stands for a good read.
    SetError(error, nullptr);
    return OnSystem(exportName, systemId, error, kReadFailure, kReadFailure, [&](CCombinedAnalysisModule& system) {
        uint64_t value = 0;
        bool overflowed = false;
        const int result = (system.*read)(jobNumber, index, value, overflowed);
        // Written even when the read fails, but left untouched when the id has no system or the
        // read throws, so the host should look at the flag only after a good read.
        if (overflow != nullptr) {
            *overflow = overflowed;
        }
        if (result != 0) {
            SetError(error, failureText);
            return kReadFailure;
        }
        return value;
    });
}

}  // namespace

QX_EXPORT_C int CreateSystem(int systemId, Qx::Kel::Lumen::TargetAdapter* target,
                             Qx::Kel::Trace::CChipIdLookup* devices, char** error)
{
    return Guarded("CreateSystem", error, kFailure, [&] {
        QX_KEL::SetUpTraceLogging();
        // Checked before the first use of the adapter; the host gets the same text as for a target
        // that does not answer.
        if (target == nullptr) {
            SetError(error, LumenArm::kTargetAccessFailed);
            return kFailure;
        }
        Qx::Kel::Lumen::ProcessorInfo* info = nullptr;
        target->GetProcessorInfo(&info);
        // An adapter that gives no processor info is not taken for a simulator and goes on to the
        // advanced-mode check.
        if (info != nullptr && (info->GetDescriptor() & kTargetTypeBits) == kSimulatorTargetType) {
            SetError(error, kSimulator);
            return kFailure;
        }
        SetError(error, nullptr);
        // Held locally until it has passed the check below. When advanced mode is off the new
        // system is destroyed on return and the table is not changed.
        auto system = std::make_unique<CCombinedAnalysisModule>(target, devices);
        if (!system->IsAdvancedModeOn()) {
            SetError(error, kAdvancedModeOff);
            return kFailure;
        }
        AnalysisSystemTable::Instance().Put(systemId, std::move(system));
        return 0;
    });
}

QX_EXPORT_C int ReleaseSystem(int systemId, void*)
{
    // The guarded result is dropped: even if destroying the system throws, the host gets 0, and
    // with no error argument there is nowhere to put a text.
    Guarded("ReleaseSystem", nullptr, 0, [&] {
        AnalysisSystemTable::Instance().Erase(systemId);
        return 0;
    });
    return 0;
}

QX_EXPORT_C int ProgramLUMENUNIT(const JobTreeNode* root, int systemId, int jobNumber,
                                 std::vector<int>* blockingJobs, char** error)
{
    QX_KEL::SetUpTraceLogging();
    SetError(error, nullptr);
    return OnSystem("ProgramLUMENUNIT", systemId, error, kFailure, kFailure, [&](CCombinedAnalysisModule& system) {
        // Stands in when the host passes no list, since ProgramJobTree takes the list by
        // reference; what is collected in it is dropped.
        std::vector<int> unused;
        const char* text = nullptr;
        const int result =
            system.ProgramJobTree(root, jobNumber, blockingJobs != nullptr ? *blockingJobs : unused, text);
        // The text is handed on only with a nonzero result, so after a success the host keeps the
        // null stored at the start. The system's result itself is passed through unchanged.
        if (result != 0) {
            SetError(error, text);
        }
        return result;
    });
}

QX_EXPORT_C int ProgramLUMENUNITInTestMode(const JobTreeNode* root, int systemId, int jobNumber, char** error)
{
    SetError(error, nullptr);
    // Has no blocking-jobs list to fill: the host learns only whether the job fits and, if not,
    // the reason.
    return OnSystem("ProgramLUMENUNITInTestMode", systemId, error, kFailure, kFailure,
                    [&](CCombinedAnalysisModule& system) {
                        const char* text = nullptr;
                        const int result = system.TestJobTree(root, jobNumber, text);
                        if (result != 0) {
                            SetError(error, text);
                        }
                        return result;
                    });
}

QX_EXPORT_C int ReleaseLumenTools(int systemId, int jobNumber, char** error)
{
    // A job number is released without a result, so 0 means that the system exists and nothing was
    // thrown, not that the job held resources.
    return OnSystem("ReleaseLumenTools", systemId, error, kFailure, kFailure, [&](CCombinedAnalysisModule& system) {
        system.ReleaseJob(jobNumber);
        return 0;
    });
}

QX_EXPORT_C int LumenToolsPreRun(int systemId, char** error)
{
    SetError(error, nullptr);
    // An unknown id answers 0 here, not -1, though the error text is still set; only an exception
    // gives -1.
    return OnSystem("LumenToolsPreRun", systemId, error, 0, kFailure,
                    [](CCombinedAnalysisModule& system) { return system.PreRun(); });
}

QX_EXPORT_C uint64_t ReadCounterValue(int systemId, int jobNumber, int counterIndex, bool* overflow, char** error)
{
    return ReadValue("ReadCounterValue", systemId, error, overflow, kCounterReadFailed,
                     &CCombinedAnalysisModule::ReadCounterValue, jobNumber, counterIndex);
}

QX_EXPORT_C uint64_t ReadTimerValue(int systemId, int jobNumber, int timerIndex, bool* overflow, char** error)
{
    return ReadValue("ReadTimerValue", systemId, error, overflow, kTimerReadFailed,
                     &CCombinedAnalysisModule::ReadTimerValue, jobNumber, timerIndex);
}

QX_EXPORT_C bool HasPreciseHWBP(int systemId, bool flag, char** error)
{
    SetError(error, nullptr);
    // false also stands for an unknown id and for an exception; the error text separates those
    // from a plain no.
    return OnSystem("HasPreciseHWBP", systemId, error, false, false,
                    [&](CCombinedAnalysisModule& system) { return system.HasPreciseHWBP(flag); });
}

QX_EXPORT_C bool IsPreciseHWBP(int systemId, int jobNumber, char** error)
{
    SetError(error, nullptr);
    return OnSystem("IsPreciseHWBP", systemId, error, false, false,
                    [&](CCombinedAnalysisModule& system) { return system.IsPreciseHWBP(jobNumber); });
}

QX_EXPORT_C int GetStopCpuJobNumber(int systemId, char** error)
{
    // -1 is a normal answer as well, when no job stopped the CPU. The text tells the cases apart:
    // null once the system is found, set on a failure.
    return OnSystem("GetStopCpuJobNumber", systemId, error, kFailure, kFailure, [&](CCombinedAnalysisModule& system) {
        SetError(error, nullptr);
        return system.GetStopCpuJobNumber();
    });
}

QX_EXPORT_C int DSPHaltRefresh(int systemId, char** error)
{
    SetError(error, nullptr);
    return OnSystem("DSPHaltRefresh", systemId, error, kFailure, kFailure,
                    [](CCombinedAnalysisModule& system) { return system.HaltRefresh(); });
}

QX_EXPORT_C int BreakpointSizeIsRequired(int systemId, int* required, char** error)
{
    SetError(error, nullptr);
    // The answer is the same for every system; the lookup only makes an unknown id fail, and then
    // *required is not written.
    return OnSystem("BreakpointSizeIsRequired", systemId, error, kFailure, kFailure, [&](CCombinedAnalysisModule&) {
        if (required != nullptr) {
            *required = 1;
        }
        return 0;
    });
}

QX_EXPORT_C int GetCurrentState(int, int, char**)
{
    return 0;
}

QX_EXPORT_C int ResetSystem(int, char**)
{
    // Neither 0 nor -1, and the host's error pointer keeps what it held before the call.
    return kNotReset;
}

QX_EXPORT_C int UpdateMemoryMap(int, char** error)
{
    // The id is not looked up, so an unknown one also answers 0 with a null text.
    SetError(error, nullptr);
    return 0;
}
