// lumen's job manager as the event-triggering operation server reaches it:
// the export GetlumenToolsJobMgrIF hands out the one job manager of the
// process (JobMgrIF), which makes the on-chip jobs of every CPU, answers
// questions about them and calls the clients registered for a CPU back
// (LMClientBaseIF and its bases) when the CPU's jobs change.
//
// A job is described by a JobInfo and, for most kinds, by the records of
// lumen_job_records.h. Every submission answers a job number: 0 or more is
// the new job, a negative number a failure. Any operation may also throw,
// a lumenToolsError (lumenToolsError.h) or anything else.
//
// The members of each interface are declared in the order of their slots;
// the job manager's operations keep the order of the library's table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lumenToolsError.h"
#include "lumen_job_records.h"
#include "platform/export.h"

namespace Qx {
namespace Kel {
namespace Lumen {

class lumenToolsJobIF {
public:
    // The kind a job is filed under; the callers choose the values.
    enum eJobType : int {};
};

class LMClientBaseIF;
// The host's target adapter (EmuTgtLink.h), which the job manager reaches
// the target's memory through.
class TargetAdapter;
using TgtTarget = TargetAdapter;

// The library's manager: it keeps the clients that hear the job events of a
// CPU id (OnJobEvent), delivered one at a time on a thread of the library's
// own.
class lumenToolsMgrIF {
public:
    // A system event the library reports to its clients.
    enum eLumenEvent : int {};

    // The client hears the job events of the id from now on; held once per
    // id however often it is added. 0.
    virtual int AddClient(LMClientBaseIF* client, std::int32_t id) = 0;
    // The client hears no more of the id: 0; -1 for a client not held for
    // it. Waits for a delivery in progress to the client, unless called on
    // the delivery thread itself.
    virtual int RemoveClient(LMClientBaseIF* client, std::int32_t id) = 0;

protected:
    // Never destroyed through this interface.
    ~lumenToolsMgrIF() = default;
};

// What a job submission names the job by. Built by the caller for one
// submission; the library keeps copies of what it needs.
class JobInfo {
public:
    JobInfo(const char* jobName, const char* group, std::uint32_t cpuId, lumenToolsJobIF::eJobType jobType,
            std::int32_t jobNumber)
        : jobName_(jobName != nullptr ? jobName : ""),
          group_(group != nullptr ? group : ""),
          cpuId_(cpuId),
          jobType_(jobType),
          jobNumber_(jobNumber)
    {
    }

    const char* GetJobName() const { return jobName_.c_str(); }
    const char* GetGroup() const { return group_.c_str(); }
    std::uint32_t GetCpuId() const { return cpuId_; }
    lumenToolsJobIF::eJobType GetJobType() const { return jobType_; }
    // The number of a job to make again, or -1 for a new one.
    std::int32_t GetJobNumber() const { return jobNumber_; }

private:
    std::string jobName_;
    std::string group_;
    std::uint32_t cpuId_;
    lumenToolsJobIF::eJobType jobType_;
    std::int32_t jobNumber_;
};

// The job manager. Addresses are 64-bit; sizes, codes and CPU ids unsigned
// 32-bit. The process holds it for its whole life.
class JobMgrIF {
public:
    // What a job event reports to a client.
    enum eNotifyType : int {};

    virtual std::int32_t CountSingleEvent(const JobInfo& info, std::uint32_t counterSize, bool autoReset) = 0;
    // The id of the named CPU.
    virtual std::uint32_t GetCpuID(const char* cpuName) = 0;
    // The object the library keeps for the CPU, null for none; value receives
    // a number that goes with it.
    virtual void* QueryCpu(std::uint32_t cpuId, std::uint32_t* value) = 0;
    // The job manager reaches the target's memory through the adapter from
    // now on: the target's id, for the jobs of that target.
    virtual std::int32_t AddTarget(TgtTarget* target) = 0;
    virtual void KillJob(std::int32_t job, std::uint32_t first, std::uint32_t second) = 0;
    // A hardware breakpoint at the address of the job's target: the job's
    // number.
    virtual std::int32_t SetHWBP(const HardwareBreakpointJob* job, std::uint64_t address, std::uint32_t first,
                                 std::uint32_t second) = 0;
    // The job that made the CPU halt.
    virtual std::int32_t GetWhatJobTriggered(std::uint32_t cpuId) = 0;
    // Brings the CPU's jobs up to date.
    virtual void UpdateJobs(std::uint32_t cpuId) = 0;
    virtual std::int32_t SetGlobalBreakpoint(const JobInfo& info) = 0;
    virtual std::int32_t ProfileEventInRange(const JobInfo& info, std::uint64_t start, std::uint64_t end,
                                             std::uint32_t eventCode, std::uint32_t counterSize, std::uint32_t first,
                                             bool excludeSubroutine, bool autoReset, std::uint32_t second) = 0;
    virtual std::int32_t SetChainedBreakpoint(const JobInfo& info, int mode, std::uint64_t firstLocation,
                                              std::uint64_t secondLocation, std::uint32_t pcSize) = 0;
    virtual std::int32_t SetWatchdogTimer(const JobInfo& info, std::uint64_t start, std::uint64_t end,
                                          std::uint32_t pcSize, std::uint32_t expirationTime,
                                          std::uint32_t counterSize) = 0;
    // The job's count and whether it overflowed (0 or 1).
    virtual void GetCounterValue(std::int32_t job, std::uint64_t* count, std::uint8_t* overflow) = 0;
    virtual void UnregisterClient(LMClientBaseIF* client, std::uint32_t cpuId) = 0;
    // The client hears of the CPU's jobs until it is unregistered.
    virtual void RegisterClient(LMClientBaseIF* client, std::uint32_t cpuId) = 0;
    // The trace jobs. A trace-data list holds one code per kind of trace
    // data to record; an action is an action code of the descriptor's kind.
    virtual std::int32_t TraceOnOff(const JobInfo& info, const std::vector<std::uint32_t>* traceData) = 0;
    virtual std::int32_t TraceInRange(const JobInfo& info, const std::vector<std::uint32_t>* traceData,
                                      std::uint64_t start, std::uint64_t end, std::uint32_t pcSize) = 0;
    virtual std::int32_t NotTraceInRange(const JobInfo& info, const std::vector<std::uint32_t>* traceData,
                                         std::uint64_t start, std::uint64_t end, std::uint32_t pcSize) = 0;
    virtual std::int32_t TraceVariable(const JobInfo& info, const std::vector<std::uint32_t>* traceData,
                                       const JobDescriptor* descriptor) = 0;
    virtual std::int32_t ActionOnPc(const JobInfo& info, const JobDescriptor* descriptor) = 0;
    virtual std::int32_t ActionOnDataValue(const JobInfo& info, const JobDescriptor* descriptor) = 0;
    virtual std::int32_t TraceOnPc(const JobInfo& info, const std::vector<std::uint32_t>* traceData,
                                   const JobDescriptor* descriptor) = 0;
    virtual std::int32_t TraceOnDataAccess(const JobInfo& info, std::uint32_t action,
                                           const std::vector<std::uint32_t>* traceData,
                                           const JobDescriptor* descriptor) = 0;
    virtual std::int32_t TraceOnDataValue(const JobInfo& info, std::uint32_t action,
                                          const std::vector<std::uint32_t>* traceData,
                                          const JobDescriptor* descriptor) = 0;
    virtual std::int32_t ActionOnDataAccess(const JobInfo& info, const JobDescriptor* descriptor) = 0;
    virtual std::int32_t TraceOnEvent(const JobInfo& info, const std::vector<std::uint32_t>* traceData,
                                      const JobDescriptor* descriptor) = 0;
    virtual std::int32_t ActionOnEvent(const JobInfo& info, const JobDescriptor* descriptor) = 0;
    // The analysis jobs.
    virtual std::int32_t TraceProfile(const JobInfo& info, const JobDescriptor* descriptor) = 0;
    virtual std::int32_t ThreadAwareCallGraph(const JobInfo& info, const JobDescriptor* descriptor) = 0;
    virtual std::int32_t InterruptAnalysis(const JobInfo& info, const JobDescriptor* descriptor) = 0;
    virtual std::int32_t ThreadAwareProfile(const JobInfo& info, const JobDescriptor* descriptor) = 0;
    virtual std::int32_t InterruptLatency(const JobInfo& info, const JobDescriptor* descriptor) = 0;
    virtual void RemoveJob(std::int32_t job) = 0;
    virtual std::int32_t CountData(const JobInfo& info, std::uint32_t counterSize, const JobDescriptor* descriptor) = 0;
    virtual std::int32_t SetActions(const JobInfo& info, const JobDescriptor* descriptor) = 0;
    virtual std::int32_t SetDataWatchpoint(const JobInfo& info, const JobDescriptor* descriptor) = 0;
    virtual std::int32_t SetWatchpoint(const JobInfo& info, const JobDescriptor* descriptor) = 0;
    virtual std::int32_t SetEventTrigger(const JobInfo& info, const JobDescriptor* descriptor) = 0;
    virtual std::int32_t ProfileEvents(const JobInfo& info, const std::vector<std::uint32_t>* events,
                                       const RangePoint* range, const RangePoint* start, const RangePoint* stop,
                                       std::uint32_t counterSize, std::uint32_t first, bool excludeSubroutine,
                                       bool autoReset, std::uint32_t watermarkMode) = 0;
    virtual std::int32_t ProfileCycles(const JobInfo& info, std::uint64_t start, std::uint64_t end,
                                       std::uint32_t pcSize, std::uint32_t counterSize,
                                       std::uint8_t excludeSubroutine) = 0;
    virtual std::int32_t SetXegEvents(const JobInfo& info, const std::vector<std::uint32_t>* codes) = 0;
    virtual std::int32_t CountEvent(const JobInfo& info, const RangePoint* start, const RangePoint* stop,
                                    const JobDescriptor* descriptor, std::int32_t rangeMode, bool autoReset) = 0;
    virtual bool IsPreciseBP(std::int32_t job) = 0;
    virtual bool HasPreciseBP(std::uint32_t cpuId, bool skipCountPresent) = 0;
    virtual void NotifyCpuJobs(std::uint32_t cpuId) = 0;
    // Whether the CPU's jobs may be changed while it runs.
    virtual bool IsModifiableWhileRunning(std::uint32_t cpuId) = 0;

protected:
    // Never destroyed through this interface.
    ~JobMgrIF() = default;
};

// A client of the job manager. The library calls HandleHalt of every client
// registered for a CPU when the CPU's jobs change.
class QX_EXPORT LMClientBaseIF {
public:
    virtual bool operator==(const LMClientBaseIF& other) const = 0;
    virtual bool LMMClientInit(const char* name, lumenToolsJobIF::eJobType jobType) = 0;
    virtual void RegisterForSystemEvents(const char* name, bool on) = 0;
    virtual void RegisterForJobEvents() = 0;
    virtual bool OnSystemEvent(lumenToolsMgrIF::eLumenEvent event, int value) = 0;
    virtual bool OnJobEvent(JobMgrIF::eNotifyType type, int job) = 0;
    virtual int DoRunSetup() = 0;
    virtual void EnableHalts() = 0;
    virtual void DisableHalts() = 0;
    virtual int HandleJobUpdate() = 0;
    virtual int HandleHalt() = 0;
    virtual int GetNotifyType() = 0;
    virtual int GetJobNum() = 0;
    virtual const char* GetClientName() const = 0;
    virtual ~LMClientBaseIF();
    virtual bool OnSystemEvent(int event, int value) = 0;
    virtual bool OnJobEvent(int type, int job) = 0;
};

// The library's own client: it keeps its name and the last job event, and
// does nothing more.
class QX_EXPORT LMClientBase : public LMClientBaseIF {
public:
    LMClientBase();
    ~LMClientBase() override;

    // The same client object.
    bool operator==(const LMClientBaseIF& other) const override;
    // Keeps the name; true.
    bool LMMClientInit(const char* name, lumenToolsJobIF::eJobType jobType) override;
    void RegisterForSystemEvents(const char* name, bool on) override;
    void RegisterForJobEvents() override;
    // true.
    bool OnSystemEvent(lumenToolsMgrIF::eLumenEvent event, int value) override;
    // Keeps the event's type and job; true.
    bool OnJobEvent(JobMgrIF::eNotifyType type, int job) override;
    // 0.
    int DoRunSetup() override;
    void EnableHalts() override;
    void DisableHalts() override;
    // 0.
    int HandleJobUpdate() override;
    // 0.
    int HandleHalt() override;
    // The last job event's type, 0 before the first.
    int GetNotifyType() override;
    // The last job event's job, -1 before the first.
    int GetJobNum() override;
    const char* GetClientName() const override;
    bool OnSystemEvent(int event, int value) override;
    bool OnJobEvent(int type, int job) override;

protected:
    virtual void Copy(const LMClientBase& other);

private:
    std::string name_;
    int notifyType_ = 0;
    int jobNumber_ = -1;
};

// The base the callers' clients derive from.
class QX_EXPORT LMClientBaseEx : public LMClientBase {
public:
    LMClientBaseEx();
    ~LMClientBaseEx() override;
};

}  // namespace Lumen
}  // namespace Kel
}  // namespace Qx

// Stores the job manager in the pointer; 0. -1, with nothing stored, for a
// null pointer.
QX_EXPORT_C int GetlumenToolsJobMgrIF(Qx::Kel::Lumen::JobMgrIF** jobManager);
using GetlumenToolsJobMgrIF_t = int (*)(Qx::Kel::Lumen::JobMgrIF**);
