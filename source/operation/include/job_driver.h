// The job driver a TargetOperations::JobManagerInterface may hand its jobs to.
//
// The driver lives outside the package: nothing here implements one, and the
// platform libraries attach none, so their job managers answer every driver
// path with "Internal Error: driver interface not initialized.". Only the
// operations the job manager calls are fixed, in this order; each takes the
// error callback last. Add operations answer the new job's id or a negative
// value.
#pragma once

#include <cstdint>

#include "job_descriptor.h"
#include "job_manager_if.h"

namespace TargetOperations {

class JobDriver {
public:
    virtual ~JobDriver() = default;

    // A breakpoint or a combined-actions job.
    virtual std::int32_t AddBreakpoint(const JobDescriptor& descriptor, JobErrorCallback* callback) = 0;
    virtual std::int32_t AddEventTriggeredJob(const JobDescriptor& descriptor, JobErrorCallback* callback) = 0;
    virtual std::int32_t AddWatchpoint(const JobDescriptor& descriptor, JobErrorCallback* callback) = 0;
    virtual std::int32_t AddChainedBreakpoint(const JobDescriptor& descriptor, JobErrorCallback* callback) = 0;
    virtual std::int32_t AddCountEvent(const JobDescriptor& descriptor, JobErrorCallback* callback) = 0;
    virtual std::int32_t AddWatermarkCountEvent(const JobDescriptor& descriptor, const WatermarkCondition& counter,
                                                const WatermarkCondition& start, const WatermarkCondition& stop,
                                                JobErrorCallback* callback) = 0;
    virtual std::int32_t AddDataAccessCount(const JobDescriptor& descriptor, JobErrorCallback* callback) = 0;
    virtual std::int32_t AddWatchdogTimer(const JobDescriptor& descriptor, JobErrorCallback* callback) = 0;
    virtual std::int32_t AddTraceOn(const JobDescriptor& descriptor, JobErrorCallback* callback) = 0;
    virtual std::int32_t AddTraceByProgramAddress(const JobDescriptor& descriptor, JobErrorCallback* callback) = 0;
    virtual std::int32_t AddTraceByDataAccess(const JobDescriptor& descriptor, JobErrorCallback* callback) = 0;
    virtual std::int32_t AddTraceByEvents(const JobDescriptor& descriptor, JobErrorCallback* callback) = 0;
    virtual std::int32_t AddTraceInRange(const JobDescriptor& descriptor, JobErrorCallback* callback) = 0;
    virtual std::int32_t AddTraceOutsideRange(const JobDescriptor& descriptor, JobErrorCallback* callback) = 0;
    virtual std::int32_t AddTraceVariable(const JobDescriptor& descriptor, JobErrorCallback* callback) = 0;
    // 0 on success. The overflow output receives 1 or 0 when the driver
    // knows the state and is left as it is otherwise.
    virtual std::int32_t ReadCounter(std::int32_t jobId, std::uint64_t* count, std::uint8_t* overflow,
                                     JobErrorCallback* callback) = 0;

private:
    virtual void ReservedJobDriver17() {}
    virtual void ReservedJobDriver18() {}
    virtual void ReservedJobDriver19() {}

public:
    // The id of the job that halted the core, or -1.
    virtual std::int32_t GetWhatJobCausedHalt(JobErrorCallback* callback) = 0;
    virtual bool IsPreciseBP(std::int32_t jobId, JobErrorCallback* callback) = 0;
    // Whether a breakpoint with or without a skip count can be precise.
    virtual bool HasPreciseBP(bool skipCountSet, JobErrorCallback* callback) = 0;
    virtual void RemoveJob(std::int32_t jobId, JobErrorCallback* callback) = 0;
};

}  // namespace TargetOperations
