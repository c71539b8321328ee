// The simulated job manager: every operation logs its call and fails as a
// test asks (LumenTest_Fail) before it does its work; submissions keep the
// job with what they were given, the questions answer what a test set.
#include "simulated_job_manager.h"

#include "hardware_breakpoints.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace LumenStandIn {

namespace {

using namespace Qx::Kel::Lumen;
using LumenTesting::SubmittedJob;

// What an operation answers for the scripted negative answer.
constexpr std::int32_t kNegativeAnswer = -2;

// A null text is written as nothing; streaming a null char pointer would be undefined.
void Append(std::ostringstream& line, const char* text)
{
    line << (text != nullptr ? text : "");
}

void Append(std::ostringstream& line, bool flag)
{
    line << (flag ? 1 : 0);
}

// The unary plus promotes narrow types to int: a std::uint8_t of 1 is written as the digit 1, not
// as the character with code 1.
template <typename Number>
std::enable_if_t<std::is_integral_v<Number>> Append(std::ostringstream& line, Number number)
{
    line << +number;
}

// "Operation(argument, argument)".
template <typename... Arguments>
std::string CallLine(const char* operation, const Arguments&... arguments)
{
    // CallLine("KillJob", 7, 0, 1) gives "KillJob(7, 0, 1)". The fold runs from left to right, and
    // the separator is empty only ahead of the first argument.
    std::ostringstream line;
    line << operation << '(';
    const char* separator = "";
    ((line << separator, Append(line, arguments), separator = ", "), ...);
    line << ')';
    return line.str();
}

// Logs the call, then fails as scripted for the operation: throws for the
// failures that throw, and answers true when the operation is to give its
// negative answer.
bool Called(const char* operation, const std::string& line)
{
    // The line is logged whether or not the operation then fails. The failure is copied out so
    // that Fail can throw after Locked has returned.
    const Failure failure = Locked([&](State& state) {
        state.callLog += line + '\n';
        const auto found = state.failures.find(operation);
        return found != state.failures.end() ? found->second : Failure();
    });
    return Fail(failure);
}

// Brings a number of any width or sign to the one type scalars holds. Signed values are
// sign-extended, so an int of -1 becomes 0xFFFFFFFFFFFFFFFF, while an unsigned 32-bit 0xFFFFFFFF
// stays 0x00000000FFFFFFFF. A bool becomes 0 or 1.
template <typename Number>
std::uint64_t Widened(Number number)
{
    if constexpr (std::is_signed_v<Number>) {
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(number));
    } else {
        return static_cast<std::uint64_t>(number);
    }
}

// One submission: what it was given, kept as a job when it is answered with
// a job number.
class Submission {
public:
    // The operation name serves three ends: it is kept with the job, opens the log line and is the
    // key under which a scripted failure is found. The job number the caller put in the info is
    // kept as requestedJob and has no say in the number given by Submit.
    Submission(const char* operation, const JobInfo& info)
    {
        job_.operation = operation;
        job_.jobName = info.GetJobName();
        job_.group = info.GetGroup();
        job_.cpuId = info.GetCpuId();
        job_.jobType = info.GetJobType();
        job_.requestedJob = info.GetJobNumber();
    }

    // hasDescriptor tells a null descriptor from one whose fields are all 0. The record is copied
    // with its lists, so the caller's may go once the call returns.
    Submission& Descriptor(const JobDescriptor* descriptor)
    {
        if (descriptor != nullptr) {
            job_.hasDescriptor = true;
            job_.descriptor = *descriptor;
        }
        return *this;
    }

    // A null point leaves no gap. If ProfileEvents gets no range but a start and a stop,
    // rangePoints holds the start at 0 and the stop at 1, so an index shows the order and not the
    // role.
    Submission& Point(const RangePoint* point)
    {
        if (point != nullptr) {
            job_.rangePoints.push_back(*point);
        }
        return *this;
    }

    // A null list and an empty one look the same in the kept job.
    Submission& Codes(const std::vector<std::uint32_t>* codes)
    {
        if (codes != nullptr) {
            job_.codes = *codes;
        }
        return *this;
    }

    // Keeps the numbers twice, for the job and for the log. Scalars(32, true) appends 32 and 1 to
    // scalars and ", 32, 1" to numbers_; the leading comma fits because the job's name always
    // comes first in the line.
    template <typename... Numbers>
    Submission& Scalars(Numbers... numbers)
    {
        ((job_.scalars.push_back(Widened(numbers)), numbers_ << ", ", Append(numbers_, numbers)), ...);
        return *this;
    }

    // Logs the call, lets a scripted failure act, and only then keeps the job, so a failed
    // submission uses up no number and adds nothing to state.jobs. A Submission is good for one
    // Submit, since the job is moved out of it.
    std::int32_t Submit()
    {
        // Reads like "CountSingleEvent(name, 32, 1)". Descriptor, points and codes are not in the
        // line; a test sees them through LumenTest_Job.
        const std::string line = job_.operation + '(' + job_.jobName + numbers_.str() + ')';
        if (Called(job_.operation.c_str(), line)) {
            return kNegativeAnswer;
        }
        return Locked([this](State& state) {
            // Numbering and storing share one lock, so jobs stand in the list in the order of
            // their numbers. The answer is read from the stored job because job_ has been moved
            // from.
            job_.jobNumber = state.nextJob++;
            state.jobs.push_back(std::move(job_));
            return state.jobs.back().jobNumber;
        });
    }

private:
    SubmittedJob job_;
    // The numbers as the call log writes them.
    std::ostringstream numbers_;
};

// Holds no data of its own: jobs, clients and answers are in the shared State, where the test
// controls reach them. Operations that submit a job go through Submission; the others call Called
// themselves before their work, so that a test finds them in the log even when they fail.
class SimulatedJobManager final : public JobMgrIF {
public:
    std::int32_t CountSingleEvent(const JobInfo& info, std::uint32_t counterSize, bool autoReset) override
    {
        return Submission("CountSingleEvent", info).Scalars(counterSize, autoReset).Submit();
    }

    // An unknown name is an error and throws, while the scripted negative answer comes back as -2
    // in unsigned form, 0xFFFFFFFE. Callers have to tell that value from a real id.
    std::uint32_t GetCpuID(const char* cpuName) override
    {
        if (Called("GetCpuID", CallLine("GetCpuID", cpuName))) {
            return static_cast<std::uint32_t>(kNegativeAnswer);
        }
        const std::string name = cpuName != nullptr ? cpuName : "";
        return Locked([&name](State& state) {
            const auto found = state.cpus.find(name);
            if (found == state.cpus.end()) {
                throw lumenToolsError("unknown CPU " + name, lumenToolsErrorIF::Error);
            }
            return found->second;
        });
    }

    // The scripted negative answer is a null pointer with *value left alone. The object is the
    // pointer given to LumenTest_SetCpuObject, passed on without being looked at.
    void* QueryCpu(std::uint32_t cpuId, std::uint32_t* value) override
    {
        if (Called("QueryCpu", CallLine("QueryCpu", cpuId))) {
            return nullptr;
        }
        const CpuAnswers answers = CpuAnswersOf(cpuId);
        if (value != nullptr) {
            *value = answers.objectValue;
        }
        return answers.object;
    }

    std::int32_t AddTarget(TgtTarget* target) override
    {
        // Only reads the number the target is about to get, for the log line.
        // LumenStandIn::AddTarget takes it, so a scripted failure leaves it for the next target.
        const std::int32_t id = Locked([](State& state) { return state.nextTarget; });
        if (Called("AddTarget", CallLine("AddTarget", id))) {
            return kNegativeAnswer;
        }
        // The qualification is needed: inside the class the plain name means this member. A null
        // target is refused there, after the call was logged.
        return LumenStandIn::AddTarget(target);
    }

    // The two trailing words go to the log only. The job's record stays in state.jobs, so
    // LumenTest_JobCount does not go down; what ends is the hold on a comparator, if the job has
    // one.
    void KillJob(std::int32_t job, std::uint32_t first, std::uint32_t second) override
    {
        if (!Called("KillJob", CallLine("KillJob", job, first, second))) {
            ClearHardwareBreakpoint(job);
        }
    }

    std::int32_t SetHWBP(const HardwareBreakpointJob* job, std::uint64_t address, std::uint32_t,
                         std::uint32_t) override
    {
        // Built by hand because the texts are bounded arrays and the address is wanted in
        // hexadecimal, neither of which CallLine handles. A full line reads "SetHWBP(job, owner,
        // 0x8000100)".
        std::ostringstream line;
        line << "SetHWBP(";
        if (job != nullptr) {
            // strnlen keeps the read inside the array even if a text fills it with no terminating
            // zero.
            line << std::string(job->jobName, strnlen(job->jobName, sizeof job->jobName)) << ", "
                 << std::string(job->ownerName, strnlen(job->ownerName, sizeof job->ownerName)) << ", ";
        }
        line << "0x" << std::hex << address << ")";
        if (Called("SetHWBP", line.str())) {
            return kNegativeAnswer;
        }
        // Tested after Called, so a null record is still logged, with the address alone, and a
        // scripted failure takes precedence over this error.
        if (job == nullptr) {
            throw lumenToolsError("no job record", lumenToolsErrorIF::Error);
        }
        return SetHardwareBreakpoint(*job, address);
    }

    // Answers what LumenTest_SetTriggeredJob stored for the CPU; nothing here works it out from
    // the jobs kept.
    std::int32_t GetWhatJobTriggered(std::uint32_t cpuId) override
    {
        if (Called("GetWhatJobTriggered", CallLine("GetWhatJobTriggered", cpuId))) {
            return kNegativeAnswer;
        }
        return CpuAnswersOf(cpuId).triggeredJob;
    }

    // Has no work beyond the log. The scripted negative answer has no effect on a void operation,
    // but scripted throws still reach the caller.
    void UpdateJobs(std::uint32_t cpuId) override { Called("UpdateJobs", CallLine("UpdateJobs", cpuId)); }

    std::int32_t SetGlobalBreakpoint(const JobInfo& info) override
    {
        return Submission("SetGlobalBreakpoint", info).Submit();
    }

    std::int32_t ProfileEventInRange(const JobInfo& info, std::uint64_t start, std::uint64_t end,
                                     std::uint32_t eventCode, std::uint32_t counterSize, std::uint32_t first,
                                     bool excludeSubroutine, bool autoReset, std::uint32_t second) override
    {
        // The scalars follow the order of the parameters, which is what a test indexes by: start
        // is 0, eventCode 2, the two flags 5 and 6, and second 7. Reordering them would change
        // both the kept job and the log line.
        return Submission("ProfileEventInRange", info)
            .Scalars(start, end, eventCode, counterSize, first, excludeSubroutine, autoReset, second)
            .Submit();
    }

    std::int32_t SetChainedBreakpoint(const JobInfo& info, int mode, std::uint64_t firstLocation,
                                      std::uint64_t secondLocation, std::uint32_t pcSize) override
    {
        return Submission("SetChainedBreakpoint", info).Scalars(mode, firstLocation, secondLocation, pcSize).Submit();
    }

    std::int32_t SetWatchdogTimer(const JobInfo& info, std::uint64_t start, std::uint64_t end, std::uint32_t pcSize,
                                  std::uint32_t expirationTime, std::uint32_t counterSize) override
    {
        return Submission("SetWatchdogTimer", info).Scalars(start, end, pcSize, expirationTime, counterSize).Submit();
    }

    // With no return value, the scripted negative answer shows as outputs left untouched. Either
    // pointer may be null when the caller wants just the other value.
    void GetCounterValue(std::int32_t job, std::uint64_t* count, std::uint8_t* overflow) override
    {
        if (Called("GetCounterValue", CallLine("GetCounterValue", job))) {
            return;
        }
        const JobAnswers answers = JobAnswersOf(job);
        if (count != nullptr) {
            *count = answers.count;
        }
        if (overflow != nullptr) {
            *overflow = answers.overflow ? 1 : 0;
        }
    }

    void UnregisterClient(LMClientBaseIF* client, std::uint32_t cpuId) override
    {
        if (Called("UnregisterClient", CallLine("UnregisterClient", cpuId))) {
            return;
        }
        Locked([client, cpuId](State& state) {
            std::vector<LMClientBaseIF*>& clients = state.clients[cpuId];
            // Removes one entry at most, so a client registered twice for the CPU is still held
            // once afterwards. A client not in the list is ignored.
            const auto listed = std::find(clients.begin(), clients.end(), client);
            if (listed != clients.end()) {
                clients.erase(listed);
            }
        });
    }

    void RegisterClient(LMClientBaseIF* client, std::uint32_t cpuId) override
    {
        if (Called("RegisterClient", CallLine("RegisterClient", cpuId))) {
            return;
        }
        // Does not look for duplicates: a client registered twice has its HandleHalt called twice
        // by LumenTest_FireHalt.
        Locked([client, cpuId](State& state) { state.clients[cpuId].push_back(client); });
    }

    std::int32_t TraceOnOff(const JobInfo& info, const std::vector<std::uint32_t>* traceData) override
    {
        return Submission("TraceOnOff", info).Codes(traceData).Submit();
    }

    std::int32_t TraceInRange(const JobInfo& info, const std::vector<std::uint32_t>* traceData, std::uint64_t start,
                              std::uint64_t end, std::uint32_t pcSize) override
    {
        return Submission("TraceInRange", info).Codes(traceData).Scalars(start, end, pcSize).Submit();
    }

    std::int32_t NotTraceInRange(const JobInfo& info, const std::vector<std::uint32_t>* traceData,
                                 std::uint64_t start, std::uint64_t end, std::uint32_t pcSize) override
    {
        return Submission("NotTraceInRange", info).Codes(traceData).Scalars(start, end, pcSize).Submit();
    }

    std::int32_t TraceVariable(const JobInfo& info, const std::vector<std::uint32_t>* traceData,
                               const JobDescriptor* descriptor) override
    {
        return Submission("TraceVariable", info).Descriptor(descriptor).Codes(traceData).Submit();
    }

    std::int32_t ActionOnPc(const JobInfo& info, const JobDescriptor* descriptor) override
    {
        return Submission("ActionOnPc", info).Descriptor(descriptor).Submit();
    }

    std::int32_t ActionOnDataValue(const JobInfo& info, const JobDescriptor* descriptor) override
    {
        return Submission("ActionOnDataValue", info).Descriptor(descriptor).Submit();
    }

    std::int32_t TraceOnPc(const JobInfo& info, const std::vector<std::uint32_t>* traceData,
                           const JobDescriptor* descriptor) override
    {
        return Submission("TraceOnPc", info).Descriptor(descriptor).Codes(traceData).Submit();
    }

    std::int32_t TraceOnDataAccess(const JobInfo& info, std::uint32_t action,
                                   const std::vector<std::uint32_t>* traceData,
                                   const JobDescriptor* descriptor) override
    {
        // The action is the sole scalar, at index 0, and follows the job's name in the log
        // although the parameter stands before traceData.
        return Submission("TraceOnDataAccess", info).Descriptor(descriptor).Codes(traceData).Scalars(action).Submit();
    }

    std::int32_t TraceOnDataValue(const JobInfo& info, std::uint32_t action,
                                  const std::vector<std::uint32_t>* traceData,
                                  const JobDescriptor* descriptor) override
    {
        return Submission("TraceOnDataValue", info).Descriptor(descriptor).Codes(traceData).Scalars(action).Submit();
    }

    std::int32_t ActionOnDataAccess(const JobInfo& info, const JobDescriptor* descriptor) override
    {
        return Submission("ActionOnDataAccess", info).Descriptor(descriptor).Submit();
    }

    std::int32_t TraceOnEvent(const JobInfo& info, const std::vector<std::uint32_t>* traceData,
                              const JobDescriptor* descriptor) override
    {
        return Submission("TraceOnEvent", info).Descriptor(descriptor).Codes(traceData).Submit();
    }

    std::int32_t ActionOnEvent(const JobInfo& info, const JobDescriptor* descriptor) override
    {
        return Submission("ActionOnEvent", info).Descriptor(descriptor).Submit();
    }

    std::int32_t TraceProfile(const JobInfo& info, const JobDescriptor* descriptor) override
    {
        return Submission("TraceProfile", info).Descriptor(descriptor).Submit();
    }

    std::int32_t ThreadAwareCallGraph(const JobInfo& info, const JobDescriptor* descriptor) override
    {
        return Submission("ThreadAwareCallGraph", info).Descriptor(descriptor).Submit();
    }

    std::int32_t InterruptAnalysis(const JobInfo& info, const JobDescriptor* descriptor) override
    {
        return Submission("InterruptAnalysis", info).Descriptor(descriptor).Submit();
    }

    std::int32_t ThreadAwareProfile(const JobInfo& info, const JobDescriptor* descriptor) override
    {
        return Submission("ThreadAwareProfile", info).Descriptor(descriptor).Submit();
    }

    std::int32_t InterruptLatency(const JobInfo& info, const JobDescriptor* descriptor) override
    {
        return Submission("InterruptLatency", info).Descriptor(descriptor).Submit();
    }

    // Logs only. Unlike KillJob it leaves a hardware breakpoint's comparator set, and the job
    // stays in state.jobs.
    void RemoveJob(std::int32_t job) override { Called("RemoveJob", CallLine("RemoveJob", job)); }

    std::int32_t CountData(const JobInfo& info, std::uint32_t counterSize, const JobDescriptor* descriptor) override
    {
        return Submission("CountData", info).Descriptor(descriptor).Scalars(counterSize).Submit();
    }

    std::int32_t SetActions(const JobInfo& info, const JobDescriptor* descriptor) override
    {
        return Submission("SetActions", info).Descriptor(descriptor).Submit();
    }

    std::int32_t SetDataWatchpoint(const JobInfo& info, const JobDescriptor* descriptor) override
    {
        return Submission("SetDataWatchpoint", info).Descriptor(descriptor).Submit();
    }

    std::int32_t SetWatchpoint(const JobInfo& info, const JobDescriptor* descriptor) override
    {
        return Submission("SetWatchpoint", info).Descriptor(descriptor).Submit();
    }

    std::int32_t SetEventTrigger(const JobInfo& info, const JobDescriptor* descriptor) override
    {
        return Submission("SetEventTrigger", info).Descriptor(descriptor).Submit();
    }

    std::int32_t ProfileEvents(const JobInfo& info, const std::vector<std::uint32_t>* events, const RangePoint* range,
                               const RangePoint* start, const RangePoint* stop, std::uint32_t counterSize,
                               std::uint32_t first, bool excludeSubroutine, bool autoReset,
                               std::uint32_t watermarkMode) override
    {
        // The events go to codes, the points to rangePoints as far as they are given, and the five
        // numbers to scalars.
        return Submission("ProfileEvents", info)
            .Codes(events)
            .Point(range)
            .Point(start)
            .Point(stop)
            .Scalars(counterSize, first, excludeSubroutine, autoReset, watermarkMode)
            .Submit();
    }

    std::int32_t ProfileCycles(const JobInfo& info, std::uint64_t start, std::uint64_t end, std::uint32_t pcSize,
                               std::uint32_t counterSize, std::uint8_t excludeSubroutine) override
    {
        // excludeSubroutine is a byte here, not a bool as in ProfileEvents; Append's promotion is
        // what makes it a digit in the log.
        return Submission("ProfileCycles", info).Scalars(start, end, pcSize, counterSize, excludeSubroutine).Submit();
    }

    std::int32_t SetXegEvents(const JobInfo& info, const std::vector<std::uint32_t>* codes) override
    {
        return Submission("SetXegEvents", info).Codes(codes).Submit();
    }

    std::int32_t CountEvent(const JobInfo& info, const RangePoint* start, const RangePoint* stop,
                            const JobDescriptor* descriptor, std::int32_t rangeMode, bool autoReset) override
    {
        // rangeMode is signed, so a mode of -1 is logged as -1 but kept in scalars as
        // 0xFFFFFFFFFFFFFFFF.
        return Submission("CountEvent", info)
            .Point(start)
            .Point(stop)
            .Descriptor(descriptor)
            .Scalars(rangeMode, autoReset)
            .Submit();
    }

    bool IsPreciseBP(std::int32_t job) override
    {
        // Called stands first so that the question is logged before anything is answered; the
        // scripted negative answer makes it false without looking at the job.
        return !Called("IsPreciseBP", CallLine("IsPreciseBP", job)) && JobAnswersOf(job).precise;
    }

    bool HasPreciseBP(std::uint32_t cpuId, bool skipCountPresent) override
    {
        // skipCountPresent appears in the log and does not change the answer.
        return !Called("HasPreciseBP", CallLine("HasPreciseBP", cpuId, skipCountPresent)) &&
               CpuAnswersOf(cpuId).hasPreciseBP;
    }

    void NotifyCpuJobs(std::uint32_t cpuId) override { Called("NotifyCpuJobs", CallLine("NotifyCpuJobs", cpuId)); }

    bool IsModifiableWhileRunning(std::uint32_t cpuId) override
    {
        return !Called("IsModifiableWhileRunning", CallLine("IsModifiableWhileRunning", cpuId)) &&
               CpuAnswersOf(cpuId).modifiableWhileRunning;
    }

private:
    // Uses find, not the index operator, so that asking about a CPU no test has set up adds no
    // entry; it gets a default CpuAnswers. The answers are returned by value and can be read
    // without the lock.
    static CpuAnswers CpuAnswersOf(std::uint32_t cpuId)
    {
        return Locked([cpuId](State& state) {
            const auto found = state.cpuAnswers.find(cpuId);
            return found != state.cpuAnswers.end() ? found->second : CpuAnswers();
        });
    }

    static JobAnswers JobAnswersOf(std::int32_t job)
    {
        return Locked([job](State& state) {
            const auto found = state.jobAnswers.find(job);
            return found != state.jobAnswers.end() ? found->second : JobAnswers();
        });
    }
};

}  // namespace

// Turns a scripted failure into its effect. It takes no lock, and callers pass a copy of the
// failure, so a throw starts with the state's lock released. Any kind not listed, kNoFailure among
// them, means the operation goes ahead.
bool Fail(const Failure& failure)
{
    switch (failure.kind) {
    case LumenTesting::kLumenError:
        throw lumenToolsError(failure.text, lumenToolsErrorIF::Error);
    case LumenTesting::kOtherError:
        throw std::runtime_error(failure.text);
    case LumenTesting::kNegativeAnswer:
        return true;
    default:
        return false;
    }
}

// The lookup that Called does, without a log line, for exports that are not operations of the job
// manager.
Failure ExportFailure(const char* exportName)
{
    return Locked([exportName](State& state) {
        const auto found = state.failures.find(exportName);
        return found != state.failures.end() ? found->second : Failure();
    });
}

// Allocated once and never destroyed, so threads still running while the process ends, such as the
// detached delivery thread, do not meet a destroyed lock or list.
State& TheState()
{
    static State& state = *new State;
    return state;
}

JobMgrIF& TheJobManager()
{
    static SimulatedJobManager manager;
    return manager;
}

}  // namespace LumenStandIn

QX_EXPORT_C int GetlumenToolsJobMgrIF(Qx::Kel::Lumen::JobMgrIF** jobManager)
{
    // Counted before anything can fail, so LumenTest_ExportCalls includes calls that throw or
    // answer -1.
    LumenStandIn::Locked([](LumenStandIn::State& state) { ++state.exportCalls; });
    // A scripted failure of the export itself, thrown outside the lock.
    if (LumenStandIn::Fail(LumenStandIn::ExportFailure("GetlumenToolsJobMgrIF"))) {
        return -1;
    }
    return LumenStandIn::Locked([jobManager](LumenStandIn::State& state) {
        if (jobManager == nullptr) {
            return -1;
        }
        // With nullJobManager set, the answer is still 0 and the pointer keeps what the caller had
        // in it, which lets a test play a library that reports success without handing out a
        // manager.
        if (!state.nullJobManager) {
            *jobManager = &LumenStandIn::TheJobManager();
        }
        return 0;
    });
}
