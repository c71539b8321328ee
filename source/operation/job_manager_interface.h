// The job manager's own implementation: property-tree readers and searches,
// the job-kind table, and the paths that hand a job to an attached job
// driver. In a platform library every job manager is an EvxTrace::JobBase_t,
// which replaces the entry points that would reach a driver; none is ever
// attached, and the driver paths answer "Internal Error: driver interface not
// initialized.".
//
// Also the free job-tree functions the event-triggering operation reads and
// writes its root with.
//
// Nothing here throws or locks; callers serialise the calls on one manager.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "job_driver.h"
#include "job_manager_if.h"

namespace TargetOperations {

// Job kinds of GetJobKind's tables.
enum JobKind : std::int32_t {
    kNoJob = 0,
    kBreakpointJob = 1,
    kChainedBreakpointJob = 2,
    kWatchpointJob = 3,
    kTraceJob = 4,
    kCountEventJob = 5,
    kDataAccessCountJob = 6,
    kCombinedActionsJob = 7,
    kDataActionPointJob = 8,
    kWatchdogTimerJob = 9,
    kProfileCyclesJob = 10,
    kCrossTriggerJob = 11,
    kExternalEventsJob = 12,
    kContextBreakpointJob = 13,
    kMacroblockBreakpointJob = 14,
    kEventTraceJob = 15,
    kProfileCountersJob = 16,
};

// Kinds of a trace job's "Actions" text (GetTraceActionKind).
enum TraceActionKind : std::int32_t {
    kNoTraceAction = 0,
    kTraceOn = 1,
    kStartTrace = 2,
    kEndTrace = 3,
    kTraceInRange = 4,
    kDontTraceInRange = 5,
    kTraceVariable = 6,
    kInsertTraceMarker = 7,
    kEndAllTrace = 8,
    kStoreSample = 9,
    kDontStoreSample = 10,
    kUserScript = 11,
    kImportFile = 12,
};

// One row of a table from exact names to kinds.
struct NamedKind {
    const char* name;
    std::int32_t kind;
};

// The kind of the first row whose name equals the text exactly; 0 when none
// does or the text is null.
std::int32_t KindOfName(const NamedKind* rows, std::size_t count, const char* name);

template <std::size_t Count>
std::int32_t KindOfName(const NamedKind (&rows)[Count], const char* name)
{
    return KindOfName(rows, Count, name);
}

// What a job manager without a job driver reports on every driver path.
constexpr const char* kDriverNotInitialized = "Internal Error: driver interface not initialized.";

// The overflow state a counter read leaves when it does not know it.
constexpr std::uint8_t kOverflowNotReported = 2;

// Calls the callback's Report when there is one.
void ReportJobError(JobErrorCallback* callback, std::int32_t code, const char* message);

class JobManagerInterface : public IJobManagerIF {
public:
    // The name is the target's CPU or component name.
    explicit JobManagerInterface(const char* name);
    ~JobManagerInterface() override;

    JobManagerInterface(const JobManagerInterface&) = delete;
    JobManagerInterface& operator=(const JobManagerInterface&) = delete;

    // The count starts at 1; Release stops at 0 and never ends the object.
    unsigned AddRef() override;
    unsigned Release() override;
    // ClassID_IJobManagerIF answers this object with a reference taken; any
    // other id answers null.
    void* QueryInterface(ReferenceCounting::_ClassID id) override;

    std::int32_t AddJob(IProperty* root, DisabledItem** disabledItem, bool acceptWithoutActions,
                        std::int32_t reserved, JobErrorCallback* callback) override;
    void RemoveJob(std::int32_t jobId, bool flag, JobErrorCallback* callback) override;
    // The job manager keeps no operation callback.
    void RegisterOperationCallBack(IOperationCallBack* operation) override;
    void UnregisterOperationCallBack(IOperationCallBack* operation) override;
    std::int32_t GetWhatJobCausedHalt(std::int32_t jobId, IProperty* root, JobErrorCallback* callback) override;
    bool IsPreciseBP(std::int32_t jobId, JobErrorCallback* callback) override;
    bool HasPreciseBP(IProperty* root, JobErrorCallback* callback) override;
    // Searches are depth-first and pre-order, the node itself first.
    IProperty* PropertyFind(IProperty* node, const char* name) override;
    std::int32_t GetJobKind(const char* actionName) override;
    std::uint32_t PropertyGetEventCodes(IProperty* node, const char* categoryName, std::vector<std::uint32_t>& codes,
                                        std::string& categoryText) override;
    const char* PropertyGetString(IProperty* node, const char* name) override;
    bool PropertyGetBoolean(IProperty* node, const char* name) override;
    std::uint64_t PropertyGetInteger(IProperty* node, const char* name) override;

private:
    std::int32_t ReservedSlot17(void* first, void* second, bool flag) override;
    void ReservedSlot18() override;
    void ReservedSlot19() override;

public:
    void PropertySetCurrentCount(IProperty* node, std::uint64_t count) override;
    std::int32_t PropertyGetId(IProperty* node, const char* name) override;
    // Null at once for a node that is not a property of the kit.
    IProperty* PropertyFindById(IProperty* node, std::uint32_t id) override;

private:
    void ReservedSlot23() override;

public:
    // A tree with a cross-trigger property (id 0x08000000, else 0x8A000000)
    // goes to AddCrossTriggerDriverJob; otherwise -1.
    std::int32_t AddCrossTriggerJob(IProperty* root, JobErrorCallback* callback) override;
    IProperty* PropertyFindByNameAndId(IProperty* node, const char* name, std::uint32_t id) override;
    void UpdateJobCounter(std::int32_t jobId, IProperty* root, JobErrorCallback* callback) override;

    virtual std::int32_t ReservedSlot27();
    // Reports the text with code 0 and flag false.
    virtual void ReportError(const char* text, JobErrorCallback* callback);

    // Builders of the job descriptor, one per job kind. They build nothing
    // yet: each checks the driver (reporting it missing) and answers -1.
    virtual std::int32_t AddBreakpointJob(IProperty* root, DisabledItem** disabledItem, JobErrorCallback* callback);
    virtual std::int32_t AddWatchpointJob(IProperty* root, DisabledItem** disabledItem, JobErrorCallback* callback);
    virtual std::int32_t AddChainedBreakpointJob(IProperty* root, JobErrorCallback* callback);
    virtual std::int32_t AddCountEventJob(IProperty* root, DisabledItem** disabledItem, JobErrorCallback* callback);
    virtual std::int32_t AddCombinedActionsJob(IProperty* root, JobErrorCallback* callback);
    virtual std::int32_t AddDataAccessCountJob(IProperty* root, JobErrorCallback* callback);
    virtual std::int32_t AddWatchdogTimerJob(IProperty* root, JobErrorCallback* callback);
    // Builds no job: -1 after the driver check.
    virtual std::int32_t AddProfileCyclesJob(IProperty* root, JobErrorCallback* callback);

    // Trace and event-trace use cases. They make no job yet: the standard
    // ones (DoTraceOn, DoTraceByTrigger, DoTraceInRange, DoNotTraceInRange,
    // DoTraceVariable) check the driver and answer -1; the dispatcher and the
    // event-trace ones answer -1.
    virtual std::int32_t DoTrace(IProperty* root, DisabledItem** disabledItem, JobErrorCallback* callback);
    virtual std::int32_t DoTraceOn(IProperty* root, JobErrorCallback* callback);
    virtual std::int32_t DoTraceByTrigger(IProperty* root, std::int32_t traceAction, DisabledItem** disabledItem,
                                          JobErrorCallback* callback);
    virtual std::int32_t DoTraceInRange(IProperty* root, JobErrorCallback* callback);
    virtual std::int32_t DoNotTraceInRange(IProperty* root, JobErrorCallback* callback);
    virtual std::int32_t DoEventTraceOn(IProperty* root, DisabledItem** disabledItem, JobErrorCallback* callback);
    virtual std::int32_t DoEventTraceByTrigger(IProperty* root, std::int32_t traceAction, DisabledItem** disabledItem,
                                               JobErrorCallback* callback);
    virtual std::int32_t DoEventTraceInRange(IProperty* root, DisabledItem** disabledItem, JobErrorCallback* callback);
    virtual std::int32_t DoEventNotTraceInRange(IProperty* root, DisabledItem** disabledItem,
                                                JobErrorCallback* callback);
    virtual std::int32_t DoTraceVariable(IProperty* root, JobErrorCallback* callback);
    // Make no job: -1.
    virtual std::int32_t DoInsertTraceMarker(IProperty* root, DisabledItem** disabledItem, JobErrorCallback* callback);
    virtual std::int32_t DoEndAllTrace(IProperty* root, DisabledItem** disabledItem, JobErrorCallback* callback);

    // Report the missing driver when none is attached; -1.
    virtual std::int32_t AddCrossTriggerDriverJob(JobErrorCallback* callback);
    virtual std::int32_t SetExternalEvents(IProperty* root, JobErrorCallback* callback);

    // The system-event configuration of an event-trace job: null and no
    // codes until it is in place.
    virtual IStringProperty* ConfigureSystemEvents(IProperty* root, std::vector<std::uint32_t>& codes,
                                                   JobErrorCallback* callback);
    // Appends the codes of the ticked events below the node and answers how
    // many. bitIndex 0xFFFFFFFF names no event bit. With makeText, the names
    // of the events go to the text, a group's as "Group:(A|B)". The job
    // manager's own form collects nothing yet; EvxTrace::JobBase_t's is the
    // one every platform job manager uses (event_codes.cpp).
    virtual std::uint32_t GetEventsForBit(IProperty* node, std::vector<std::uint32_t>& codes, std::uint32_t bitIndex,
                                          std::int32_t category, std::int32_t encoding, bool makeText,
                                          std::string* text, bool* firstInGroup);
    virtual std::uint32_t GetExternalEventsForBit(IProperty* node, std::vector<std::uint32_t>& codes,
                                                  std::uint32_t bitIndex, bool flag);

    // Readers into the job descriptor; they read nothing until the
    // descriptor's builders are in place. PropertyGetExtra1 to 4 are hooks
    // the builders call after the other readers; here they do nothing.
    virtual void PropertyGetTriggerLocation(IProperty* node, JobDescriptor& descriptor);
    virtual void PropertyGetRange(IProperty* node, JobDescriptor& descriptor);
    virtual void PropertyGetEmuPin(IProperty* node, JobDescriptor& descriptor);
    virtual void PropertyGetOutputTrigger(IProperty* node, JobDescriptor& descriptor);
    virtual void PropertyGetExtra1(IProperty* node, JobDescriptor& descriptor);
    virtual void PropertyGetExtra2(IProperty* node, JobDescriptor& descriptor);
    virtual void PropertyGetExtra3(IProperty* node, JobDescriptor& descriptor);
    virtual void PropertyGetExtra4(IProperty* node, JobDescriptor& descriptor);
    virtual void PropertyGetContext(IProperty* node, JobDescriptor& descriptor);
    virtual void PropertyGetLocationPair(IProperty* node, JobDescriptor& descriptor);

    // The 64-bit address of the named location property, a 32-bit one
    // zero-extended; 0 when absent or of another kind. The page goes to the
    // output when it is not null.
    std::uint64_t PropertyGetLocation(IProperty* root, const char* name, unsigned* page);

    // Kinds of FindTypedProperty.
    enum PropertyKind : int { kIntegerProperty = 0, kLocationProperty = 1, kBooleanProperty = 2, kStringProperty = 3 };
    // The first property of that name and kind (a location of either width);
    // null when none.
    IProperty* FindTypedProperty(IProperty* node, const char* name, int kind);

    // The TraceActionKind of an "Actions" text; kNoTraceAction for any other.
    static std::int32_t GetTraceActionKind(const char* action);
    // This class's job-kind table; kNoJob for any other name.
    static std::int32_t JobKindOfAction(const char* actionName);

protected:
    // Event codes of one form: the signal class of every code and the
    // category an event id gives when the caller names none.
    struct EventCodeForm {
        std::uint32_t signalClass;
        std::int32_t (*categoryOfId)(std::int32_t id);
    };

    // The walk behind GetEventsForBit: every level with sub-properties
    // recurses through the virtual GetEventsForBit, so the leaves of a group
    // know the group they belong to.
    std::uint32_t WalkEventsForBit(const EventCodeForm& form, IProperty* node, std::vector<std::uint32_t>& codes,
                                   std::uint32_t bitIndex, std::int32_t category, std::int32_t encoding,
                                   bool makeText, std::string* text, bool* firstInGroup);

    // The steps every AddJob starts with: clears the disabled-item output,
    // keeps the accept-without-actions flag and answers the root's string
    // view. Null, after a report, for a null root or one that is not a string
    // property.
    ReferenceCounting::Held<IStringProperty> StartAddJob(IProperty* root, DisabledItem** disabledItem,
                                                         bool acceptWithoutActions, JobErrorCallback* callback);

    // False, with the missing driver reported, when no driver is attached.
    bool HasJobDriver(JobErrorCallback* callback);
    // -1 after the driver check.
    std::int32_t WithoutDriver(JobErrorCallback* callback);

    // The target's CPU or component name.
    std::string cpuName_;
    // Set by AddJob: a breakpoint, watchpoint or combined-actions job may be
    // built with no actions.
    bool acceptWithoutActions_ = false;
    // The last validation message of the builders and use cases.
    std::string lastErrorText_;
    // Never attached in a platform library.
    JobDriver* jobDriver_ = nullptr;

private:
    unsigned references_ = 1;
    // The node whose sub-properties the event walk is visiting; null outside
    // a walk.
    IProperty* eventWalkParent_ = nullptr;
};

}  // namespace TargetOperations

namespace EvxTrace {

// The value of a string property; "" for null or any other kind.
const char* GetPropertyText(TargetOperations::IProperty* property);
// The job kind of the root's value, by the job manager's table.
std::int32_t GetTreeJobKind(TargetOperations::IProperty* root);
// The integer "Current Count" anywhere in the tree; 0 when absent.
std::uint64_t GetCurrentCount(TargetOperations::IProperty* root);
// Writes the integer "Current Count" when the tree has one.
void SetCurrentCount(TargetOperations::IProperty* root, std::uint64_t count);
// Indicator 1 writes "overflowed" into the string "Overflow", 0 writes "no
// overflow"; any other indicator writes nothing.
void SetOverflowText(TargetOperations::IProperty* root, int indicator);
// The value of "Trace Type"; "" when absent.
const char* GetTraceType(TargetOperations::IProperty* root);

}  // namespace EvxTrace
