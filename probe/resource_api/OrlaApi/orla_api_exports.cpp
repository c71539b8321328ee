// The C face of OrlaApi: the host's system ids looked up in the library's
// table of analysis systems, the work handed to the system, and the fixed
// answers of the entries the accelerator has nothing behind. Every entry
// with an error argument first sets it to null; the texts are the message
// table's constants or the system's own. No exception leaves an export: one
// that the work throws answers -1 (false for the questions) with "Entity
// DLL internal fail.", logged under the export's name.
#include <cstdint>
#include <memory>
#include <vector>

#include "SetUpTraceLogging.h"
#include "debug_resource_api.h"
#include "export_guard.h"
#include "orla_messages.h"
#include "orla_system.h"
#include "orla_system_table.h"

namespace {

using Orla::Message;
using Orla::OrlaSystem;
using Orla::OrlaSystemTable;

constexpr int kFailure = -1;

// The two low bits of a simulator's descriptor.
constexpr uint32_t kTargetTypeBits = 0x3;
constexpr uint32_t kSimulatorTargetType = 0x1;

void SetError(char** error, const char* text)
{
    if (error != nullptr) {
        *error = const_cast<char*>(text);
    }
}

// The work under the export's guard, the error argument set to null first.
template <typename Result, typename Work>
Result Guarded(const char* exportName, char** error, Result failure, Work work)
{
    SetError(error, nullptr);
    return QX_KEL::GuardedExport(exportName, failure, [&]() -> Result {
        try {
            return work();
        } catch (...) {
            SetError(error, Message(Orla::kMessageInternalFailure));
            throw;
        }
    });
}

// The work on the id's system, guarded; an id without a system answers
// missing with "Invalid CPU ID.".
template <typename Result, typename Work>
Result OnSystem(const char* exportName, int systemId, char** error, Result missing, Work work)
{
    return Guarded(exportName, error, missing, [&]() -> Result {
        OrlaSystem* system = OrlaSystemTable::Instance().Find(systemId);
        if (system == nullptr) {
            SetError(error, Message(Orla::kMessageInvalidCpuId));
            return missing;
        }
        return work(*system);
    });
}

// The entries the accelerator has nothing behind: the error set to null and
// the fixed answer.
int Answer(char** error, int answer)
{
    SetError(error, nullptr);
    return answer;
}

// The host's processor description said it is a simulator. A CPU without a
// description is taken as hardware.
bool IsSimulator(Qx::Kel::Lumen::TargetAdapter& target)
{
    Qx::Kel::Lumen::ProcessorInfo* info = nullptr;
    target.GetProcessorInfo(&info);
    return info != nullptr && (info->GetDescriptor() & kTargetTypeBits) == kSimulatorTargetType;
}

}  // namespace

QX_EXPORT_C int CreateSystem(int systemId, Qx::Kel::Lumen::TargetAdapter* target, Qx::Kel::Trace::CChipIdLookup*,
                             char** error)
{
    return Guarded("CreateSystem", error, kFailure, [&] {
        if (target != nullptr && IsSimulator(*target)) {
            SetError(error, Message(Orla::kMessageSimulator));
            return kFailure;
        }
        QX_KEL::SetUpTraceLogging();
        OrlaSystemTable& table = OrlaSystemTable::Instance();
        if (table.Find(systemId) == nullptr) {
            // A system whose discovery failed has no units and refuses
            // every job; it is kept all the same.
            table.Append(std::make_unique<OrlaSystem>(systemId, target));
        }
        return 0;
    });
}

QX_EXPORT_C int ReleaseSystem(int systemId, void*)
{
    Guarded("ReleaseSystem", nullptr, 0, [&] {
        OrlaSystemTable::Instance().RemoveFirst(systemId);
        return 0;
    });
    return 0;
}

QX_EXPORT_C int ProgramLUMENUNIT(const JobTreeNode* root, int systemId, int jobNumber, std::vector<int>*,
                                 char** error)
{
    return OnSystem("ProgramLUMENUNIT", systemId, error, kFailure, [&](OrlaSystem& system) {
        const char* text = nullptr;
        if (system.ProgramJob(jobNumber, root, text) == Orla::kProgramDone) {
            return 0;
        }
        SetError(error, text);
        return kFailure;
    });
}

QX_EXPORT_C int ProgramLUMENUNITInTestMode(const JobTreeNode*, int, int, char** error)
{
    return Answer(error, 0);
}

QX_EXPORT_C int ProgramLUMENUNITInDetectMode(const JobTreeNode*, int, int, char** error)
{
    return Answer(error, 0);
}

QX_EXPORT_C int ReleaseLumenTools(int systemId, int jobNumber, char** error)
{
    return OnSystem("ReleaseLumenTools", systemId, error, kFailure, [&](OrlaSystem& system) {
        if (!system.ReleaseJob(jobNumber)) {
            return 0;
        }
        SetError(error, Message(Orla::kMessageReleaseFailed));
        return kFailure;
    });
}

QX_EXPORT_C int LumenToolsPreRun(int, char** error)
{
    return Answer(error, 0);
}

QX_EXPORT_C int EnableAllLumenTools(int, char** error)
{
    return Answer(error, 0);
}

QX_EXPORT_C int DisableAllLumenTools(int, char** error)
{
    return Answer(error, 0);
}

QX_EXPORT_C int ResetSystem(int, char** error)
{
    return Answer(error, 0);
}

QX_EXPORT_C int UpdateMemoryMap(int, char** error)
{
    return Answer(error, 0);
}

QX_EXPORT_C int GetCurrentState(int, int, char** error)
{
    return Answer(error, 0);
}

QX_EXPORT_C int DisableLumenTools(int, int, int, int, char** error)
{
    return Answer(error, kFailure);
}

// No unit of the accelerator counts or times; the overflow flag is left as
// it was.
QX_EXPORT_C uint64_t ReadCounterValue(int, int, int, bool*, char** error)
{
    return static_cast<uint64_t>(Answer(error, 0));
}

QX_EXPORT_C uint64_t ReadTimerValue(int, int, int, bool*, char** error)
{
    return static_cast<uint64_t>(Answer(error, 0));
}

QX_EXPORT_C int CanAccessWhileRunning(int, char** error)
{
    return Answer(error, false);
}

QX_EXPORT_C int CanAccessRegardlessOfExecution(int, char** error)
{
    return Answer(error, false);
}

QX_EXPORT_C bool HasPreciseHWBP(int systemId, bool flag, char** error)
{
    return OnSystem("HasPreciseHWBP", systemId, error, false,
                    [&](OrlaSystem& system) { return system.HasPreciseHWBP(flag ? 1 : 0); });
}

QX_EXPORT_C bool IsPreciseHWBP(int systemId, int jobNumber, char** error)
{
    return OnSystem("IsPreciseHWBP", systemId, error, false,
                    [&](OrlaSystem& system) { return system.IsPreciseHWBP(jobNumber); });
}

QX_EXPORT_C int GetStopCpuJobNumber(int systemId, char** error)
{
    return OnSystem("GetStopCpuJobNumber", systemId, error, kFailure,
                    [](OrlaSystem& system) { return system.GetStopCpuJobNumber(); });
}

QX_EXPORT_C int DSPHaltRefresh(int systemId, char** error)
{
    return OnSystem("DSPHaltRefresh", systemId, error, kFailure, [&](OrlaSystem& system) {
        const char* text = nullptr;
        system.HaltRefresh(text);
        SetError(error, text);
        return 0;
    });
}
