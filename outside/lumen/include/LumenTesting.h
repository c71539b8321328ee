// Seams of the lumen stand-in's job manager for tests (README.md beside the
// stand-in lists them with what they do).
//
// The simulated job manager knows the CPUs a test adds, keeps the clients
// registered for each CPU, numbers the jobs it is given from 1 and keeps
// every one of them with what it was given, logs every call, and answers
// from what a test sets. A failure set for an operation makes it fail from
// then on. LumenTest_Reset forgets everything. Safe from any thread; a
// client is called back without the stand-in's lock held.
#pragma once

#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "lumen_job_records.h"
#include "platform/export.h"

namespace LumenTesting {

// One job the job manager made: the operation that made it, its number, the
// JobInfo it was given, and its other arguments in order: the descriptor
// (when one was passed), the range points (range, start, stop as passed),
// the event or code list, and every number, widened to 64 bits (a signed one
// sign-extended; a flag 0 or 1).
struct SubmittedJob {
    std::string operation;
    std::int32_t jobNumber = 0;
    std::string jobName;
    std::string group;
    std::uint32_t cpuId = 0;
    int jobType = 0;
    std::int32_t requestedJob = 0;
    bool hasDescriptor = false;
    Qx::Kel::Lumen::JobDescriptor descriptor;
    std::vector<Qx::Kel::Lumen::RangePoint> rangePoints;
    std::vector<std::uint32_t> codes;
    std::vector<std::uint64_t> scalars;
};

// How an operation fails (LumenTest_Fail).
enum FailureKind : int {
    kNoFailure = 0,
    kLumenError = 1,      // throws lumenToolsError with the text, severity Error
    kOtherError = 2,      // throws std::runtime_error with the text
    kNegativeAnswer = 3,  // a number answers -2, a flag false, an object null; no job is made
};

}  // namespace LumenTesting

// Forgets the CPUs, clients, jobs, answers, failures, the call log, the
// export count, the cleanup callbacks, the manager's clients and the job
// events not yet delivered, and hands the job manager out again.
QX_EXPORT_C void LumenTest_Reset();

// Adds the CPU or gives it the new id. GetCpuID of a name not added throws
// lumenToolsError "unknown CPU <name>".
QX_EXPORT_C void LumenTest_AddCpu(const char* name, std::uint32_t cpuId);

// Calls HandleHalt of every client registered for the CPU, in the order they
// registered; the number called.
QX_EXPORT_C int LumenTest_FireHalt(std::uint32_t cpuId);

// The number of clients registered for the CPU.
QX_EXPORT_C int LumenTest_ClientCount(std::uint32_t cpuId);

// The jobs made so far, and a copy of one of them; false for an index out of
// range.
QX_EXPORT_C int LumenTest_JobCount();
QX_EXPORT_C bool LumenTest_Job(int index, LumenTesting::SubmittedJob* job);

// Answers by job: GetCounterValue's count and overflow, IsPreciseBP.
QX_EXPORT_C void LumenTest_SetCounter(std::int32_t job, std::uint64_t count, bool overflow);
QX_EXPORT_C void LumenTest_SetPreciseBP(std::int32_t job, bool precise);

// Answers by CPU: HasPreciseBP, GetWhatJobTriggered (-1 until set),
// IsModifiableWhileRunning, and QueryCpu's object and value (null and 0 until
// set).
QX_EXPORT_C void LumenTest_SetHasPreciseBP(std::uint32_t cpuId, bool precise);
QX_EXPORT_C void LumenTest_SetTriggeredJob(std::uint32_t cpuId, std::int32_t job);
QX_EXPORT_C void LumenTest_SetModifiableWhileRunning(std::uint32_t cpuId, bool modifiable);
QX_EXPORT_C void LumenTest_SetCpuObject(std::uint32_t cpuId, void* object, std::uint32_t value);

// From now on the operation of that name ("GetCpuID", "RemoveJob") fails in
// the way of the kind (LumenTesting::FailureKind); kNoFailure lets it work
// again. The call is logged all the same. The name of an export
// ("GetlumenToolsJobMgrIF", "GetlumenToolsCleanupRegistryIF",
// "GetlumenToolsMgrIF", "GetlumenToolsDBMgrIF") makes the export throw (or
// answer -1 and store nothing), unlogged.
QX_EXPORT_C void LumenTest_Fail(const char* operation, int kind, const char* text);

// The job manager's calls, one line each ended by a line feed, such as
// "GetCpuID(vell2/Q9x_0)", "RegisterClient(9)", "KillJob(3, 0, 0)" or
// "SetChainedBreakpoint(ChainedBreakpoint, 1, 4096, 8192, 32)" (a submission
// names the JobInfo's job name and then its numbers). Valid until the next
// control call.
QX_EXPORT_C const char* LumenTest_CallLog();
QX_EXPORT_C void LumenTest_ClearCallLog();

// How often GetlumenToolsJobMgrIF was called.
QX_EXPORT_C int LumenTest_ExportCalls();

// While on, GetlumenToolsJobMgrIF answers 0 and leaves the pointer as it was.
QX_EXPORT_C void LumenTest_SetNullJobManager(bool on);

// The callbacks the cleanup registry holds.
QX_EXPORT_C int LumenTest_CleanupCallbackCount();

// Calls Cleanup of every callback the registry holds, in the order they
// registered, on a thread of the library's own, as the library does when it
// cleans up, and returns once they are done: the number called (-1 when the
// thread cannot be started). A callback's exception is swallowed.
QX_EXPORT_C int LumenTest_RunCleanup();

// Queues OnJobEvent(kind, id), in its JobMgrIF::eNotifyType form, for every
// client the manager (GetlumenToolsMgrIF) holds for the CPU's id, and returns
// at once: the clients reached, -1 for a CPU not added. The events are
// delivered one at a time, in the order queued, on a thread of the
// stand-in's own, without its lock; a client removed before its turn is
// skipped, and a client's exception is swallowed.
QX_EXPORT_C int LumenTest_FireJobEvent(const char* cpu, int kind);
// True once every queued job event has been delivered; false when the time
// ran out first.
QX_EXPORT_C bool LumenTest_WaitForJobEvents(int timeoutMs);
// The clients the manager holds for the CPU's id; -1 for a CPU not added.
QX_EXPORT_C int LumenTest_ManagerClientCount(const char* cpu);

namespace LumenTesting {

// The call log's lines, without their line feeds.
inline std::vector<std::string> CallLog()
{
    std::vector<std::string> lines;
    std::istringstream text(LumenTest_CallLog());
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A copy of the job at the index; throws when there is none.
inline SubmittedJob Job(int index)
{
    SubmittedJob job;
    if (!LumenTest_Job(index, &job)) {
        throw std::out_of_range("lumen holds no job " + std::to_string(index));
    }
    return job;
}

}  // namespace LumenTesting
