// The job manager's own implementation: property-tree readers and searches,
// the job-kind table, and the paths that describe a job in a job descriptor
// (job_descriptor.h) and hand it to an attached job driver: the builders of
// each job kind (job_builders.cpp) from the readers of job_readers.cpp, the
// trace use cases (trace_use_cases.cpp) and the system events of an event
// trace (system_events.cpp). In a platform library every job manager is an
// EvxTrace::JobBase_t, which replaces the entry points that would reach a
// driver; none is ever attached, and the driver paths answer "Internal Error:
// driver interface not initialized.".
//
// Nothing here throws but GetQ4xCfgMgr. Callers serialise the calls on one
// manager; ConfigureSystemEvents also serialises itself, since its
// configuration library is one per module.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device_config_manager.h"
#include "event_selection.h"
#include "job_descriptor.h"
#include "job_driver.h"
#include "job_manager_if.h"
#include "trace_job_kinds.h"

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

// What a job manager without a job driver reports on every driver path.
constexpr const char* kDriverNotInitialized = "Internal Error: driver interface not initialized.";
// What a job triggered by events reports when the tree selects none.
constexpr const char* kNoEventSelected = "No event(s) has been selected as the trigger";

class JobManagerInterface;

// A DSP configuration manager for the job manager's CPU from the
// configuration-manager library SigprocDeviceConfigManager, or null when the
// library or its factory is missing. The library is loaded from the folder
// LUMEN_BIN names, when set, else by name through the loader's search; once
// loaded it stays for the life of the module. The manager reads the CPU's
// name through a pointer the module keeps for its own life, so it may outlive
// the job manager; it goes back to the library's DestroyDeviceConfigManager.
// Throws what the factory throws.
Qx::Kel::Trace::CDeviceConfigManager* GetQ4xCfgMgr(JobManagerInterface& jobManager);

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

    // Builders of the job descriptor, one per job kind (job_builders.cpp).
    // Each reports a missing driver first and answers the driver's result.
    // A job with actions needs one unless AddJob accepted none; an event
    // trigger needs a selected event. An event-triggered breakpoint or
    // watchpoint that makes a job hands back its "Global Category" claim, a
    // count event its "Event Category" claim.
    virtual std::int32_t AddBreakpointJob(IProperty* root, DisabledItem** disabledItem, JobErrorCallback* callback);
    virtual std::int32_t AddWatchpointJob(IProperty* root, DisabledItem** disabledItem, JobErrorCallback* callback);
    virtual std::int32_t AddChainedBreakpointJob(IProperty* root, JobErrorCallback* callback);
    virtual std::int32_t AddCountEventJob(IProperty* root, DisabledItem** disabledItem, JobErrorCallback* callback);
    virtual std::int32_t AddCombinedActionsJob(IProperty* root, JobErrorCallback* callback);
    virtual std::int32_t AddDataAccessCountJob(IProperty* root, JobErrorCallback* callback);
    virtual std::int32_t AddWatchdogTimerJob(IProperty* root, JobErrorCallback* callback);
    // Builds no job: -1 after the driver check.
    virtual std::int32_t AddProfileCyclesJob(IProperty* root, JobErrorCallback* callback);

    // Trace use cases (trace_use_cases.cpp). DoTrace picks one by "Trace
    // Type" and "Actions". The standard ones (DoTraceOn, DoTraceByTrigger,
    // DoTraceInRange, DoNotTraceInRange, DoTraceVariable) need the driver and
    // trace data, and answer the driver's result. The event-trace ones
    // configure the job's system events, hand back the "Global Category" claim
    // and make no job: -1. traceAction is a JobAction trace code.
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

    // The system events of an event-trace job (system_events.cpp): appends
    // the codes of the events its bit lists "Event 1" to "Event 4" select in
    // its "Global Category", then the trace data it records, and saves a
    // description of each bit into the CPU's DSP trace configuration. The
    // answer is the "Global Category" string view, with a reference the
    // caller releases; null, after a report, for an unknown category, and
    // null when a bit list cannot be walked.
    virtual IStringProperty* ConfigureSystemEvents(IProperty* root, std::vector<std::uint32_t>& codes,
                                                   JobErrorCallback* callback);
    // Appends the codes of the ticked events below the node and answers how
    // many. bitIndex 0xFFFFFFFF names no event bit. With makeText, the names
    // of the events go to the text, a group's as "Group:(A|B)". The job
    // manager's own codes carry no signal class (system_events.cpp);
    // EvxTrace::JobBase_t's is the form every platform job manager uses
    // (event_codes.cpp).
    virtual std::uint32_t GetEventsForBit(IProperty* node, std::vector<std::uint32_t>& codes, std::uint32_t bitIndex,
                                          std::int32_t category, std::int32_t encoding, bool makeText,
                                          std::string* text, bool* firstInGroup);
    // Appends a code of the external-event category for each ticked event
    // below the node, with bit 28 set when the flag is, and answers how many.
    virtual std::uint32_t GetExternalEventsForBit(IProperty* node, std::vector<std::uint32_t>& codes,
                                                  std::uint32_t bitIndex, bool flag);

    // Readers into the job descriptor (job_readers.cpp). An absent property
    // reads as "", false or 0. PropertyGetExtra1 to 4 are hooks the builders
    // call after the other readers; here they do nothing.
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

    // Actions of a job's "Action Type" (else "Action") node; the halt when
    // it has none.
    void ReadActions(IProperty* root, JobDescriptor& descriptor);
    // "Skip Count" + 1, else the "Cycle Count".
    void SetCountSelection(IProperty* root, JobDescriptor& descriptor);
    // The memory access a data job triggers on: qualifier, access widths,
    // data size and byte mode.
    void ReadMemoryAccess(IProperty* root, JobDescriptor& descriptor);
    // The set of ticked width booleans ("8 Bit" to "512 Bit"); when none is
    // ticked, the "Access Width" in bits with kSingleAccessWidth set (8 when
    // absent).
    std::uint32_t PropertyGetAccessWidths(IProperty* node);
    // "Data Size" in bits: 8 when absent, 0 when not a known size.
    std::uint32_t PropertyGetDataSize(IProperty* node);
    // "PC Size" in bits: 16 or 32, else 0.
    std::uint32_t PropertyGetPcBits(IProperty* node);
    // Whether "With Data" is "Yes"; then the value and mask compared.
    bool ReadWithData(IProperty* root, JobDescriptor& descriptor);
    std::uint64_t PropertyGetDataValue(IProperty* node);
    // The complement of "Data Mask"; 0 when absent.
    std::uint64_t PropertyGetDataMask(IProperty* node);
    // The watermark condition of the sub-tree of that name, with its events
    // and their category; the sub-tree, or null with the condition left
    // alone.
    IProperty* ReadWatermarkCondition(IProperty* root, const char* name, WatermarkCondition& condition,
                                      std::string& category);

    // Appends the trace item of each ticked trace-data boolean.
    void PropertyGetTraceData(IProperty* root, JobDescriptor& descriptor);
    // The start and end address of a script job: the first of its trigger
    // address properties the tree has.
    void PropertyGetTriggerAddress(IProperty* root, JobDescriptor& descriptor);
    // The use case of the job's "Script Type". No script makes a job: each
    // answers -1.
    std::int32_t DoUserScript(IProperty* root, DisabledItem** disabledItem, JobErrorCallback* callback);
    std::int32_t DoStallAnalysis(IProperty* root, DisabledItem** disabledItem, JobErrorCallback* callback);
    std::int32_t DoThreadAwareCallGraph(IProperty* root, DisabledItem** disabledItem, JobErrorCallback* callback);
    std::int32_t DoInterruptAnalysis(IProperty* root, DisabledItem** disabledItem, JobErrorCallback* callback);
    std::int32_t DoThreadAwareProfile(IProperty* root, DisabledItem** disabledItem, JobErrorCallback* callback);
    std::int32_t DoInterruptLatency(IProperty* root, DisabledItem** disabledItem, JobErrorCallback* callback);
    // Reports when the job selects no event.
    std::int32_t DoEventAnalysis(IProperty* root, DisabledItem** disabledItem, JobErrorCallback* callback);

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
    // The ScriptKind of a "Script Type" text; kNoScript for any other.
    static std::int32_t GetScriptKind(const char* scriptType);
    // This class's job-kind table; kNoJob for any other name.
    static std::int32_t JobKindOfAction(const char* actionName);

protected:
    // Event codes of one form: the signal class of every code and the
    // category an event id gives when the caller names none.
    using EventCodeForm = EvxTrace::EventCodeForm;

    // The shared walk behind GetEventsForBit: every level with
    // sub-properties recurses through the virtual GetEventsForBit, so the
    // leaves of a group know the group they belong to.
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
    // What every path that describes a job to the driver starts with: the
    // driver check, then the descriptor at its defaults. False, with the
    // missing driver reported, when no driver is attached.
    bool StartDescriptor(JobDescriptor& descriptor, JobErrorCallback* callback);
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
    friend Qx::Kel::Trace::CDeviceConfigManager* GetQ4xCfgMgr(JobManagerInterface& jobManager);

    using AddOperation = std::int32_t (JobDriver::*)(const JobDescriptor&, JobErrorCallback*);
    // A job triggered by the events of its "Event Category": the driver's add
    // operation with them, and the "Global Category" claim of the job it
    // made. Reports when the job selects no event.
    std::int32_t AddByEvents(IProperty* root, JobDescriptor& descriptor, AddOperation add,
                             DisabledItem** disabledItem, JobErrorCallback* callback);
    // The job's actions and count selection into the descriptor; false,
    // after a report, when the job has no action and AddJob did not accept
    // none.
    bool ReadActionJob(IProperty* root, JobDescriptor& descriptor, JobErrorCallback* callback);
    // What a chained breakpoint and a watchdog timer read alike.
    void ReadChainedBreakpoint(IProperty* root, JobDescriptor& descriptor);
    // Runs the hooks PropertyGetExtra1 to 3, and 4 when asked.
    void ReadExtras(IProperty* root, JobDescriptor& descriptor, bool withExtra4);
    // DoTraceInRange, or DoNotTraceInRange when not inside.
    std::int32_t TraceByRange(IProperty* root, bool inside, JobErrorCallback* callback);
    // What a script reads of its job: the trigger address and, for some, the
    // memory access.
    void ReadScriptTrigger(IProperty* root, bool withMemoryAccess);
    // The "No trace data" failure of the standard trace use cases: -1.
    std::int32_t NoTraceData(JobErrorCallback* callback);
    // The event-trace use cases that only configure the system events.
    std::int32_t ClaimEventCategory(IProperty* root, DisabledItem** disabledItem, JobErrorCallback* callback);

    unsigned references_ = 1;
    // The node whose sub-properties the event walk is visiting; null outside
    // a walk.
    IProperty* eventWalkParent_ = nullptr;
};

}  // namespace TargetOperations
