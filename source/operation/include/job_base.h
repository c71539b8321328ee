// The job manager of every job-capable target of a platform library.
//
// A target that takes event-triggering jobs carries a JobBase_t beside its
// target base and hands it out as its IJobManagerIF. AddJob classifies the
// job's tree by kind and calls the target's hook for that kind; the hooks
// (_Job...) program the target's own debug hardware. A hook the target does
// not override reports that the job kind is not supported on the target and
// answers -1. ProcessError turns a failed driver call into the text the host
// reads.
//
// The target constructs the job base with its name, sets the error-code base
// in its own constructor and destroys it with itself; Release never ends it.
// Jobs have no state here: each target keeps its own job table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "event_codes.h"
#include "job_manager_interface.h"

namespace EvxTrace {

class JobBase_t : public TargetOperations::JobManagerInterface {
public:
    using IProperty = TargetOperations::IProperty;

    explicit JobBase_t(const char* name);
    ~JobBase_t() override;

    // The disabled-item output is always set to null and the reserved integer
    // is not used. A null root or one that is not a string property is
    // reported; a _JobInit that answers false stops the call (the target has
    // reported why); a kind or trace action the table does not dispatch
    // answers -1 without a report.
    std::int32_t AddJob(IProperty* root, TargetOperations::DisabledItem** disabledItem, bool acceptWithoutActions,
                        std::int32_t reserved, JobErrorCallback* callback) override;
    // _JobRemove; the flag is not used.
    void RemoveJob(std::int32_t jobId, bool flag, JobErrorCallback* callback) override;
    // _GetWhatJobCausedHalt, then the job's counter is refreshed. A null root
    // is reported; a negative job id answers -1 and refreshes nothing.
    std::int32_t GetWhatJobCausedHalt(std::int32_t jobId, IProperty* root, JobErrorCallback* callback) override;
    bool IsPreciseBP(std::int32_t jobId, JobErrorCallback* callback) override;
    bool HasPreciseBP(IProperty* root, JobErrorCallback* callback) override;
    // The job base's own table, which differs from the job manager's.
    std::int32_t GetJobKind(const char* actionName) override;
    // When the tree has "Current Count": writes the count _JobGetCounterValue
    // gives (0 when it gives none) and, when it reports one, the overflow
    // state into "Overflow".
    void UpdateJobCounter(std::int32_t jobId, IProperty* root, JobErrorCallback* callback) override;
    // Codes of signal class 5, the category taken from the event id when the
    // caller names none.
    std::uint32_t GetEventsForBit(IProperty* node, std::vector<std::uint32_t>& codes, std::uint32_t bitIndex,
                                  std::int32_t category, std::int32_t encoding, bool makeText, std::string* text,
                                  bool* firstInGroup) override;

    // Reports a failed driver call, unless the target's _ProcessError deals
    // with it: the context text and, for a code other than 0, ": ", the
    // code's driver text and the reported code (code plus the error-code
    // base) in brackets, as in "Add job failed: <text>[21017]". The message
    // goes to the callback with the reported code and to the platform log.
    void ProcessError(std::int32_t code, const char* contextText, JobErrorCallback* callback);

    // The program-counter width in bits: "16 Bit" or "32 Bit" of the string
    // "PC Size", else the target's default.
    std::int32_t PropertyGetPcSize(IProperty* root);

    // The id of the counting job's "Event to Count". Throws std::runtime_error
    // when the tree has none or it is not a string property.
    std::int32_t PropertyGetEvent(IProperty* root);

    // Collects the codes and the display text of the events the list (such
    // as "Event 1") selects for the event bit, in the named category and
    // encoding mode. An absent list adds nothing. Throws std::runtime_error
    // when fetching the list or walking an entry fails.
    void CollectEventsForBit(IProperty* root, const char* categoryText, const char* encodingText,
                             const char* listName, std::uint32_t bitIndex, EventBitSelection& selection);

protected:
    // True when the target dealt with the error itself; nothing more is
    // reported then.
    virtual bool _ProcessError(std::int32_t code, const char* contextText, JobErrorCallback* callback);
    // 0 when the job's resources are freed.
    virtual std::int32_t _JobRemove(std::int32_t jobId, JobErrorCallback* callback);
    virtual bool _IsPreciseBP(std::int32_t jobId, JobErrorCallback* callback);
    virtual bool _HasPreciseBP(IProperty* root, JobErrorCallback* callback);
    // True when the target is ready to take jobs (its driver is open).
    virtual bool _JobInit(JobErrorCallback* callback);
    // 0 on success. The overflow output receives 1 or 0 when the target
    // knows the state and is left as it is otherwise.
    virtual std::int32_t _JobGetCounterValue(std::int32_t jobId, std::uint64_t* count, std::uint8_t* overflow,
                                             JobErrorCallback* callback);

    // One job of each kind from its tree: the job's id, or -1 after a report.
    virtual std::int32_t _JobProfileCycle(IProperty* root, JobErrorCallback* callback);
    virtual std::int32_t _JobProfileEvent(IProperty* root, JobErrorCallback* callback);
    virtual std::int32_t _JobProfileDataAccess(IProperty* root, JobErrorCallback* callback);
    // The tree may be a sub-property of the job (id 0xA0000000).
    virtual std::int32_t _JobHardwareWatchpoint(IProperty* property, JobErrorCallback* callback);
    virtual std::int32_t _JobHardwareBreakpoint(IProperty* root, JobErrorCallback* callback);
    virtual std::int32_t _JobContextBreakpoint(IProperty* root, JobErrorCallback* callback);
    virtual std::int32_t _JobChainedBreakpoint(IProperty* root, JobErrorCallback* callback);
    virtual std::int32_t _JobWatchdogBreakpoint(IProperty* root, JobErrorCallback* callback);
    virtual std::int32_t _JobCrossTriggerBreakpoint(IProperty* root, JobErrorCallback* callback);
    virtual std::int32_t _JobCoreTraceOn(IProperty* root, JobErrorCallback* callback);
    virtual std::int32_t _JobCoreTraceStart(IProperty* root, JobErrorCallback* callback);
    virtual std::int32_t _JobCoreTraceStop(IProperty* root, JobErrorCallback* callback);
    // Also "Trace Variable" and "Store Sample".
    virtual std::int32_t _JobCoreTraceInclude(IProperty* root, JobErrorCallback* callback);
    // Also "Don't Store Sample".
    virtual std::int32_t _JobCoreTraceExclude(IProperty* root, JobErrorCallback* callback);
    virtual std::int32_t _JobCoreTraceInsertTriggerMarker(IProperty* root, JobErrorCallback* callback);
    virtual std::int32_t _JobCoreTraceEndAll(IProperty* root, JobErrorCallback* callback);
    virtual std::int32_t _JobEventTrace(IProperty* root, JobErrorCallback* callback);

    // The program-counter width a job that names none is assumed to have.
    virtual std::int32_t _GetDefaultPcSize();
    // The id of the job that halted the core, or -1.
    virtual std::int32_t _GetWhatJobCausedHalt(JobErrorCallback* callback);

    // A target that numbers its own jobs takes this as the new job's id and
    // increments it.
    std::uint32_t nextJobId_ = 0;
    // Added to every driver result code ProcessError reports: the target's
    // driver family number times 1000.
    std::int32_t errorCodeBase_ = 0;

private:
    // A "Trace" job: by its special property ids, else by its "Actions".
    std::int32_t AddTraceJob(IProperty* root, JobErrorCallback* callback);
    // Reports the hook's "not supported" text; -1.
    std::int32_t NotSupported(const char* text, JobErrorCallback* callback);
};

}  // namespace EvxTrace
