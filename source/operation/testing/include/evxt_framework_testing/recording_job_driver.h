// A job driver for tests: records every call with the descriptor and
// watermark conditions it got, and answers as a test scripts it. Also a job
// manager with such a driver attached, which the platform libraries never
// have.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "job_descriptor.h"
#include "job_driver.h"
#include "job_manager_interface.h"

namespace EvxFrameworkTesting {

class RecordingJobDriver : public TargetOperations::JobDriver {
public:
    struct Call {
        // The operation's name, as declared in TargetOperations::JobDriver.
        std::string operation;
        // What an add operation got.
        TargetOperations::JobDescriptor descriptor;
        // The counter, start and stop conditions of a watermark count.
        std::vector<TargetOperations::WatermarkCondition> conditions;
        // The job of a job operation; -1 otherwise.
        std::int32_t jobId = -1;
        // HasPreciseBP's argument.
        bool skipCountSet = false;
    };

    // The next add operations answer these, in order; after them the ids
    // count on from 0.
    void ScriptJobIds(std::initializer_list<std::int32_t> ids) { scriptedIds_.assign(ids); }
    void SetCounter(std::uint64_t count, std::uint8_t overflow)
    {
        count_ = count;
        overflow_ = overflow;
    }
    void SetHaltingJob(std::int32_t jobId) { haltingJob_ = jobId; }
    void SetPreciseAnswers(bool isPrecise, bool hasPrecise)
    {
        isPrecise_ = isPrecise;
        hasPrecise_ = hasPrecise;
    }

    const std::vector<Call>& Calls() const { return calls_; }
    std::vector<std::string> Operations() const
    {
        std::vector<std::string> operations;
        for (const Call& call : calls_) {
            operations.push_back(call.operation);
        }
        return operations;
    }
    void Clear() { calls_.clear(); }

    using JobDescriptor = TargetOperations::JobDescriptor;
    using WatermarkCondition = TargetOperations::WatermarkCondition;

    std::int32_t AddBreakpoint(const JobDescriptor& descriptor, JobErrorCallback*) override
    {
        return Add("AddBreakpoint", descriptor);
    }
    std::int32_t AddEventTriggeredJob(const JobDescriptor& descriptor, JobErrorCallback*) override
    {
        return Add("AddEventTriggeredJob", descriptor);
    }
    std::int32_t AddWatchpoint(const JobDescriptor& descriptor, JobErrorCallback*) override
    {
        return Add("AddWatchpoint", descriptor);
    }
    std::int32_t AddChainedBreakpoint(const JobDescriptor& descriptor, JobErrorCallback*) override
    {
        return Add("AddChainedBreakpoint", descriptor);
    }
    std::int32_t AddCountEvent(const JobDescriptor& descriptor, JobErrorCallback*) override
    {
        return Add("AddCountEvent", descriptor);
    }
    std::int32_t AddWatermarkCountEvent(const JobDescriptor& descriptor, const WatermarkCondition& counter,
                                        const WatermarkCondition& start, const WatermarkCondition& stop,
                                        JobErrorCallback*) override
    {
        return Add("AddWatermarkCountEvent", descriptor, {counter, start, stop});
    }
    std::int32_t AddDataAccessCount(const JobDescriptor& descriptor, JobErrorCallback*) override
    {
        return Add("AddDataAccessCount", descriptor);
    }
    std::int32_t AddWatchdogTimer(const JobDescriptor& descriptor, JobErrorCallback*) override
    {
        return Add("AddWatchdogTimer", descriptor);
    }
    std::int32_t AddTraceOn(const JobDescriptor& descriptor, JobErrorCallback*) override
    {
        return Add("AddTraceOn", descriptor);
    }
    std::int32_t AddTraceByProgramAddress(const JobDescriptor& descriptor, JobErrorCallback*) override
    {
        return Add("AddTraceByProgramAddress", descriptor);
    }
    std::int32_t AddTraceByDataAccess(const JobDescriptor& descriptor, JobErrorCallback*) override
    {
        return Add("AddTraceByDataAccess", descriptor);
    }
    std::int32_t AddTraceByEvents(const JobDescriptor& descriptor, JobErrorCallback*) override
    {
        return Add("AddTraceByEvents", descriptor);
    }
    std::int32_t AddTraceInRange(const JobDescriptor& descriptor, JobErrorCallback*) override
    {
        return Add("AddTraceInRange", descriptor);
    }
    std::int32_t AddTraceOutsideRange(const JobDescriptor& descriptor, JobErrorCallback*) override
    {
        return Add("AddTraceOutsideRange", descriptor);
    }
    std::int32_t AddTraceVariable(const JobDescriptor& descriptor, JobErrorCallback*) override
    {
        return Add("AddTraceVariable", descriptor);
    }
    std::int32_t ReadCounter(std::int32_t jobId, std::uint64_t* count, std::uint8_t* overflow,
                             JobErrorCallback*) override
    {
        OnJob("ReadCounter", jobId);
        *count = count_;
        *overflow = overflow_;
        return 0;
    }
    std::int32_t GetWhatJobCausedHalt(JobErrorCallback*) override
    {
        OnJob("GetWhatJobCausedHalt", -1);
        return haltingJob_;
    }
    bool IsPreciseBP(std::int32_t jobId, JobErrorCallback*) override
    {
        OnJob("IsPreciseBP", jobId);
        return isPrecise_;
    }
    bool HasPreciseBP(bool skipCountSet, JobErrorCallback*) override
    {
        OnJob("HasPreciseBP", -1);
        calls_.back().skipCountSet = skipCountSet;
        return hasPrecise_;
    }
    void RemoveJob(std::int32_t jobId, JobErrorCallback*) override { OnJob("RemoveJob", jobId); }

private:
    std::int32_t Add(const char* operation, const JobDescriptor& descriptor,
                     std::vector<WatermarkCondition> conditions = {})
    {
        Call call;
        call.operation = operation;
        call.descriptor = descriptor;
        call.conditions = std::move(conditions);
        calls_.push_back(std::move(call));
        if (!scriptedIds_.empty()) {
            const std::int32_t id = scriptedIds_.front();
            scriptedIds_.pop_front();
            return id;
        }
        return nextId_++;
    }

    void OnJob(const char* operation, std::int32_t jobId)
    {
        Call call;
        call.operation = operation;
        call.jobId = jobId;
        calls_.push_back(std::move(call));
    }

    std::vector<Call> calls_;
    std::deque<std::int32_t> scriptedIds_;
    std::int32_t nextId_ = 0;
    std::uint64_t count_ = 0;
    std::uint8_t overflow_ = 0;
    std::int32_t haltingJob_ = -1;
    bool isPrecise_ = false;
    bool hasPrecise_ = false;
};

// A job manager that hands its jobs to the driver.
class JobManagerWithDriver : public TargetOperations::JobManagerInterface {
public:
    explicit JobManagerWithDriver(TargetOperations::JobDriver* driver, const char* name = "Core 0")
        : JobManagerInterface(name)
    {
        jobDriver_ = driver;
    }

    // As AddJob leaves it.
    void AcceptWithoutActions(bool accept) { acceptWithoutActions_ = accept; }
    const std::string& LastErrorText() const { return lastErrorText_; }
};

}  // namespace EvxFrameworkTesting
