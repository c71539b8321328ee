// The test controls of LumenTesting.h over the stand-in's state.
#include <vector>

#include "simulated_job_manager.h"

using LumenStandIn::Locked;
using LumenStandIn::State;

// Job and target numbers start again at 1, so numbers from before a reset can come up again.
// state.delivering is not touched: a delivery already under way is ended by its own thread.
QX_EXPORT_C void LumenTest_Reset()
{
    Locked([&](State& state) {
        state.cpus.clear();
        state.clients.clear();
        state.jobs.clear();
        state.nextJob = 1;
        state.targets.clear();
        state.nextTarget = 1;
        state.comparators.clear();
        state.cpuAnswers.clear();
        state.jobAnswers.clear();
        state.failures.clear();
        state.callLog.clear();
        state.callLogCopy.clear();
        state.exportCalls = 0;
        state.nullJobManager = false;
        state.cleanupCallbacks.clear();
        state.managerClients.clear();
        state.jobEvents.clear();
    });
}

QX_EXPORT_C void LumenTest_AddCpu(const char* name, std::uint32_t cpuId)
{
    // A name added again takes the new id, and a null name is kept as the empty one, as GetCpuID
    // looks it up.
    Locked([&](State& state) { state.cpus[name != nullptr ? name : ""] = cpuId; });
}

QX_EXPORT_C int LumenTest_FireHalt(std::uint32_t cpuId)
{
    // A copy of the list, so a client may register or unregister while it is being called.
    const std::vector<Qx::Kel::Lumen::LMClientBaseIF*> clients =
        Locked([cpuId](State& state) { return state.clients[cpuId]; });
    // Without the lock: a client's halt handling calls the job manager.
    for (Qx::Kel::Lumen::LMClientBaseIF* client : clients) {
        // Runs on the caller's thread, in the order of registration.
        client->HandleHalt();
    }
    return static_cast<int>(clients.size());
}

QX_EXPORT_C int LumenTest_ClientCount(std::uint32_t cpuId)
{
    return Locked([&](State& state) {
        const auto found = state.clients.find(cpuId);
        return found != state.clients.end() ? static_cast<int>(found->second.size()) : 0;
    });
}

QX_EXPORT_C int LumenTest_JobCount()
{
    return Locked([&](State& state) { return static_cast<int>(state.jobs.size()); });
}

// The index counts from 0 in the order the jobs were kept; it is not the job number. The record is
// copied out, so it stays valid when the list grows or is reset.
QX_EXPORT_C bool LumenTest_Job(int index, LumenTesting::SubmittedJob* job)
{
    return Locked([&](State& state) {
        if (job == nullptr || index < 0 || static_cast<std::size_t>(index) >= state.jobs.size()) {
            return false;
        }
        *job = state.jobs[static_cast<std::size_t>(index)];
        return true;
    });
}

// The job need not exist yet: the answer is stored under its number, and its precise flag is left
// as it was.
QX_EXPORT_C void LumenTest_SetCounter(std::int32_t job, std::uint64_t count, bool overflow)
{
    Locked([&](State& state) {
        state.jobAnswers[job].count = count;
        state.jobAnswers[job].overflow = overflow;
    });
}

QX_EXPORT_C void LumenTest_SetPreciseBP(std::int32_t job, bool precise)
{
    Locked([&](State& state) { state.jobAnswers[job].precise = precise; });
}

QX_EXPORT_C void LumenTest_SetHasPreciseBP(std::uint32_t cpuId, bool precise)
{
    Locked([&](State& state) { state.cpuAnswers[cpuId].hasPreciseBP = precise; });
}

QX_EXPORT_C void LumenTest_SetTriggeredJob(std::uint32_t cpuId, std::int32_t job)
{
    Locked([&](State& state) { state.cpuAnswers[cpuId].triggeredJob = job; });
}

QX_EXPORT_C void LumenTest_SetModifiableWhileRunning(std::uint32_t cpuId, bool modifiable)
{
    Locked([&](State& state) { state.cpuAnswers[cpuId].modifiableWhileRunning = modifiable; });
}

QX_EXPORT_C void LumenTest_SetCpuObject(std::uint32_t cpuId, void* object, std::uint32_t value)
{
    Locked([&](State& state) {
        state.cpuAnswers[cpuId].object = object;
        state.cpuAnswers[cpuId].objectValue = value;
    });
}

// A failure stays in force for every later call of the operation until kNoFailure or a reset
// removes it. The name must match the one the operation passes to Called, such as "KillJob", or
// the export's name.
QX_EXPORT_C void LumenTest_Fail(const char* operation, int kind, const char* text)
{
    Locked([&](State& state) {
        const std::string name = operation != nullptr ? operation : "";
        if (kind == LumenTesting::kNoFailure) {
            state.failures.erase(name);
        } else {
            state.failures[name] = LumenStandIn::Failure{kind, text != nullptr ? text : ""};
        }
    });
}

// The pointer is into callLogCopy, so calls logged later do not disturb it; the next
// LumenTest_CallLog or a reset does.
QX_EXPORT_C const char* LumenTest_CallLog()
{
    return Locked([&](State& state) {
        state.callLogCopy = state.callLog;
        return state.callLogCopy.c_str();
    });
}

QX_EXPORT_C void LumenTest_ClearCallLog()
{
    Locked([&](State& state) { state.callLog.clear(); });
}

QX_EXPORT_C int LumenTest_ExportCalls()
{
    return Locked([&](State& state) { return state.exportCalls; });
}

// While on, GetlumenToolsJobMgrIF still answers 0 but leaves the caller's pointer unwritten.
QX_EXPORT_C void LumenTest_SetNullJobManager(bool on)
{
    Locked([&](State& state) { state.nullJobManager = on; });
}
