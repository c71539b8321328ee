// The event-triggering server's job manager interface of one CPU: it binds
// lumen's job manager (lumen_binding.h), registers its client for the CPU
// (lm_client.h), hands each job tree to the job kind its job-type text names,
// asks lumen about jobs, and searches and reads the job trees.
//
// The virtual operations are declared in the order of their slots: 0 to 22
// are IJobManagerIF's, 23 to 54 follow here. The job kinds that make no job
// yet answer -1 without a text; the readers that read nothing yet answer 0
// and change nothing.
//
// Every call into the job manager is a guarded call (JobManagerCall): no
// exception of lumen leaves the interface, except from QueryCpu, whose caller
// (the server's set-up) handles it. While no job manager is bound, a job
// request answers -1 with kNoJobManagerText, the questions answer their
// failure values and the rest does nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "evx_job_manager_if.h"
#include "lm_client.h"
#include "lumen_job_records.h"

namespace TargetOperations {

// The codes of the job-type table, which choose the job kind.
enum JobTypeCode : std::int32_t {
    kOtherJobType = 0,
    kBreakpointJobType = 1,
    kChainedBreakpointJobType = 2,
    kWatchpointJobType = 3,
    kTraceJobType = 4,
    kCountEventJobType = 5,
    kDataCountJobType = 6,
    kCombinedActionsJobType = 7,
    kDataActionPointJobType = 8,
    kWatchdogTimerJobType = 9,
    kProfileCyclesJobType = 10,
    kCrossTriggerJobType = 11,
    kXegEventJobType = 12,
    kContextBreakpointJobType = 13,
    kMacroblockBreakpointJobType = 14,
};

// FindTypedProperty's value types.
enum PropertyValueType : std::uint32_t {
    kIntegerValue = 0,
    kLocationValue = 1,
    kBooleanValue = 2,
    kStringValue = 3,
};

// The kind number of the property that makes a tree of another job type a
// trace job.
inline constexpr std::uint32_t kTraceJobKind = 0x90000000;

inline constexpr const char* kNullPropertyText = "Internal error: null property pointer";
inline constexpr const char* kNotStringPropertyText = "Internal error: null property after cast";

class JobManagerInterface : public IJobManagerIF {
public:
    // Binds the job manager when none is bound, asks it for the CPU's id and
    // registers the client; a step that fails ends the construction, logged,
    // with the client unregistered and without an owner.
    explicit JobManagerInterface(const char* cpuName);

    JobManagerInterface(const JobManagerInterface&) = delete;
    JobManagerInterface& operator=(const JobManagerInterface&) = delete;

    // 0. Both outs are null first; a null or non-string job property fails
    // with a text, a missing job manager too.
    std::int32_t CreateJob(IProperty* jobProperty, DisabledItem** item, const char** error, bool alternateJobType,
                           std::int32_t requestedJob) override;
    void KillJob(std::int32_t job, const char** error, bool mode) override;
    void AddCallback(IOperationCallBack* callback) override;
    void RemoveCallback(IOperationCallBack* callback) override;
    // A null job property fails with a text; a negative job answers -1
    // without a call.
    std::int32_t GetWhatJobTriggered(std::int32_t job, IProperty* jobProperty, const char** error) override;
    std::int32_t GetJobType(const char* jobTypeText) override;
    bool IsPreciseBP(std::int32_t job, const char** error) override;
    bool HasPreciseBP(IProperty* jobProperty, const char** error) override;
    IProperty* FindProperty(IProperty* root, const char* name) override;
    std::uint32_t PropertyGetEvents(IProperty* root, const char* categoryName, std::vector<std::uint32_t>& events,
                                    std::string& category) override;
    const char* PropertyGetString(IProperty* root, const char* name) override;
    bool PropertyGetBoolean(IProperty* root, const char* name) override;
    // Nothing to set up; false.
    bool InitializeForTarget(IHostTarget* target, const char* entityName, bool flag) override;
    // Not guarded.
    void* QueryCpu() override;
    // Any failure becomes kJobManagerFailureText.
    void UpdateJobs() override;
    bool SetCurrentCount(IProperty* root, std::uint64_t value) override;
    std::uint32_t GetPropertyKind(IProperty* root, const char* name) override;
    IProperty* FindPropertyByKind(IProperty* root, std::uint32_t kind) override;
    // Asks the CPU's id afresh and hands it to the job manager; the id the
    // interface keeps does not change.
    void NotifyCpu() override;
    // A failure is logged only: the last error stays.
    bool IsModifiableWhileRunning() override;
    std::int32_t CreateCrossTriggerJob(IProperty* jobProperty, const char** error) override;
    IProperty* FindPropertyOfKind(IProperty* root, const char* name, std::uint32_t kind) override;

    // 23: nothing calls it; 0.
    virtual std::int32_t SpareJobKind();
    virtual std::int32_t CreateBreakpointJob(IProperty* jobProperty, DisabledItem** item, const char** error);
    virtual std::int32_t CreateWatchpointJob(IProperty* jobProperty, DisabledItem** item, const char** error);
    virtual std::int32_t CreateChainedBreakpointJob(IProperty* jobProperty, const char** error);
    virtual std::int32_t CreateEventProfileJob(IProperty* jobProperty, DisabledItem** item, const char** error);
    // No job type leads to it; -1.
    virtual std::int32_t CreateActionPointJob(IProperty* jobProperty, const char** error);
    virtual std::int32_t CreateDataCountJob(IProperty* jobProperty, const char** error);
    virtual std::int32_t CreateWatchdogJob(IProperty* jobProperty, const char** error);
    virtual std::int32_t CreateProfileCyclesJob(IProperty* jobProperty, const char** error);
    virtual std::int32_t DoTrace(IProperty* jobProperty, DisabledItem** item, const char** error);
    virtual std::int32_t DoDataTraceOn(IProperty* jobProperty, const char** error);
    virtual std::int32_t DoDataTraceByTrigger(IProperty* jobProperty, std::int32_t action, DisabledItem** item,
                                              const char** error);
    virtual std::int32_t DoDataTraceInRange(IProperty* jobProperty, const char** error);
    virtual std::int32_t DoDataNotTraceInRange(IProperty* jobProperty, const char** error);
    virtual std::int32_t DoEventTraceOn(IProperty* jobProperty, DisabledItem** item, const char** error);
    virtual std::int32_t DoEventTraceByTrigger(IProperty* jobProperty, std::int32_t action, DisabledItem** item,
                                               const char** error);
    virtual std::int32_t DoEventTraceInRange(IProperty* jobProperty, DisabledItem** item, const char** error);
    virtual std::int32_t DoEventNotTraceInRange(IProperty* jobProperty, DisabledItem** item, const char** error);
    virtual std::int32_t DoTraceVariable(IProperty* jobProperty, const char** error);
    virtual std::int32_t DoInsertTraceMarker(IProperty* jobProperty, DisabledItem** item, const char** error);
    virtual std::int32_t DoEndAllTrace(IProperty* jobProperty, DisabledItem** item, const char** error);
    virtual std::int32_t CreateGlobalBreakpointJob(const char** error);
    virtual std::int32_t CreateXegEventJob(IProperty* jobProperty, const char** error);
    // The root's category property, or null; appends the codes of its
    // events.
    virtual IStringProperty* ConfigureSystemEvents(IProperty* root, std::vector<std::uint32_t>& codes,
                                                   const char** error);
    // The number of event codes appended for the subtree.
    virtual std::uint32_t GetSelectedEvents(IProperty* property, std::vector<std::uint32_t>& codes, std::uint32_t bit,
                                            std::int32_t category, bool prioritized, bool buildText, std::string* text,
                                            bool* firstEvent);
    virtual std::uint32_t GetExternalEventsForBit(IProperty* property, std::vector<std::uint32_t>& codes,
                                                  std::uint32_t bit, bool prioritized);
    virtual void PropertyGetLocationRange(IProperty* root, Qx::Kel::Lumen::JobDescriptor& descriptor);
    virtual void PropertyGetEmuPin(IProperty* property, Qx::Kel::Lumen::JobDescriptor& descriptor);
    // 51 to 54: settings of the Arm form; nothing here.
    virtual void PropertyGetAccessMode(IProperty* root, Qx::Kel::Lumen::JobDescriptor& descriptor);
    virtual void PropertyGetSecurity(IProperty* root, Qx::Kel::Lumen::JobDescriptor& descriptor);
    virtual void PropertyGetContextMatch(IProperty* root, Qx::Kel::Lumen::JobDescriptor& descriptor);
    virtual void PropertyGetContextComparator(IProperty* root, Qx::Kel::Lumen::JobDescriptor& descriptor);

    // The first property of the name that holds that type of value
    // (PropertyValueType); null for any other type.
    IProperty* FindTypedProperty(IProperty* root, const char* name, std::uint32_t valueType);

    const std::string& GetCpuName() const;
    std::uint32_t GetCpuId() const;
    const std::string& GetLastError() const;
    const LMClientIF& GetClient() const;

protected:
    // Unregisters the client when it is registered, guarded.
    ~JobManagerInterface() override;

    std::string cpuName_;
    // Given with the latest CreateJob: the job kinds then file their job
    // under job type 6.
    bool alternateJobType_ = false;
    // Given with the latest CreateJob: -1 for a new job, else the number of a
    // job to make again.
    std::int32_t requestedJob_ = -1;
    std::string lastError_;
    std::uint32_t cpuId_ = 0;
    LMClientIF client_;
};

}  // namespace TargetOperations
