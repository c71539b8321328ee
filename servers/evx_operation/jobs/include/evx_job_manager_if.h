// The job manager interface as the event-triggering server's operations see
// it: one per CPU, reference counted like the operations, over the job manager
// of the outside library lumen (evx_job_manager_interface.h).
//
// Not the platform libraries' interface of the same name (the framework's
// job_manager_if.h, over a job driver): this server never links the
// framework, and its module keeps its classes to itself.
//
// Error texts go out through an error out-parameter (const char**): the
// operations that take one set it to null first; a text handed out stays
// valid until the interface's next failure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "EvxPropertyKit.h"

class IOperationCallBack;

namespace TargetOperations {
class DisabledItem;
class IHostTarget;
}  // namespace TargetOperations

class IJobManagerIF : public TargetOperations::ReferenceCount {
public:
    // The job of an operation, made from its job tree; the job number or -1.
    // The item receives a category item the host keeps, or null.
    virtual std::int32_t CreateJob(TargetOperations::IProperty* jobProperty, TargetOperations::DisabledItem** item,
                                   const char** error, bool alternateJobType, std::int32_t requestedJob) = 0;
    // With the mode true the job is removed alone, otherwise killed.
    virtual void KillJob(std::int32_t job, const char** error, bool mode) = 0;
    // The operations that hear of halts; not owned.
    virtual void AddCallback(IOperationCallBack* callback) = 0;
    virtual void RemoveCallback(IOperationCallBack* callback) = 0;
    // The job that made the CPU halt, or -1; the job's counter properties are
    // refreshed on the way.
    virtual std::int32_t GetWhatJobTriggered(std::int32_t job, TargetOperations::IProperty* jobProperty,
                                             const char** error) = 0;
    virtual bool IsPreciseBP(std::int32_t job, const char** error) = 0;
    virtual bool HasPreciseBP(TargetOperations::IProperty* jobProperty, const char** error) = 0;
    // The first property of the name in a depth-first, pre-order walk from
    // the root itself; borrowed from the tree.
    virtual TargetOperations::IProperty* FindProperty(TargetOperations::IProperty* root, const char* name) = 0;
    // The code of a job-type text; 0 for a text the table does not hold.
    virtual std::int32_t GetJobType(const char* jobTypeText) = 0;
    // Appends the codes of the events the tree selects; the number of codes
    // in the list. The category receives the text of the named setting.
    virtual std::uint32_t PropertyGetEvents(TargetOperations::IProperty* root, const char* categoryName,
                                            std::vector<std::uint32_t>& events, std::string& category) = 0;
    // "" (never null) when missing or not a string; the text belongs to the
    // property.
    virtual const char* PropertyGetString(TargetOperations::IProperty* root, const char* name) = 0;
    virtual bool PropertyGetBoolean(TargetOperations::IProperty* root, const char* name) = 0;
    virtual bool InitializeForTarget(TargetOperations::IHostTarget* target, const char* entityName, bool flag) = 0;
    // The object the job manager keeps for the CPU, null for none.
    virtual void* QueryCpu() = 0;
    // Brings the CPU's jobs up to date.
    virtual void UpdateJobs() = 0;
    // Writes the integer "Current Count"; the result of the write.
    virtual bool SetCurrentCount(TargetOperations::IProperty* root, std::uint64_t value) = 0;
    // The kind number the property database gave the named property;
    // 0xFFFFFFFF when missing or not a property of the kit.
    virtual std::uint32_t GetPropertyKind(TargetOperations::IProperty* root, const char* name) = 0;
    virtual TargetOperations::IProperty* FindPropertyByKind(TargetOperations::IProperty* root, std::uint32_t kind) = 0;
    // Tells the job manager of the CPU's jobs.
    virtual void NotifyCpu() = 0;
    virtual bool IsModifiableWhileRunning() = 0;
    virtual std::int32_t CreateCrossTriggerJob(TargetOperations::IProperty* jobProperty, const char** error) = 0;
    virtual TargetOperations::IProperty* FindPropertyOfKind(TargetOperations::IProperty* root, const char* name,
                                                            std::uint32_t kind) = 0;
    // Reads a counting job's count into its "Current Count" and "Overflow";
    // here nothing is read.
    virtual void UpdateCounter(std::int32_t job, TargetOperations::IProperty* jobProperty, const char** error);

protected:
    ~IJobManagerIF() override;
};
