// The core-trace jobs of the Cortex-A target: each claims the ETMv4 trace
// unit, sets up the address comparator or range pair it starts, stops,
// includes or excludes at (with the context-ID and VMID comparators it
// matches), points the unit's ViewInst event at the always-true selector and
// writes its control and the trace options. The unit and the selector are
// counted claims several jobs hold at once; the last job programmed decides
// the trace options.
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "arm_job_settings.h"
#include "platform_log.h"
#include "target_armv8a.h"

namespace EvxTrace {
namespace Corvane3 {

// Five constant job descriptions drive one routine: each hook passes its own to RunTraceJob, which
// reads the settings, claims the unit, programs the comparators, sets the ViewInst control and
// writes the options. The two enums of a description must fit each other, since each control
// except kStarted uses the comparator's id. What a job is granted collects in TraceJobResources_t;
// on success it is recorded under a new job number, on failure released in the same order. The
// include and exclude hooks ask for both ends of a range before any of this starts.
struct ArmV8aTraceJob_t {
    enum class Comparator { kNone, kPoint, kRange };
    enum class Control { kStarted, kStartAtComparator, kStopAtComparator, kInclude, kExclude };

    // Names the job in the entry and exit log lines. The constants below give it string literals,
    // so the pointer stays valid.
    const char* function;
    Comparator comparator;
    Control control;
};

namespace {

// Goes with errors in the comparator settings; the program address and trace option settings are
// reported with kSettingsErrorCode.
constexpr int32_t kComparatorSettingsCode = 2;
constexpr const char* kUnhandled = "Unhandled exception";
constexpr uint32_t kInstructionAccess = 1;
constexpr uint32_t kWordSize = 3;

#define QX_V8A_TRACE_FUNCTION(name) "EvxTrace::Corvane3::TargetArmV8a_t::" name

using Comparator = ArmV8aTraceJob_t::Comparator;
using Control = ArmV8aTraceJob_t::Control;

constexpr ArmV8aTraceJob_t kTraceOn = {QX_V8A_TRACE_FUNCTION("_JobCoreTraceOn"), Comparator::kNone,
                                       Control::kStarted};
constexpr ArmV8aTraceJob_t kTraceStart = {QX_V8A_TRACE_FUNCTION("_JobCoreTraceStart"), Comparator::kPoint,
                                          Control::kStartAtComparator};
constexpr ArmV8aTraceJob_t kTraceStop = {QX_V8A_TRACE_FUNCTION("_JobCoreTraceStop"), Comparator::kPoint,
                                         Control::kStopAtComparator};
constexpr ArmV8aTraceJob_t kIncludeRange = {QX_V8A_TRACE_FUNCTION("JobCoreTraceIncludeRange"), Comparator::kRange,
                                            Control::kInclude};
constexpr ArmV8aTraceJob_t kExcludeRange = {QX_V8A_TRACE_FUNCTION("JobCoreTraceExcludeRange"), Comparator::kRange,
                                            Control::kExclude};

using SocCommon::ArmComparatorSet;

// What one trace job acquired, in the order it is recorded and given back.
struct TraceJobResources_t {
    EtmComparatorHoldings_t comparators;
    // For the selector and the unit 0 means not acquired, whereas the comparators carry a flag of
    // their own.
    arm_debug_resource_t selector = 0;
    arm_debug_resource_t unit = 0;

    // The comparators come first, then the selector, and the unit claim last. A start job with a
    // context match gives context ID comparator, address comparator, selector, unit.
    std::vector<arm_debug_resource_t> InRecordingOrder() const
    {
        std::vector<arm_debug_resource_t> ids = comparators.HeldIds();
        for (const arm_debug_resource_t id : {selector, unit}) {
            if (id != 0) {
                ids.push_back(id);
            }
        }
        return ids;
    }
};

}  // namespace

// The flag decides, not the id. With a context ID comparator 5 and an address comparator 9 held
// and no VMID, the result is {5, 9}.
std::vector<arm_debug_resource_t> EtmComparatorHoldings_t::HeldIds() const
{
    std::vector<arm_debug_resource_t> ids;
    for (const auto& held : {std::make_pair(contextId, contextIdId), std::make_pair(vmid, vmidId),
                             std::make_pair(address, addressId)}) {
        if (held.first) {
            ids.push_back(held.second);
        }
    }
    return ids;
}

// Keeps a missing setting apart from one that is false: RunTraceJob reports the first as an error
// and ends quietly with -1 on the second.
bool TargetArmV8a_t::ReadProgramAddress(IProperty* root)
{
    if (PropertyFind(root, "Program Address") == nullptr) {
        throw std::invalid_argument("Internal error : Invalid Trace Setting (What To Trace[Program Address])");
    }
    return PropertyGetBoolean(root, "Program Address");
}

// Walks a table of property name, name for the error text and record member, so a further option
// takes one more row. The first missing property ends the walk: without "Return Stack Tracing" the
// text says that trace option Return Stack was not found.
arm_debug_etm_trace_options_t TargetArmV8a_t::ReadTraceOptions(IProperty* root)
{
    arm_debug_etm_trace_options_t options{};
    const struct {
        const char* name;
        const char* option;
        bool arm_debug_etm_trace_options_t::*flag;
    } settings[] = {
        {"Return Stack Tracing", "Return Stack", &arm_debug_etm_trace_options_t::return_stack},
        {"Virtual Machine ID Tracing", "Virtual Machine ID", &arm_debug_etm_trace_options_t::vmid},
        {"Context ID Tracing", "Context ID", &arm_debug_etm_trace_options_t::context_id},
        {"Global Timestamp", "Global Timestamp", &arm_debug_etm_trace_options_t::timestamp},
    };
    for (const auto& setting : settings) {
        if (PropertyFind(root, setting.name) == nullptr) {
            throw std::invalid_argument(std::string("Internal error : Trace option ") + setting.option +
                                        " not found");
        }
        // The pointer to member picks the field of this row in the local record, which reaches the
        // caller only when all rows were found.
        options.*setting.flag = PropertyGetBoolean(root, setting.name);
    }
    return options;
}

namespace {

// The instruction access and the context and VM matches both comparator
// records take.
template <typename Record>
void ReadTraceMatches(JobBase_t& jobs, TargetOperations::IProperty* root, Record& comparator)
{
    comparator.access_type = kInstructionAccess;
    comparator.context_id_match = jobs.PropertyGetBoolean(root, "Match Context");
    // The value is read only for a wanted match. Otherwise the base stays 0, because both callers
    // clear the record first.
    if (comparator.context_id_match) {
        comparator.context_id_comparator.base = static_cast<uint32_t>(jobs.PropertyGetInteger(root, "Context ID"));
    }
    comparator.vmid_match = jobs.PropertyGetBoolean(root, "Match VM");
    if (comparator.vmid_match) {
        comparator.vmid_comparator.base = static_cast<uint32_t>(jobs.PropertyGetInteger(root, "Virtual Machine ID"));
    }
}

}  // namespace

void TargetArmV8a_t::ReadTraceComparatorSettings(IProperty* root, arm_debug_etm_addrcompare_t& comparator)
{
    comparator = {};
    comparator.address = PropertyGetLocation(root, "Location", nullptr);
    ReadTraceMatches(*this, root, comparator);
}

// Both locations are expected to be there; the include and exclude hooks check that with
// HasLocationRange before they start the job.
void TargetArmV8a_t::ReadTraceRangeSettings(IProperty* root, arm_debug_etm_rangeaddrcompare_t& comparator)
{
    comparator = {};
    comparator.start_address = PropertyGetLocation(root, "Start Location", nullptr);
    comparator.end_address = PropertyGetLocation(root, "End Location", nullptr);
    comparator.size = kWordSize;
    ReadTraceMatches(*this, root, comparator);
}

// Looks only for the presence of both settings. Their addresses are resolved later, in
// ReadTraceRangeSettings, when the unit is already claimed.
bool TargetArmV8a_t::HasLocationRange(IProperty* root)
{
    return PropertyFind(root, "Start Location") != nullptr && PropertyFind(root, "End Location") != nullptr;
}

namespace {

// Acquires a comparator of the kind and programs it; a comparator the unit
// refused to program is given back. The driver code.
template <typename Program>
int AcquireAndProgram(ArmCoreTarget_t& target, uint32_t kind, arm_debug_resource_t& id, bool& held,
                      const Program& program)
{
    // Kept local until the comparator is programmed. A failure leaves the caller's id and flag
    // untouched, so the caller cannot release the same comparator a second time.
    arm_debug_resource_t granted = 0;
    int code = ArmDebug().etm_acquire_rsc(target.ArmHandle(), kind, &granted);
    if (code != 0) {
        return code;
    }
    code = program(granted);
    if (code != 0) {
        // The result of the release is dropped, so that the caller gets the code that tells why
        // programming failed.
        ArmDebug().etm_release_rsc(target.ArmHandle(), granted);
        return code;
    }
    id = granted;
    held = true;
    return 0;
}

}  // namespace

// Writes only the context ID pair of the holdings. Call it once for each set of holdings: a second
// success would overwrite the first id, and nothing would be left to release that comparator by.
int TargetArmV8a_t::SetupContextIdComparator(uint32_t contextId, EtmComparatorHoldings_t& holdings)
{
    return AcquireAndProgram(*this, e_ETM_RSC_CONTEXT_ID_COMPARATOR, holdings.contextIdId, holdings.contextId,
                             [&](arm_debug_resource_t id) {
                                 return ArmDebug().etm_set_contextidcompare(armHandle_, id, {contextId, 0});
                             });
}

// Runs after the context ID step where both are wanted. A failure here leaves a context ID
// comparator already held in the holdings for the caller to give back.
int TargetArmV8a_t::SetupVmidComparator(uint32_t vmid, EtmComparatorHoldings_t& holdings)
{
    return AcquireAndProgram(*this, e_ETM_RSC_VMID_COMPARATOR, holdings.vmidId, holdings.vmid,
                             [&](arm_debug_resource_t id) {
                                 return ArmDebug().etm_set_vmidcompare(armHandle_, id, vmid);
                             });
}

namespace {

// The context and VMID comparators a record matches, their ids written
// into it; the first failing code, else 0.
template <typename Record>
int SetupMatchComparators(TargetArmV8a_t& target, Record& comparator, EtmComparatorHoldings_t& holdings)
{
    // Starts from empty holdings, so the caller must not pass any that still name comparators:
    // their ids would be lost.
    holdings = {};
    int code = 0;
    if (comparator.context_id_match) {
        code = target.SetupContextIdComparator(comparator.context_id_comparator.base, holdings);
        if (code == 0) {
            // Has to be in the record before the address comparator is programmed, because the
            // driver finds the context ID comparator by this resource.
            comparator.context_id_comparator.resource = holdings.contextIdId;
        }
    }
    // Skipped once the context ID step failed, so the first failing code is the one returned.
    if (code == 0 && comparator.vmid_match) {
        code = target.SetupVmidComparator(comparator.vmid_comparator.base, holdings);
        if (code == 0) {
            comparator.vmid_comparator.resource = holdings.vmidId;
        }
    }
    return code;
}

}  // namespace

// The match comparators come first, since the address comparator's record refers to them by
// resource. When the address step fails they stay in the holdings, and the caller gives them back
// through HeldIds.
int TargetArmV8a_t::SetupAddressComparator(arm_debug_etm_addrcompare_t& comparator,
                                           EtmComparatorHoldings_t& holdings)
{
    const int code = SetupMatchComparators(*this, comparator, holdings);
    if (code != 0) {
        return code;
    }
    return AcquireAndProgram(*this, e_ETM_RSC_ADDRESS_COMPARATOR, holdings.addressId, holdings.address,
                             [&](arm_debug_resource_t id) {
                                 return ArmDebug().etm_set_addrcompare(armHandle_, id, comparator);
                             });
}

// Takes the same path as the single address. The range has one id, kept in addressId, so
// recording, release and the ViewInst control need not tell a point from a range.
int TargetArmV8a_t::SetupAddressRangeComparator(arm_debug_etm_rangeaddrcompare_t& comparator,
                                                EtmComparatorHoldings_t& holdings)
{
    const int code = SetupMatchComparators(*this, comparator, holdings);
    if (code != 0) {
        return code;
    }
    return AcquireAndProgram(*this, e_ETM_RSC_ADDRESS_RANGE, holdings.addressId, holdings.address,
                             [&](arm_debug_resource_t id) {
                                 return ArmDebug().etm_set_rangeaddrcompare(armHandle_, id, comparator);
                             });
}

// Checks the general settings before it touches the unit. The steps then run in a lambda that
// returns false at the first failure, while acquired lives outside it, so the code after the
// lambda can record or release exactly what was granted. Returns the job number, or -1.
int32_t TargetArmV8a_t::RunTraceJob(IProperty* root, JobErrorCallback* callback, const ArmV8aTraceJob_t& job)
{
    PLATFORM_LOG_ENTRY(job.function);
    bool programAddress = false;
    arm_debug_etm_trace_options_t options{};
    try {
        programAddress = ReadProgramAddress(root);
        options = ReadTraceOptions(root);
    } catch (const std::invalid_argument& error) {
        ProcessError(kSettingsErrorCode, error.what(), callback);
        return -1;
    } catch (...) {
        ProcessError(kSettingsErrorCode, kUnhandled, callback);
        return -1;
    }
    // Program addresses are what these jobs trace, so with the setting off the job ends before it
    // acquires anything.
    if (!programAddress) {
        return -1;
    }

    const ArmDebugCalls_t& driver = ArmDebug();
    TraceJobResources_t acquired;
    const auto steps = [&]() -> bool {
        if (!AcquireEtmResource(e_ETM_RSC_VIEW_INST, acquired.unit)) {
            return false;
        }
        if (job.comparator != Comparator::kNone) {
            // Both records exist, but only the one the job's comparator kind names is filled and
            // used.
            arm_debug_etm_addrcompare_t point{};
            arm_debug_etm_rangeaddrcompare_t range{};
            try {
                if (job.comparator == Comparator::kRange) {
                    ReadTraceRangeSettings(root, range);
                } else {
                    ReadTraceComparatorSettings(root, point);
                }
            } catch (const std::exception& error) {
                ProcessError(kComparatorSettingsCode, error.what(), callback);
                // The unit is already claimed here, so the error has to leave through the lambda's
                // result: the release loop at the end then gives the claim back.
                return false;
            } catch (...) {
                ProcessError(kComparatorSettingsCode, kUnhandled, callback);
                return false;
            }
            const int code = job.comparator == Comparator::kRange
                                 ? SetupAddressRangeComparator(range, acquired.comparators)
                                 : SetupAddressComparator(point, acquired.comparators);
            if (code != 0) {
                return false;
            }
        }
        // The || keeps the event from being set with a selector that was not granted. An
        // always-true event leaves the choice of what is traced to the control set below.
        if (!AcquireEtmResource(e_ETM_RSC_TRUE_SELECTOR, acquired.selector) ||
            driver.etm_set_ViewInst_event(armHandle_, acquired.unit, acquired.selector) != 0) {
            return false;
        }
        // For a range job this is the id of the pair. For kTraceOn it is 0 and goes unused, as
        // kStarted names no comparator.
        const arm_debug_resource_t comparator = acquired.comparators.addressId;
        int code = 0;
        switch (job.control) {
        case Control::kStarted:
        case Control::kStartAtComparator:
        case Control::kStopAtComparator: {
            // Exactly one of start, stop and started is set for a job; the other two keep their
            // zero values.
            arm_debug_etm_startstop_t points{};
            if (job.control == Control::kStartAtComparator) {
                points.start = ArmComparatorSet(comparator);
            } else if (job.control == Control::kStopAtComparator) {
                points.stop = ArmComparatorSet(comparator);
            }
            points.started = job.control == Control::kStarted;
            code = driver.etm_set_ViewInst_startstop(armHandle_, acquired.unit, points);
            break;
        }
        case Control::kInclude:
            code = driver.etm_set_ViewInst_include(armHandle_, acquired.unit, ArmComparatorSet(comparator));
            break;
        case Control::kExclude:
            code = driver.etm_set_ViewInst_exclude(armHandle_, acquired.unit, ArmComparatorSet(comparator));
            break;
        }
        if (code != 0 || driver.etm_set_trace_options(armHandle_, options) != 0) {
            return false;
        }
        arm_debug_etm_program_options_t apply{};
        apply.update_control = true;
        // Comes last, when the event, the control and the options have all been set. A failure
        // here still fails the job, so its resources go back.
        return driver.etm_program_etm(armHandle_, apply) == 0;
    };

    int32_t jobId = -1;
    if (steps()) {
        jobId = TakeJobNumber();
        // From here on the ids belong to the job number. Until then only acquired knows them,
        // which is why a failure has to release them by hand.
        for (const arm_debug_resource_t id : acquired.InRecordingOrder()) {
            AddJobEtmResource(jobId, id);
        }
        // Only jobs that start at an address are listed, not kTraceOn; ForgetJob takes them out
        // again.
        if (job.control == Control::kStartAtComparator) {
            traceStartJobs_.push_back(jobId);
        }
    } else {
        // The driver has logged what failed.
        for (const arm_debug_resource_t id : acquired.InRecordingOrder()) {
            driver.etm_release_rsc(armHandle_, id);
        }
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, job.function, "my_jobid = %d", jobId);
    return jobId;
}

// Needs no location: kNone skips the comparator step, and the start/stop control is set as already
// started.
int32_t TargetArmV8a_t::_JobCoreTraceOn(IProperty* root, JobErrorCallback* callback)
{
    return RunTraceJob(root, callback, kTraceOn);
}

// Reads "Location" and the match settings, and on success adds its number to traceStartJobs_.
int32_t TargetArmV8a_t::_JobCoreTraceStart(IProperty* root, JobErrorCallback* callback)
{
    return RunTraceJob(root, callback, kTraceStart);
}

// Sets up the same comparator as a start job but hands it over as the stop point, and is not
// listed in traceStartJobs_.
int32_t TargetArmV8a_t::_JobCoreTraceStop(IProperty* root, JobErrorCallback* callback)
{
    return RunTraceJob(root, callback, kTraceStop);
}

// Logs under its own name, inside the entry and exit lines of _JobCoreTraceInclude.
int32_t TargetArmV8a_t::JobCoreTraceIncludeRange(IProperty* root, JobErrorCallback* callback)
{
    return RunTraceJob(root, callback, kIncludeRange);
}

// Differs from the include job only in its control, which hands the range to
// etm_set_ViewInst_exclude.
int32_t TargetArmV8a_t::JobCoreTraceExcludeRange(IProperty* root, JobErrorCallback* callback)
{
    return RunTraceJob(root, callback, kExcludeRange);
}

// The range test comes before RunTraceJob, so a job that lacks one end claims nothing and reads no
// other setting.
int32_t TargetArmV8a_t::_JobCoreTraceInclude(IProperty* root, JobErrorCallback* callback)
{
    static constexpr const char* kFunction = QX_V8A_TRACE_FUNCTION("_JobCoreTraceInclude");
    PLATFORM_LOG_ENTRY(kFunction);
    const int32_t jobId = HasLocationRange(root) ? JobCoreTraceIncludeRange(root, callback) : -1;
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "my_jobid = %d", jobId);
    return jobId;
}

// Has the same condition as the include hook: a job with only a "Start Location" gives -1 here and
// is not treated as a single address.
int32_t TargetArmV8a_t::_JobCoreTraceExclude(IProperty* root, JobErrorCallback* callback)
{
    static constexpr const char* kFunction = QX_V8A_TRACE_FUNCTION("_JobCoreTraceExclude");
    PLATFORM_LOG_ENTRY(kFunction);
    const int32_t jobId = HasLocationRange(root) ? JobCoreTraceExcludeRange(root, callback) : -1;
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "my_jobid = %d", jobId);
    return jobId;
}

}  // namespace Corvane3
}  // namespace EvxTrace
