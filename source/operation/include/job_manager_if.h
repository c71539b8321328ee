// The job manager an event-triggering operation holds, and the error sink
// every job call reports through.
//
// A job is described by a property tree whose root is a string property
// naming the job kind ("Breakpoint", "Trace", ...). Every job-capable target
// of a platform library is its own job manager (EvxTrace::JobBase_t,
// job_base.h) and hands it out without a reference: the target owns it, the
// count starts at 1 and Release never ends the object.
//
// Job ids are signed 32-bit, -1 when no job was made. Problems reach the
// caller through the JobErrorCallback before the failing result is returned.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ReferenceCounting.h"
#include "TargetOperationsProperty.h"

// The operation's halt-notification face, handed to the job manager while
// its job is enabled.
class IOperationCallBack;

namespace TargetOperations {
class DisabledItem;
}

// Where a job call reports a problem; a null callback, or one without a
// Report function, reports nothing. The job layer's own messages carry code 0
// and flag false; a failed driver call carries the driver's result code plus
// the target's error-code base.
struct JobErrorCallback {
    void (*Report)(void* context, std::int32_t code, bool flag, const char* message);
    // Handed back as Report's first argument.
    void* Context;
};

class IJobManagerIF : public ReferenceCounting::IReferenceCount {
public:
    // Adds the job the tree describes; the new job's id or -1. The output
    // receives the shared resource the job claims, or null; the host owns
    // what it receives. The flag lets a job be built without actions; the
    // integer is reserved.
    virtual std::int32_t AddJob(TargetOperations::IProperty* root, TargetOperations::DisabledItem** disabledItem,
                                bool acceptWithoutActions, std::int32_t reserved, JobErrorCallback* callback) = 0;
    // Problems are reported; no report means the job is gone.
    virtual void RemoveJob(std::int32_t jobId, bool flag, JobErrorCallback* callback) = 0;
    virtual void RegisterOperationCallBack(IOperationCallBack* operation) = 0;
    virtual void UnregisterOperationCallBack(IOperationCallBack* operation) = 0;
    // The id of the job that halted the core, or -1; the job's counter is
    // refreshed into its tree on the way.
    virtual std::int32_t GetWhatJobCausedHalt(std::int32_t jobId, TargetOperations::IProperty* root,
                                              JobErrorCallback* callback) = 0;
    // Whether the added job is a precise (program-counter exact) breakpoint.
    virtual bool IsPreciseBP(std::int32_t jobId, JobErrorCallback* callback) = 0;
    // Whether the breakpoint the tree describes would be precise once added.
    virtual bool HasPreciseBP(TargetOperations::IProperty* root, JobErrorCallback* callback) = 0;

    // Tree readers. A found property is borrowed from its tree.
    virtual TargetOperations::IProperty* PropertyFind(TargetOperations::IProperty* node, const char* name) = 0;
    // The job kind of an action name (the root's value); 0 for none.
    virtual std::int32_t GetJobKind(const char* actionName) = 0;
    // Collects the codes of the events the tree selects into the vector and
    // answers how many it holds now. categoryText receives the value of the
    // category property named; a null name asks for the single system event.
    virtual std::uint32_t PropertyGetEventCodes(TargetOperations::IProperty* node, const char* categoryName,
                                                std::vector<std::uint32_t>& codes, std::string& categoryText) = 0;
    // "" (never null) when absent or not a string; the text belongs to the
    // property.
    virtual const char* PropertyGetString(TargetOperations::IProperty* node, const char* name) = 0;
    virtual bool PropertyGetBoolean(TargetOperations::IProperty* node, const char* name) = 0;
    virtual std::uint64_t PropertyGetInteger(TargetOperations::IProperty* node, const char* name) = 0;

private:
    virtual std::int32_t ReservedSlot17(void* first, void* second, bool flag) = 0;
    virtual void ReservedSlot18() = 0;
    virtual void ReservedSlot19() = 0;

public:
    // Writes the integer "Current Count" when the tree has one.
    virtual void PropertySetCurrentCount(TargetOperations::IProperty* node, std::uint64_t count) = 0;
    // The database id of the named property; -1 when absent or not a
    // property of the kit.
    virtual std::int32_t PropertyGetId(TargetOperations::IProperty* node, const char* name) = 0;
    // Ids are the database's 32-bit patterns (0x90000000 and the like).
    virtual TargetOperations::IProperty* PropertyFindById(TargetOperations::IProperty* node, std::uint32_t id) = 0;

private:
    virtual void ReservedSlot23() = 0;

public:
    virtual std::int32_t AddCrossTriggerJob(TargetOperations::IProperty* root, JobErrorCallback* callback) = 0;
    virtual TargetOperations::IProperty* PropertyFindByNameAndId(TargetOperations::IProperty* node, const char* name,
                                                                 std::uint32_t id) = 0;
    // Writes the job's count into "Current Count" and its overflow state into
    // "Overflow". Does nothing unless a job manager knows how.
    virtual void UpdateJobCounter(std::int32_t jobId, TargetOperations::IProperty* root, JobErrorCallback* callback);

protected:
    ~IJobManagerIF() override;
};
