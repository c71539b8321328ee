// Test stand-ins for the job layer: an error sink that keeps every report,
// a job-capable target that records which hook received which tree and
// answers as a test scripts it, and a device of such targets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "EvxPropertyKit.h"
#include "device_base.h"
#include "job_base.h"
#include "target_base.h"

namespace EvxFrameworkTesting {

// The device of targets made on their own, outside a device's registry.
inline EvxTrace::DeviceBase_t* StandaloneDevice();

// Keeps every report made through its callback.
class ErrorRecorder {
public:
    struct Report {
        std::int32_t code;
        bool flag;
        std::string message;
    };

    JobErrorCallback* Callback() { return &callback_; }
    const std::vector<Report>& Reports() const { return reports_; }
    // The messages alone, in order.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> messages;
        for (const Report& report : reports_) {
            messages.push_back(report.message);
        }
        return messages;
    }
    void Clear() { reports_.clear(); }

private:
    static void Record(void* context, std::int32_t code, bool flag, const char* message)
    {
        static_cast<ErrorRecorder*>(context)->reports_.push_back({code, flag, message != nullptr ? message : ""});
    }

    std::vector<Report> reports_;
    JobErrorCallback callback_{&ErrorRecorder::Record, this};
};

// A debug-capable target that is its own job manager and overrides every job
// hook. Each hook call is recorded with the tree (or null) and job id it got.
// A job hook answers the next job id unless a failure is scripted; the other
// hooks answer what the test set, or the job base's answer when it set
// nothing. Its property database is "EVXT_property_test.xml" unless the test
// names another file.
class RecordingJobTarget : public EvxTrace::TargetBase_t, public EvxTrace::JobBase_t {
public:
    struct HookCall {
        std::string hook;
        TargetOperations::IProperty* tree;
        std::int32_t jobId;
    };

    explicit RecordingJobTarget(EvxTrace::DeviceBase_t* device = StandaloneDevice(),
                                const std::string& name = "Core 0")
        : TargetBase_t(device, name), JobBase_t(name.c_str())
    {
    }

    // TargetBase_t.
    bool SupportsDebug() override { return true; }
    std::int32_t LoadEvxDatabase() override
    {
        ++databaseLoads_;
        return CreatePropertyDBByName(databaseFile_.c_str(), 0);
    }
    EvxTrace::JobBase_t* GetEvxJobManager() override { return offersJobManager_ ? this : nullptr; }
    bool IsModifiableWhileRunning() override { return modifiableWhileRunning_; }
    bool IsModifiableRegardlessOfExecution() override { return modifiableRegardless_; }

    // The job manager keeps the callback of the operation whose job is
    // enabled, so that a test can play the halt notification.
    void RegisterOperationCallBack(IOperationCallBack* operation) override { callBack_ = operation; }
    void UnregisterOperationCallBack(IOperationCallBack* operation) override
    {
        if (callBack_ == operation) {
            callBack_ = nullptr;
        }
    }
    IOperationCallBack* RegisteredCallBack() const { return callBack_; }

    void SetDatabaseFile(const std::string& fileName) { databaseFile_ = fileName; }
    void OfferJobManager(bool offered) { offersJobManager_ = offered; }
    int DatabaseLoads() const { return databaseLoads_; }
    void SetModifiable(bool whileRunning, bool regardless)
    {
        modifiableWhileRunning_ = whileRunning;
        modifiableRegardless_ = regardless;
    }

    void SetErrorCodeBase(std::int32_t base) { errorCodeBase_ = base; }
    // The next job hook reports the driver code through ProcessError with the
    // context "Add job failed" and answers -1.
    void FailNextJobWith(std::int32_t code) { failure_ = code; }
    // The next _JobRemove reports the driver code with the context "Remove
    // job failed" and answers -1.
    void FailNextRemoveWith(std::int32_t code) { removeFailure_ = code; }
    void SetJobInitAnswer(bool ready) { jobInitAnswer_ = ready; }
    void SetProcessErrorAnswer(bool handled) { processErrorAnswer_ = handled; }
    void SetCounter(std::uint64_t count, std::optional<std::uint8_t> overflow)
    {
        counter_ = count;
        overflow_ = overflow;
    }
    void SetPreciseAnswers(bool isPrecise, bool hasPrecise)
    {
        isPrecise_ = isPrecise;
        hasPrecise_ = hasPrecise;
    }
    void SetHaltingJob(std::int32_t jobId) { haltingJob_ = jobId; }
    void SetDefaultPcSize(std::int32_t bits) { defaultPcSize_ = bits; }

    const std::vector<HookCall>& Calls() const { return calls_; }
    // The hook names, in call order.
    std::vector<std::string> Hooks() const
    {
        std::vector<std::string> hooks;
        for (const HookCall& call : calls_) {
            hooks.push_back(call.hook);
        }
        return hooks;
    }
    void ClearCalls() { calls_.clear(); }

protected:
    bool _ProcessError(std::int32_t code, const char* contextText, JobErrorCallback* callback) override
    {
        return processErrorAnswer_.value_or(JobBase_t::_ProcessError(code, contextText, callback));
    }
    std::int32_t _JobRemove(std::int32_t jobId, JobErrorCallback* callback) override
    {
        Record("_JobRemove", nullptr, jobId);
        if (removeFailure_) {
            const std::int32_t code = *removeFailure_;
            removeFailure_.reset();
            ProcessError(code, "Remove job failed", callback);
            return -1;
        }
        return 0;
    }
    bool _IsPreciseBP(std::int32_t jobId, JobErrorCallback*) override
    {
        Record("_IsPreciseBP", nullptr, jobId);
        return isPrecise_;
    }
    bool _HasPreciseBP(IProperty* root, JobErrorCallback*) override
    {
        Record("_HasPreciseBP", root, -1);
        return hasPrecise_;
    }
    bool _JobInit(JobErrorCallback*) override
    {
        Record("_JobInit", nullptr, -1);
        return jobInitAnswer_;
    }
    std::int32_t _JobGetCounterValue(std::int32_t jobId, std::uint64_t* count, std::uint8_t* overflow,
                                     JobErrorCallback* callback) override
    {
        Record("_JobGetCounterValue", nullptr, jobId);
        if (!counter_) {
            return JobBase_t::_JobGetCounterValue(jobId, count, overflow, callback);
        }
        *count = *counter_;
        if (overflow_) {
            *overflow = *overflow_;
        }
        return 0;
    }
    std::int32_t _JobProfileCycle(IProperty* root, JobErrorCallback* callback) override
    {
        return AddRecorded("_JobProfileCycle", root, callback);
    }
    std::int32_t _JobProfileEvent(IProperty* root, JobErrorCallback* callback) override
    {
        return AddRecorded("_JobProfileEvent", root, callback);
    }
    std::int32_t _JobProfileDataAccess(IProperty* root, JobErrorCallback* callback) override
    {
        return AddRecorded("_JobProfileDataAccess", root, callback);
    }
    std::int32_t _JobHardwareWatchpoint(IProperty* property, JobErrorCallback* callback) override
    {
        return AddRecorded("_JobHardwareWatchpoint", property, callback);
    }
    std::int32_t _JobHardwareBreakpoint(IProperty* root, JobErrorCallback* callback) override
    {
        return AddRecorded("_JobHardwareBreakpoint", root, callback);
    }
    std::int32_t _JobContextBreakpoint(IProperty* root, JobErrorCallback* callback) override
    {
        return AddRecorded("_JobContextBreakpoint", root, callback);
    }
    std::int32_t _JobChainedBreakpoint(IProperty* root, JobErrorCallback* callback) override
    {
        return AddRecorded("_JobChainedBreakpoint", root, callback);
    }
    std::int32_t _JobWatchdogBreakpoint(IProperty* root, JobErrorCallback* callback) override
    {
        return AddRecorded("_JobWatchdogBreakpoint", root, callback);
    }
    std::int32_t _JobCrossTriggerBreakpoint(IProperty* root, JobErrorCallback* callback) override
    {
        return AddRecorded("_JobCrossTriggerBreakpoint", root, callback);
    }
    std::int32_t _JobCoreTraceOn(IProperty* root, JobErrorCallback* callback) override
    {
        return AddRecorded("_JobCoreTraceOn", root, callback);
    }
    std::int32_t _JobCoreTraceStart(IProperty* root, JobErrorCallback* callback) override
    {
        return AddRecorded("_JobCoreTraceStart", root, callback);
    }
    std::int32_t _JobCoreTraceStop(IProperty* root, JobErrorCallback* callback) override
    {
        return AddRecorded("_JobCoreTraceStop", root, callback);
    }
    std::int32_t _JobCoreTraceInclude(IProperty* root, JobErrorCallback* callback) override
    {
        return AddRecorded("_JobCoreTraceInclude", root, callback);
    }
    std::int32_t _JobCoreTraceExclude(IProperty* root, JobErrorCallback* callback) override
    {
        return AddRecorded("_JobCoreTraceExclude", root, callback);
    }
    std::int32_t _JobCoreTraceInsertTriggerMarker(IProperty* root, JobErrorCallback* callback) override
    {
        return AddRecorded("_JobCoreTraceInsertTriggerMarker", root, callback);
    }
    std::int32_t _JobCoreTraceEndAll(IProperty* root, JobErrorCallback* callback) override
    {
        return AddRecorded("_JobCoreTraceEndAll", root, callback);
    }
    std::int32_t _JobEventTrace(IProperty* root, JobErrorCallback* callback) override
    {
        return AddRecorded("_JobEventTrace", root, callback);
    }
    std::int32_t _GetDefaultPcSize() override { return defaultPcSize_.value_or(JobBase_t::_GetDefaultPcSize()); }
    std::int32_t _GetWhatJobCausedHalt(JobErrorCallback*) override
    {
        Record("_GetWhatJobCausedHalt", nullptr, haltingJob_);
        return haltingJob_;
    }

private:
    void Record(const char* hook, IProperty* tree, std::int32_t jobId) { calls_.push_back({hook, tree, jobId}); }

    std::int32_t AddRecorded(const char* hook, IProperty* tree, JobErrorCallback* callback)
    {
        if (failure_) {
            const std::int32_t code = *failure_;
            failure_.reset();
            Record(hook, tree, -1);
            ProcessError(code, "Add job failed", callback);
            return -1;
        }
        const auto jobId = static_cast<std::int32_t>(nextJobId_++);
        Record(hook, tree, jobId);
        return jobId;
    }

    std::vector<HookCall> calls_;
    std::string databaseFile_ = "EVXT_property_test.xml";
    int databaseLoads_ = 0;
    bool offersJobManager_ = true;
    bool modifiableWhileRunning_ = false;
    bool modifiableRegardless_ = false;
    IOperationCallBack* callBack_ = nullptr;
    std::optional<std::int32_t> failure_;
    std::optional<std::int32_t> removeFailure_;
    bool jobInitAnswer_ = true;
    std::optional<bool> processErrorAnswer_;
    std::optional<std::uint64_t> counter_;
    std::optional<std::uint8_t> overflow_;
    bool isPrecise_ = false;
    bool hasPrecise_ = false;
    std::int32_t haltingJob_ = -1;
    std::optional<std::int32_t> defaultPcSize_;
};

// A device of recording targets:
//
//   SOC          top level, no target
//     Core 0     Armv8a
//     Core 1     Armv8a
//     SystemStm  the system trace macrocell once a test names it so
//
// Routes and receivers it does not make.
class RecordingDevice : public EvxTrace::DeviceBase_t {
public:
    RecordingDevice() : DeviceBase_t("Recording SoC", nullptr, 0)
    {
        RegisterComponent("SOC", EvxTrace::ComponentSubSystem, "", 0, 0xFFFFFFFF, 0, 0, 0);
        RegisterComponent("Core 0", EvxTrace::ComponentArmv8a, "SOC", 0x41000400, 0xFFFFFC00, 0, 0, 0);
        RegisterComponent("Core 1", EvxTrace::ComponentArmv8a, "SOC", 0x41000400, 0xFFFFFC00, 1, 0, 0);
        RegisterComponent("SystemStm", EvxTrace::ComponentStm, "SOC", 0, 0, 0, 0, 0);
    }

    EvxTrace::TargetBase_t* CreateTarget(const std::string& localName, std::string& error) override
    {
        if (localName == "SOC" || GetComponentType(localName) == EvxTrace::ComponentUndefined) {
            error = "Unsupported target type";
            return nullptr;
        }
        return new RecordingJobTarget(this, localName);
    }
    EvxTrace::TraceRoutePlatform_t* CreateTraceRoute(const std::string&, const std::string&,
                                                     std::string& error) override
    {
        error = "Trace Route not supported";
        return nullptr;
    }
    EvxTrace::Trace::Receiver_t* CreateReceiver(const std::string&, const std::string&, std::string& error) override
    {
        error = "Receiver is not supported on this device";
        return nullptr;
    }

    // The component's target, made on first use.
    RecordingJobTarget& Target(const std::string& localName)
    {
        std::string error;
        return dynamic_cast<RecordingJobTarget&>(*GetTarget(localName, error));
    }
};

inline EvxTrace::DeviceBase_t* StandaloneDevice()
{
    static RecordingDevice device;
    return &device;
}

}  // namespace EvxFrameworkTesting
