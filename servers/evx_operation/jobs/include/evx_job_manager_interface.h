// The event-triggering server's job manager interface of one CPU: it binds
// lumen's job manager (lumen_binding.h), registers its client for the CPU
// (lm_client.h), hands each job tree to the job kind its job-type text names,
// asks lumen about jobs, and searches and reads the job trees.
//
// The virtual operations are declared in the order of their slots: 0 to 22
// are IJobManagerIF's, 23 to 54 follow here. The Arm form
// (evx_arm_job_manager_interface.h) replaces eight of them; the factory
// (evx_job_manager_factory.h) makes either form.
//
// The job kinds (evx_watchpoint_job.cpp, evx_breakpoint_jobs.cpp,
// evx_event_profile_job.cpp, evx_counting_jobs.cpp, evx_xeg_event_job.cpp,
// evx_trace_jobs.cpp, evx_event_trace_jobs.cpp, evx_analysis_scripts.cpp)
// describe a job by a JobInfo of the group "EVX" and a job descriptor or
// range points (evx_job_records.h) filled by the settings readers
// (evx_job_readers.cpp), which find each setting anywhere below the node
// given and never fail on a missing one. A job kind that fails answers -1
// with a text; a job manager's negative answer comes back unchanged. Only a
// job lumen accepted hands out a category item: an event-triggered job, an
// event profile, an event trace or the event analysis.
//
// Every call into the job manager is a guarded call (JobManagerCall): no
// exception of lumen leaves the interface, except from QueryCpu, whose caller
// (the server's set-up) handles it. While no job manager is bound, a job
// request answers -1 with kNoJobManagerText, the questions answer their
// failure values and the rest does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "evx_job_manager_if.h"
#include "evx_job_records.h"
#include "lm_client.h"
#include "lumen_job_manager.h"

namespace Qx {
namespace Kel {
namespace Trace {
class CDeviceConfigManager;
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx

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
// A job with actions that names none.
inline constexpr const char* kNoActionsText = "No Action(s) has been defined";
// An event-triggered job that selects no event.
inline constexpr const char* kNoEventText = "No event(s) has been selected as the trigger";
// A trace that records no trace data.
inline constexpr const char* kNoTraceDataText = "No trace data has been selected";
// A variable trace that traces neither reads nor writes.
inline constexpr const char* kNoAccessTypeText = "No read/write type has been defined";
// An event trace whose "Global Category" names no category.
inline constexpr const char* kUnknownEventCategoryText = "Unknown Event Category";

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
    // The integer "Current Count"; false, with nothing written, when it is
    // missing or not an integer.
    bool SetCurrentCount(IProperty* root, std::uint64_t value) override;
    std::uint32_t GetPropertyKind(IProperty* root, const char* name) override;
    IProperty* FindPropertyByKind(IProperty* root, std::uint32_t kind) override;
    // Asks the CPU's id afresh and hands it to the job manager; the id the
    // interface keeps does not change.
    void NotifyCpu() override;
    // A failure is logged only: the last error stays.
    bool IsModifiableWhileRunning() override;
    // The global breakpoint, for a tree that holds a cross-trigger kind
    // number (0x8000000, else 0x8a000000); otherwise -1 without a text.
    std::int32_t CreateCrossTriggerJob(IProperty* jobProperty, const char** error) override;
    IProperty* FindPropertyOfKind(IProperty* root, const char* name, std::uint32_t kind) override;
    // Reads the job's count and overflow from the job manager into "Current
    // Count" and a boolean "Overflow" of the tree; nothing is asked without a
    // "Current Count" or a job manager. A failure sets the error out, which
    // a success leaves alone.
    void UpdateCounter(std::int32_t job, IProperty* jobProperty, const char** error) override;

    // 23: nothing calls it; 0.
    virtual std::int32_t SpareJobKind();
    // A program-address breakpoint ("Breakoint"), an event-triggered one
    // ("Breakpoint") or, for the "Trigger Type" "Data Memory", the watchpoint
    // job's answer whole.
    virtual std::int32_t CreateBreakpointJob(IProperty* jobProperty, DisabledItem** item, const char** error);
    // A data watchpoint ("Watch Point"), with or without data, or an
    // event-triggered one ("Breakoint").
    virtual std::int32_t CreateWatchpointJob(IProperty* jobProperty, DisabledItem** item, const char** error);
    // "First Location" and "Second Location" ("ChainedBreakpoint").
    virtual std::int32_t CreateChainedBreakpointJob(IProperty* jobProperty, const char** error);
    // The events of "Event Category" counted ("Event Profile"): the system
    // event 0x2774 alone by CountSingleEvent, other events in the range of
    // "Start Location" and "End Location" by ProfileEventInRange (the first
    // event), or, with a "Watermark Mode" or a category, all of them with the
    // range, start and stop points by ProfileEvents. Without an event: -1
    // with kNoEventText, also logged. A job lumen made hands out its
    // "Event Category" item, which shares.
    virtual std::int32_t CreateEventProfileJob(IProperty* jobProperty, DisabledItem** item, const char** error);
    // No job type leads to it; -1.
    virtual std::int32_t CreateActionPointJob(IProperty* jobProperty, const char** error);
    // Accesses to the location or range of the job, counted 16, 32 or 64 bits
    // wide ("Data Count").
    virtual std::int32_t CreateDataCountJob(IProperty* jobProperty, const char** error);
    // A timer of the low 32 bits of "Expiration Time" between "Start
    // Location" and "End Location" ("Watchdog Timer").
    virtual std::int32_t CreateWatchdogJob(IProperty* jobProperty, const char** error);
    // Cycles between "Start Location" and "End Location", subroutines
    // excluded only for "Range Type" "Exclude Subroutine" ("Profile
    // Cycles").
    virtual std::int32_t CreateProfileCyclesJob(IProperty* jobProperty, const char** error);
    // A trace job (evx_trace_jobs.cpp): a data trace with an event-trace
    // unit (kind number 0x90000000, else 0xB0000000) traces events all the
    // time; one with a data-trace trigger (0xA0000000) is the watchpoint job
    // of that sub-tree. Otherwise "Actions" chooses the job, of the event
    // trace for "Trace Type" "Event" where it has one ("Trace On", "Start
    // Trace", "Trace in Range", "Don't Trace in Range", "Store Sample"), else
    // of the data trace; "User Script" runs the script of "Script Type".
    // "Import File" and every other text: -1, the error left alone.
    virtual std::int32_t DoTrace(IProperty* jobProperty, DisabledItem** item, const char** error);
    // The data traces. Each records the trace data of GetTraceDataTypes,
    // whose list may be empty only under alternateJobType (kNoTraceDataText,
    // also the last error); "Trace On" (TraceOnOff), "Trace In Range" and
    // "Not Trace In Range" from "Start Location" to "End Location".
    virtual std::int32_t DoDataTraceOn(IProperty* jobProperty, const char** error);
    // The action (2 start, 3 end, 5 store sample, 6 don't store sample) on
    // the "Trigger Type": "PC" or none (the action listed twice), "Data
    // Memory" (with or without data value) or the events of "Event
    // Category", whose job lumen made hands out its "Global Category" item.
    // "End Trace" without trace data records the program address and time
    // stamp.
    virtual std::int32_t DoDataTraceByTrigger(IProperty* jobProperty, std::int32_t action, DisabledItem** item,
                                              const char** error);
    virtual std::int32_t DoDataTraceInRange(IProperty* jobProperty, const char** error);
    virtual std::int32_t DoDataNotTraceInRange(IProperty* jobProperty, const char** error);
    // The event traces (evx_event_trace_jobs.cpp) of the events and trace
    // data ConfigureSystemEvents chose: "Event Trace On" (TraceOnOff), the
    // action on a trigger ("Event Start Trace", as DoDataTraceByTrigger but
    // with no trigger type an event trigger), "Event Trace In Range" and
    // "Event Not Trace In Range" (PC size 0). Without a known "Global
    // Category" nothing is sent: -1 with kUnknownEventCategoryText. A job
    // lumen made hands out the "Global Category" item of that category.
    virtual std::int32_t DoEventTraceOn(IProperty* jobProperty, DisabledItem** item, const char** error);
    virtual std::int32_t DoEventTraceByTrigger(IProperty* jobProperty, std::int32_t action, DisabledItem** item,
                                               const char** error);
    virtual std::int32_t DoEventTraceInRange(IProperty* jobProperty, DisabledItem** item, const char** error);
    virtual std::int32_t DoEventNotTraceInRange(IProperty* jobProperty, DisabledItem** item, const char** error);
    // Reads and writes of the location ("Memory Read", "Memory Write"; -1
    // with kNoAccessTypeText for neither), with the data, time stamp and PC
    // that go with them.
    virtual std::int32_t DoTraceVariable(IProperty* jobProperty, const char** error);
    // A trace marker (action 31) and the end of all trace (action 30) on the
    // "Trigger Type": "PC" (for the marker also none), "Data Memory", else
    // the events of "Event Category".
    virtual std::int32_t DoInsertTraceMarker(IProperty* jobProperty, DisabledItem** item, const char** error);
    virtual std::int32_t DoEndAllTrace(IProperty* jobProperty, DisabledItem** item, const char** error);
    // "Global Breakpoint", always of job type 0.
    virtual std::int32_t CreateGlobalBreakpointJob(const char** error);
    // The codes of the event generator's inputs 0 to 7 ("Set XEGEVTs"): the
    // positive number of a text of kind 0x89000000 + i, else the input's
    // number in bit 16 and up with the kind of the first leaf of the tree
    // "XEGEVT/External i", whose absence ends the inputs. Sent also when
    // empty; the error is set only by a failed call.
    virtual std::int32_t CreateXegEventJob(IProperty* jobProperty, const char** error);
    // The event bits of an event trace (evx_system_events.cpp): the codes of
    // the events ticked below "Event 1" to "Event 4" (else "Event Bit 1" to
    // "Event Bit 4") in the "Global Category" ("Memory", "Stall" or "System";
    // prioritized under "Encoding Mode" "Prioritized"), then the trace data
    // the category records. Each bit's text ("Group:(A|B)") goes to the key
    // "Event Bit0" to "Event Bit3" of the CPU's "-TCfg.txt" file, written by
    // the DSP configuration manager when its library loads. Answers the
    // category property with a reference for the caller; null, with
    // kUnknownEventCategoryText and no codes, for a category of no number,
    // and null when the event walk fails (logged).
    virtual IStringProperty* ConfigureSystemEvents(IProperty* root, std::vector<std::uint32_t>& codes,
                                                   const char** error);
    // Appends the codes of the events ticked in the property's subtree (the
    // job manager's form of event_selection.h: no signal class) and answers
    // how many. bit 0xFFFFFFFF names no event bit; a category of 0 takes
    // each event's own. With buildText the events' names go to the text, a
    // group's as "Group:(A|B)".
    virtual std::uint32_t GetSelectedEvents(IProperty* property, std::vector<std::uint32_t>& codes, std::uint32_t bit,
                                            std::int32_t category, bool prioritized, bool buildText, std::string* text,
                                            bool* firstEvent);
    // The external events ticked in the property's subtree (event_selection.h),
    // of the bit as given; nothing here calls it.
    virtual std::uint32_t GetExternalEventsForBit(IProperty* property, std::vector<std::uint32_t>& codes,
                                                  std::uint32_t bit, bool prioritized);
    // Compare mode, then a range of "Start Location" and "End Location", or a
    // point at "Location": qualified by the integer of kind number
    // 0xF0000000, or else a macroblock id of "MB ID X Index", "MB ID Y
    // Index" and "Thread ID" with its index masks (a missing one taken as 0).
    virtual void PropertyGetLocationRange(IProperty* root, Qx::Kel::Lumen::JobDescriptor& descriptor);
    // One drive-pin action, with the pin of the property's "EMU Pin Number".
    virtual void PropertyGetEmuPin(IProperty* property, Qx::Kel::Lumen::JobDescriptor& descriptor);
    // 51 to 54: settings of the Arm form; nothing here.
    virtual void PropertyGetAccessMode(IProperty* root, Qx::Kel::Lumen::JobDescriptor& descriptor);
    virtual void PropertyGetSecurity(IProperty* root, Qx::Kel::Lumen::JobDescriptor& descriptor);
    virtual void PropertyGetContextMatch(IProperty* root, Qx::Kel::Lumen::JobDescriptor& descriptor);
    virtual void PropertyGetContextComparator(IProperty* root, Qx::Kel::Lumen::JobDescriptor& descriptor);

    // The first property of the name that holds that type of value
    // (PropertyValueType); null for any other type.
    IProperty* FindTypedProperty(IProperty* root, const char* name, std::uint32_t valueType);

    // Settings readers (evx_job_readers.cpp). Integers: 0 when missing.
    std::uint64_t PropertyGetDataValue(IProperty* root);
    // The complement of "Data Mask"; 0 when missing.
    std::uint64_t PropertyGetDataMask(IProperty* root);
    std::uint32_t PropertyGetCycleCount(IProperty* root);
    std::uint32_t PropertyGetSkipCount(IProperty* root);
    // "16 Bit" 16, "32 Bit" 32, else 0.
    std::uint32_t PropertyGetPcSize(IProperty* root);
    // "8 Bit" to "64 Bit" in bits; 8 when missing, 0 for another text.
    std::uint32_t PropertyGetDataSize(IProperty* root);
    // A location property's 64-bit address, a 32-bit one zero-extended; 0
    // when missing. The kit's locations hold one value: the index is not
    // read (every caller passes 0).
    std::uint64_t PropertyGetLocation(IProperty* root, const char* name, std::uint32_t index);
    // Access kind, data size, access-width lanes (or a width) and byte mode.
    void PropertyGetMemoryAccess(IProperty* root, Qx::Kel::Lumen::JobDescriptor& descriptor);
    // With "With Data" "Yes": the data value and mask, and true.
    bool PropertyGetDataQualifier(IProperty* root, Qx::Kel::Lumen::JobDescriptor& descriptor);
    // The count and whether it counts cycles.
    void SetCountSelection(IProperty* root, Qx::Kel::Lumen::JobDescriptor& descriptor);
    // The actions of "Action Type" (else "Action"): the halt when there is
    // neither; an action setting that is not a text adds nothing of its own.
    void PropertyGetActions(IProperty* root, Qx::Kel::Lumen::JobDescriptor& descriptor);
    // The lanes of the ticked "8 Bit" to "64 Bit" booleans (1, 2, 4, 8), or
    // else the width of "Access Width" with bit 31 set (0x80000008 without
    // one).
    std::uint32_t GetAccessWidthMask(IProperty* property);

    // "Trace On" 1 to "Import File" 12, by exact text; 0 for any other.
    std::int32_t GetTraceAction(const char* actionText);
    // Appends the code of each ticked trace-data boolean, in the table's
    // order.
    void GetTraceDataTypes(IProperty* root, std::vector<std::uint32_t>& codes);

    // The analysis scripts (evx_analysis_scripts.cpp): the one "Script Type"
    // names, -1 with the error left alone for an unknown text.
    std::int32_t DoUserScript(IProperty* root, DisabledItem** item, const char** error);
    // "Statistical Profile" 1 to "Event Analysis" 7, by exact text; 0 for any
    // other.
    std::int32_t GetScriptType(const char* scriptText);
    // "Trace Profile" of the "Cycle Count", the only script filed under job
    // type 6 with alternateJobType.
    std::int32_t DoSpecialTraceProfile(IProperty* root, DisabledItem** item, const char** error);
    // Program address and time stamp from the trigger address on.
    std::int32_t DoStallAnalysis(IProperty* root, DisabledItem** item, const char** error);
    std::int32_t DoThreadAwareCallGraph(IProperty* root, DisabledItem** item, const char** error);
    std::int32_t DoInterruptAnalysis(IProperty* root, DisabledItem** item, const char** error);
    std::int32_t DoThreadAwareProfile(IProperty* root, DisabledItem** item, const char** error);
    // With the kind number of a string "Interrupt Type" as its one event.
    std::int32_t DoInterruptLatency(IProperty* root, DisabledItem** item, const char** error);
    // The events of "Event Category" stored as samples with the program
    // address; kNoEventText without one. A job lumen made hands out its
    // "Global Category" item.
    std::int32_t DoEventAnalysis(IProperty* root, DisabledItem** item, const char** error);
    // Both addresses of the descriptor at the first location of "PC Address",
    // "Interrupt Vector Address", "PC to Start Profile" and "Address of ISR"
    // that the tree holds, else at "Memory Write Address"; 0 without any.
    void PropertyGetTriggerAddress(IProperty* root, Qx::Kel::Lumen::JobDescriptor& descriptor);

    // A new DSP configuration manager for the CPU from the library
    // SigprocDeviceConfigManager, loaded once for the process: from the
    // folder LUMEN_BIN names when that is an absolute path, else by base
    // name. Null when the library or its factory is missing. The manager
    // reads the interface's CPU name: it must not outlive the interface.
    Qx::Kel::Trace::CDeviceConfigManager* GetQ4xCfgMgr();

    const std::string& GetCpuName() const;
    std::uint32_t GetCpuId() const;
    const std::string& GetLastError() const;
    const LMClientIF& GetClient() const;

protected:
    // Unregisters the client when it is registered, guarded.
    ~JobManagerInterface() override;

    // Sets a given error out to null.
    static void ClearError(const char** error);

    // The JobInfo of a job kind: the name, the group "EVX", the CPU and the
    // requested job, with job type 6 in place of the kind's own under
    // alternateJobType.
    Qx::Kel::Lumen::JobInfo KindJobInfo(const char* jobName, int jobType) const;
    // What a job with actions starts with: the descriptor at its defaults,
    // the actions and the count. False, with kNoActionsText, for a job
    // without an action unless alternateJobType lets it be sent.
    bool StartActionJob(IProperty* root, Qx::Kel::Lumen::JobDescriptor& descriptor, const char** error);
    // Hands out the "Global Category" item of the category for a job lumen
    // made (none for a negative job or a null out; null when out of memory).
    static void HandOutCategoryItem(DisabledItem** item, const char* category, std::int32_t job);
    // True, with kNoTraceDataText as the last error and the error, for an
    // empty trace-data list unless alternateJobType lets it be sent.
    bool NoTraceData(const std::vector<std::uint32_t>& codes, const char** error);
    // The data trace within (or outside) "Start Location" to "End Location".
    std::int32_t DataTraceRange(IProperty* root, bool inside, const char** error);

    // How a trace on a trigger reads its tree and reports its failures.
    struct TriggerForm {
        // The guarded submission's log format.
        const char* format;
        // An empty "Trigger Type" is a "PC" trigger; otherwise an event one.
        bool noTriggerIsPc;
        // The setting whose events trigger (null: the job's system event).
        const char* categoryName;
        // The category of the item every job lumen made hands out; null: only
        // an event-triggered job hands out one, of its events' category.
        const char* globalCategory;
    };
    // The action (listed twice for "PC") on the job's trigger, with the codes;
    // the settings from the location on are read inside the guard.
    // kNoEventText for an event trigger without an event.
    std::int32_t TraceOnTrigger(IProperty* root, const Qx::Kel::Lumen::JobInfo& info, std::int32_t action,
                                const std::vector<std::uint32_t>& codes, const TriggerForm& form,
                                DisabledItem** item, const char** error);
    // A job of one action and no trace data (the marker, the end of all
    // trace) on the job's trigger, as TraceOnTrigger reads it.
    std::int32_t TraceAction(IProperty* root, const char* jobName, std::uint32_t action, bool noTriggerIsPc,
                             const char* format, DisabledItem** item, const char** error);
    // An event trace: the error cleared, its JobInfo and the codes and
    // "Global Category" text (null for none) of ConfigureSystemEvents, then
    // the submission's answer. -1, with nothing sent, when the configuration
    // reports an error, which the error then points at.
    std::int32_t SubmitEventTrace(
        IProperty* root, const char* jobName, const char** error,
        const std::function<std::int32_t(const Qx::Kel::Lumen::JobInfo& info, const std::vector<std::uint32_t>& codes,
                                         const char* globalCategory)>& submit);
    // The event trace within (or outside) "Start Location" to "End
    // Location".
    std::int32_t EventTraceRange(IProperty* root, bool inside, DisabledItem** item, const char** error);
    // The job kind of a script: the JobInfo of job type 5 (6 under
    // alternateJobType only where allowed), the descriptor at its defaults
    // and filled by the script's steps, then the submission, guarded with
    // the format.
    std::int32_t SubmitScript(
        const char* jobName, bool alternateAllowed, const char* format, const char** error,
        const std::function<void(Qx::Kel::Lumen::JobDescriptor& descriptor)>& fill,
        const std::function<std::int32_t(Qx::Kel::Lumen::JobMgrIF& jobManager, const Qx::Kel::Lumen::JobInfo& info,
                                         Qx::Kel::Lumen::JobDescriptor& descriptor)>& submit);

    // Slots 51 to 54 in order.
    void ReadArmSettings(IProperty* root, Qx::Kel::Lumen::JobDescriptor& descriptor);
    // A watermark's start or stop point from the sub-tree of that name, with
    // the events of its "Event Category"; the point is left alone without
    // one.
    void ReadWatermarkPoint(IProperty* root, const char* name, Qx::Kel::Lumen::RangePoint& point);
    // The "Event Category" item of an event profile lumen made: its
    // category, which shares; for "System" the category of the first of
    // "Start WM On" and "Stop WM On" that is an "Event" of another, and only
    // when the job has a "Start WM On". Null for none.
    DisabledItem* EventCategoryItem(IProperty* root, const std::string& category, std::int32_t job);
    // An event-triggered job: the events of its "Event Category" into the
    // descriptor, then SetEventTrigger, guarded with the format; a job lumen
    // accepted hands out its "Global Category" item, which does not share.
    std::int32_t SubmitEventTrigger(IProperty* root, const Qx::Kel::Lumen::JobInfo& info,
                                    Qx::Kel::Lumen::JobDescriptor& descriptor, const char* format, DisabledItem** item,
                                    const char** error);

    std::string cpuName_;
    // What a configuration manager of the CPU reads its name through.
    const char* cpuNameRecord_ = nullptr;
    // Given with the latest CreateJob: the job kinds then file their job
    // under job type 6.
    bool alternateJobType_ = false;
    // Given with the latest CreateJob: -1 for a new job, else the number of a
    // job to make again.
    std::int32_t requestedJob_ = -1;
    std::string lastError_;
    std::uint32_t cpuId_ = 0;
    LMClientIF client_;
    // The node whose sub-properties the event walk visits; null outside a
    // walk.
    IProperty* eventWalkParent_ = nullptr;
};

}  // namespace TargetOperations
