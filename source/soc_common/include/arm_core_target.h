// The frame the Arm core targets of every SoC platform share (on the third
// generation TargetArmV7m_t for a Cortex-M core, TargetArmV7r_t for a
// Cortex-R5F core, TargetArmV8a_t for a Cortex-A53 core; on the second
// TargetCortexA15_t): the target, job-manager, cross-trigger and trace faces,
// the one Arm debug driver handle of the core, opened on first need from the
// access bundles and init record of the core kind, the resources each job
// holds with the operations that give them back, the CPU description, and
// the trace answers they share.
//
// A core kind gives its tables (ArmCoreKind_t), its bundles and its init
// record; the frame owns the order. The targets reach the driver only
// through the call table (arm_debug_calls.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "arm_debug_calls.h"
#include "job_base.h"
#include "receiver_names.h"
#include "soc_device.h"
#include "target_access.h"
#include "target_base.h"
#include "trace_faces.h"
#include "xtrig_types.h"

namespace EvxTrace {
namespace SocCommon {

// Which of the trace-configuration calls logs "<class> : storing global
// settings".
enum class ArmSettingsLog_t { kOnSet, kOnGet, kOnRefresh };

// The receivers a core's trace may be routed to (AvailableReceivers).
struct ArmReceiverList_t {
    const char* const* names;
    size_t count;
};

template <size_t Count>
constexpr ArmReceiverList_t ArmReceivers(const char* const (&names)[Count])
{
    return {names, Count};
}

// The on-chip buffer and the external receiver: the receivers of the SoC
// platforms' cores.
inline constexpr const char* kSocCoreReceivers[] = {Trace::kEtbReceiverName, Trace::kVantaTraceReceiverName};

// What tells the core kinds apart where the frame answers.
struct ArmCoreKind_t {
    // "EvxTrace::Corvane3::ArmCoreTarget_t", ...: the functions the frame's
    // log records name are "<qualifiedName>::<operation>".
    const char* qualifiedName;
    const char* className;        // "TargetArmV7m_t", ... for the log lines
    const char* moduleType;       // the trace module's kind text
    const char* propertyDatabase;
    uint32_t processorId;         // the host's id of the core kind: the CPU defaults
    int32_t decoderType;          // also the "Protocol" attribute
    const char* decoderName;
    ArmReleaseCall_t counterRelease;
    ArmReleaseCall_t breakpointRelease;
    ArmReleaseCall_t watchpointRelease;
    ArmSettingsLog_t settingsLog;
    // Whether an open that lacks a required bundle is reported (code 7,
    // "ConnectDriver") to the job's callback.
    bool reportsMissingBundles;
    ArmReceiverList_t receivers;

    std::string FunctionName(const char* operation) const { return std::string(qualifiedName) + "::" + operation; }
};

// A bundle the kind builds: the component whose adapter it uses, the page,
// and whether the driver cannot be opened without it.
struct ArmAccessBundleRequest_t {
    int32_t componentId;
    uint8_t page;
    bool required;
};

// A job's counter: its last count and overflow state.
struct ArmJobCounter_t {
    uint32_t count = 0;
    uint64_t count64 = 0;
    arm_debug_resource_t counterId = 0;
    bool overflow = false;
};

class ArmCoreTarget_t : public TargetBase_t,
                        public JobBase_t,
                        public XTrigger_t,
                        public TraceSource_t,
                        public TraceConfig_t,
                        public TraceModule_t {
public:
    // Closes the driver when it was opened.
    ~ArmCoreTarget_t() override;

    bool IsModifiableWhileRunning() override { return false; }
    bool IsModifiableRegardlessOfExecution() override { return false; }
    // The property kit's answer for the kind's database, unchanged.
    int32_t LoadEvxDatabase() override;
    JobBase_t* GetEvxJobManager() override { return this; }
    bool SupportsDebug() override { return true; }
    bool SupportsTrace() override { return true; }
    bool ConnectTrace(std::string& error) override;
    // Nothing to switch off on the Cortex-R and Cortex-A cores.
    void DisconnectTrace() override {}
    TraceSource_t* GetTraceSource() override { return this; }
    TraceModule_t* GetTraceModule() override { return this; }
    TraceConfig_t* GetTraceConfig() override { return this; }
    void _GetCpuInfo(CpuInfo_t& info) override;

    bool IsDriverConnected() const { return driverConnected_; }
    // Opens the driver: builds the bundles still missing (their errors are
    // not reported), then ARM_DEBUG_open with the kind's record. False when
    // a required bundle is missing, or after reporting a failed open.
    bool ConnectDriver(JobErrorCallback* callback);
    int32_t ArmHandle() const { return armHandle_; }

    // Records a resource the driver granted to a job, with the operation
    // that gives it back; a later grant of the same id replaces the
    // operation.
    void AddJobResource(int32_t job, arm_debug_resource_t id, ArmReleaseCall_t release);
    // A fresh counter record for the job, and the counter as its resource.
    void AddJobCounter(int32_t job, arm_debug_resource_t counterId);
    // The kind's breakpoint, watchpoint and trace-unit resources.
    void AddJobBreakpoint(int32_t job, arm_debug_resource_t id);
    void AddJobWatchpoint(int32_t job, arm_debug_resource_t id);
    void AddJobEtmResource(int32_t job, arm_debug_resource_t id);
    const std::map<int32_t, std::vector<arm_debug_resource_t>>& JobResources() const { return jobResources_; }
    const std::map<int32_t, ArmJobCounter_t>& JobCounters() const { return jobCounters_; }

    bool GetDecoderInfo(int32_t& decoderType, std::string& decoderName) override;
    std::vector<std::string> AvailableReceivers() override { return receiverKinds_; }
    // The ETM cores' answers; the Cortex-M target has its own.
    // Stored only when the trace unit takes it.
    void SetAtid(uint32_t atbId) override;
    uint32_t GetAtid() override { return atid_; }
    bool IsStmMaster() override { return true; }
    // The driver is opened first: handle 0 of a driver not yet open may be
    // another core's system. A refused enable gives the driver's text.
    bool EnableTrace(std::string& error) override;
    bool DisableTrace(std::string& error) override;

    void RefreshTraceProperties(TargetOperations::IProperty* tree) override;
    void AddTraceProperties(TargetOperations::IProperty* root) override;
    void SetTraceConfiguration(QX_KEL::uConfig& settings) override;
    void GetTraceConfiguration(QX_KEL::uConfig& settings) override;
    // Accepted without effect.
    bool SetTraceAttribute(const std::string& name, const std::string& value, std::string& error) override;

    std::string GetName() override { return Name(); }
    std::string GetTypeName() override { return kind_.moduleType; }
    std::string GetVersion() override { return "1.0"; }

protected:
    // The device's lookup errors pass on. The kind outlives the target.
    ArmCoreTarget_t(SocDevice_t* device, const std::string& name, const ArmCoreKind_t& kind);

    // The kind's bundles, in the order they are built.
    virtual std::vector<ArmAccessBundleRequest_t> AccessBundles() const = 0;
    // The record ARM_DEBUG_open gets, over the built bundles (same order).
    virtual arm_debug_init_t InitRecord(const std::vector<std::unique_ptr<TargetAccess_t>>& bundles) const = 0;
    // Forgets what else the kind keeps of a removed job.
    virtual void ForgetJob(int32_t job) { (void)job; }
    // Reads a trace-unit register by name; false when the driver cannot be
    // opened (error set) or the read fails (readFailed true).
    bool ReadEtmRegister(const char* registerName, uint64_t& value, std::string& error, bool& readFailed);

    // A trace-unit resource of the kind; the id is set only when granted.
    bool AcquireEtmResource(uint32_t kind, arm_debug_resource_t& id);
    // A context-ID comparator holding the context ID (every bit compared),
    // named by the trace comparator's operand; the id is set once granted,
    // so that the job gives it back.
    bool AcquireContextIdComparator(uint32_t contextId, arm_debug_resource_t& id,
                                    arm_debug_etm_resource_ref_t& comparator);

    // The next job number, taken by a job the driver granted.
    int32_t TakeJobNumber() { return static_cast<int32_t>(nextJobId_++); }

    // The end of a job of one driver resource: a refusal (result not 0) is
    // reported with the failure text and gives -1; a grant takes the next job
    // number, which records the id (AddJobBreakpoint, ...) and is logged as
    // the function's "my_jobid".
    using JobRecord_t = void (ArmCoreTarget_t::*)(int32_t job, arm_debug_resource_t id);
    int32_t FinishResourceJob(int result, arm_debug_resource_t id, JobRecord_t record, const char* failure,
                              const char* function, JobErrorCallback* callback);

    // The reads of a job's counter: (counter id, out count, out overflow) ->
    // driver code.
    using CounterRead_t = std::function<int(arm_debug_resource_t, uint32_t&, bool&)>;
    // The counter read of every kind: a job without a counter record is
    // reported and a failed read too ("Read counter failed"), both -1 with the
    // outputs untouched; else the count and overflow are kept in the record
    // and given out, 0.
    int32_t ReadJobCounter(int32_t jobId, uint64_t* count, uint8_t* overflow, JobErrorCallback* callback,
                           const CounterRead_t& read);
    // ReadJobCounter over the PMU's 32-bit count.
    int32_t ReadPmuJobCounter(int32_t jobId, uint64_t* count, uint8_t* overflow, JobErrorCallback* callback);

    // Runs a hook's steps: a settings error (std::invalid_argument) is
    // reported with -1 and its text, any other exception as "Unhandled
    // exception"; -1 then.
    template <typename Steps>
    int32_t RunReported(JobErrorCallback* callback, const Steps& steps)
    {
        try {
            return steps();
        } catch (const std::invalid_argument& error) {
            ProcessError(kSettingsErrorCode, error.what(), callback);
        } catch (...) {
            ProcessError(kSettingsErrorCode, "Unhandled exception", callback);
        }
        return -1;
    }
    static constexpr int32_t kSettingsErrorCode = -1;

    // Opens the driver unless it is open, setting the error text of the
    // operation (e.g. "EnableTrace") when that fails.
    bool EnsureOpenFor(const char* operation, std::string& error);

    bool _JobInit(JobErrorCallback* callback) override;
    // Gives back the job's resources in the order recorded: each id leaves
    // the job's list as soon as it is released, so a removal that failed
    // part-way releases only the rest when it is tried again.
    int32_t _JobRemove(int32_t jobId, JobErrorCallback* callback) override;
    bool _HasPreciseBP(IProperty* root, JobErrorCallback* callback) override;
    int32_t _GetDefaultPcSize() override { return 32; }
    // The text of a removal that finds no resources for the job.
    virtual const char* NoJobResourcesText() const;
    // "<class> : storing global settings", in the operation's name.
    void LogStoringSettings(const char* operation) const;

    const ArmCoreKind_t& kind_;
    int32_t armHandle_ = 0;
    bool driverConnected_ = false;
    uint32_t atid_ = 0;
    const std::vector<std::string> receiverKinds_;
    std::map<int32_t, std::vector<arm_debug_resource_t>> jobResources_;
    std::map<int32_t, ArmJobCounter_t> jobCounters_;
    std::map<arm_debug_resource_t, ArmReleaseCall_t> releaseOperations_;
    // Built by ConnectDriver in the order of AccessBundles; kept over a
    // failed open for the next try.
    std::vector<std::unique_ptr<TargetAccess_t>> bundles_;
    char cpuName_[1024] = {};
};

}  // namespace SocCommon

// The third-generation platform's code names them as before.
namespace Corvane3 {
using SocCommon::ArmAccessBundleRequest_t;
using SocCommon::ArmReceivers;
using SocCommon::kSocCoreReceivers;
using SocCommon::ArmCoreKind_t;
using SocCommon::ArmCoreTarget_t;
using SocCommon::ArmJobCounter_t;
using SocCommon::ArmSettingsLog_t;
}  // namespace Corvane3

}  // namespace EvxTrace
