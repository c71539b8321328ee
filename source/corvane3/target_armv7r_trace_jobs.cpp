// The trace jobs of the Cortex-R target: each claims the trace unit's
// TraceEnable event (and, for data trace, its ViewData event), programs an
// address comparator where the job has one, and sets the events, start/stop
// points and include or exclude lists its plan (ArmV7rTraceJob_t) gives. Jobs
// combine: the events are counted claims that a later job writes over, and
// the unit resets them when the last claim goes.
#include <exception>
#include <stdexcept>
#include <string>

#include "arm_job_settings.h"
#include "platform_log.h"
#include "target_armv7r.h"

namespace EvxTrace {
namespace Corvane3 {

// ETMv3 event resource codes: the start/stop state, always true, and an
// operand the function ignores.
constexpr uint32_t kStartStopResource = 0x5F;
constexpr uint32_t kAlwaysTrue = 0x6F;
constexpr uint32_t kIgnoredOperand = 0xFF;

// One row of data per kind of job, interpreted by ProgramTraceJob. A row whose startStop names the
// comparator, or whose filter is not kNone, must also ask for a comparator; otherwise the id put
// in the start, stop, include or exclude set would be 0.
struct ArmV7rTraceJob_t {
    enum class Comparator { kNone, kPoint, kRange };
    enum class StartStop { kNone, kStarted, kStartAtComparator, kStopAtComparator };
    enum class Filter { kNone, kInclude, kExclude };

    const char* function;
    // The stop job traces nothing of its own: it neither reads what to
    // trace nor traces data.
    bool readsWhatToTrace;
    Comparator comparator;
    // The TraceEnable event's operands A and B (function 0, A alone); no
    // event when A is 0.
    uint32_t enableA;
    uint32_t enableB;
    StartStop startStop;
    // Applied to TraceEnable and, when the job traces data, to ViewData with the same comparator.
    Filter filter;
    // The ViewData event's operands; none when A is 0.
    uint32_t viewDataA;
    uint32_t viewDataB;
    // Whether the job's data tracing is applied to the unit's control.
    bool appliesOptions;
};

namespace {

// Reported for errors in the location and access settings; errors in what to trace carry
// kSettingsErrorCode instead.
constexpr int32_t kComparatorSettingsCode = 2;
constexpr const char* kUnhandled = "Unhandled exception";

// Joins adjacent string literals at compile time, so the argument must itself be a literal.
#define QX_V7R_TRACE_FUNCTION(name) "EvxTrace::Corvane3::TargetArmV7r_t::" name

using Comparator = ArmV7rTraceJob_t::Comparator;
using StartStop = ArmV7rTraceJob_t::StartStop;
using Filter = ArmV7rTraceJob_t::Filter;

// clang-format off
constexpr ArmV7rTraceJob_t kTraceOn = {QX_V7R_TRACE_FUNCTION("_JobCoreTraceOn"), true, Comparator::kNone,
    kStartStopResource, kAlwaysTrue, StartStop::kStarted, Filter::kNone, kStartStopResource, kAlwaysTrue, true};
// Both events follow the start/stop state, so program and data trace begin together once the
// comparator sets that state.
constexpr ArmV7rTraceJob_t kTraceStart = {QX_V7R_TRACE_FUNCTION("_JobCoreTraceStart"), true, Comparator::kPoint,
    kStartStopResource, kIgnoredOperand, StartStop::kStartAtComparator, Filter::kNone, kStartStopResource,
    kAlwaysTrue, true};
// With readsWhatToTrace false the data flags stay false, so ProgramTraceJob claims no ViewData and
// the viewData operands are not used.
constexpr ArmV7rTraceJob_t kTraceStop = {QX_V7R_TRACE_FUNCTION("_JobCoreTraceStop"), false, Comparator::kPoint,
    kStartStopResource, kIgnoredOperand, StartStop::kStopAtComparator, Filter::kNone, 0, 0, false};
// The events are always true here, and the include list alone limits the trace to the comparator's
// address.
constexpr ArmV7rTraceJob_t kIncludePoint = {QX_V7R_TRACE_FUNCTION("JobCoreTraceIncludePoint"), true,
    Comparator::kPoint, kAlwaysTrue, kIgnoredOperand, StartStop::kNone, Filter::kInclude, kAlwaysTrue, kAlwaysTrue,
    true};
constexpr ArmV7rTraceJob_t kIncludeRange = {QX_V7R_TRACE_FUNCTION("JobCoreTraceIncludeRange"), true,
    Comparator::kRange, kAlwaysTrue, kIgnoredOperand, StartStop::kNone, Filter::kInclude, kAlwaysTrue, kAlwaysTrue,
    true};
// An exclude job writes no event: it narrows what the other jobs trace.
constexpr ArmV7rTraceJob_t kExcludePoint = {QX_V7R_TRACE_FUNCTION("JobCoreTraceExcludePoint"), true,
    Comparator::kPoint, 0, 0, StartStop::kNone, Filter::kExclude, 0, 0, false};
constexpr ArmV7rTraceJob_t kExcludeRange = {QX_V7R_TRACE_FUNCTION("JobCoreTraceExcludeRange"), true,
    Comparator::kRange, 0, 0, StartStop::kNone, Filter::kExclude, 0, 0, false};
// clang-format on

constexpr uint32_t kWordSize = 3;
constexpr uint32_t kLastAddress = 0xFFFFFFFF;

using SocCommon::ArmComparatorSet;
using SocCommon::ArmTraceEvent;

}  // namespace

// Data address and data value without program address give data_only true and data_access 2 | 1 =
// 3. With no flag set the result would be data-only tracing of nothing, a case RunTraceJob stops
// earlier through Any().
arm_debug_etm_program_options_t WhatToTrace_t::ProgramOptions() const
{
    arm_debug_etm_program_options_t options{};
    options.update_control = true;
    options.data_only = !programAddress;
    options.data_access = (dataAddress ? 2u : 0u) | (dataValue ? 1u : 0u);
    return options;
}

void TargetArmV7r_t::ReadWhatToTrace(IProperty* root, WhatToTrace_t& what)
{
    // Pairs each setting's name with the member it fills, so one loop does the check and the read
    // for all three.
    const struct {
        const char* name;
        bool WhatToTrace_t::*flag;
    } flags[] = {{"Program Address", &WhatToTrace_t::programAddress},
                 {"Data Address", &WhatToTrace_t::dataAddress},
                 {"Data Value", &WhatToTrace_t::dataValue}};
    for (const auto& flag : flags) {
        // A missing setting is an error, unlike one that is present and false. Flags are filled in
        // table order, so those before the missing one may already be set when this throws.
        if (PropertyFind(root, flag.name) == nullptr) {
            throw std::invalid_argument(std::string("Internal error : Invalid Trace Setting (What To Trace[") +
                                        flag.name + "])");
        }
        what.*flag.flag = PropertyGetBoolean(root, flag.name);
    }
}


void TargetArmV7r_t::ReadDataTraceSettings(IProperty* root, arm_debug_etm_addrcompare_t& comparator)
{
    // The default PC size is handed to the shared reader, which works out the access size, type
    // and context match for both the point and the range form.
    const SocCommon::ArmTraceAccess_t access = SocCommon::ReadArmTraceAccess(*this, root, _GetDefaultPcSize());
    comparator = {};
    comparator.address = static_cast<uint32_t>(PropertyGetLocation(root, "Location", nullptr));
    comparator.size = access.sizeCode;
    comparator.access_type = access.accessType;
    // Only the wish for a context match is noted here; ProgramTraceComparator fills in
    // context_id_comparator once it has claimed one.
    comparator.context_id_match = access.contextMatch;
}

void TargetArmV7r_t::ReadDataTraceRangeSettings(IProperty* root, arm_debug_etm_rangeaddrcompare_t& comparator)
{
    const SocCommon::ArmTraceAccess_t access = SocCommon::ReadArmTraceAccess(*this, root, _GetDefaultPcSize());
    comparator = {};
    comparator.start_address = static_cast<uint32_t>(PropertyGetLocation(root, "Start Location", nullptr));
    // Held in 64 bits so that adding the access size below cannot wrap at the top of the 32-bit
    // address space.
    const uint64_t lastAccess = static_cast<uint32_t>(PropertyGetLocation(root, "End Location", nullptr));
    comparator.size = access.sizeCode;
    // The unit's range ends before its end address: past the last access,
    // which at the top of memory only a word-sized end can reach.
    comparator.end_address = lastAccess + access.bytes;
    // An end location of 0x1FFC with 4-byte accesses gives 0x2000 and passes unchanged. A byte
    // access at 0xFFFFFFFE gives 0xFFFFFFFF, which meets the limit, so the size code becomes
    // kWordSize whatever the job asked for.
    if (comparator.end_address >= kLastAddress) {
        comparator.end_address = kLastAddress;
        comparator.size = kWordSize;
    }
    comparator.access_type = access.accessType;
    comparator.context_id_match = access.contextMatch;
}

bool TargetArmV7r_t::HasLocationRange(IProperty* root)
{
    // Both ends are needed. A job with only one of them counts as a point, and its address is then
    // read from "Location".
    return PropertyFind(root, "Start Location") != nullptr && PropertyFind(root, "End Location") != nullptr;
}

bool TargetArmV7r_t::ProgramContextComparator(IProperty* root, TraceResources_t& acquired,
                                              arm_debug_etm_resource_ref_t& comparator)
{
    // The claimed id goes straight into the job's slot, so RunTraceJob records or releases it with
    // the others.
    return AcquireContextIdComparator(static_cast<uint32_t>(PropertyGetInteger(root, "Context ID")),
                                      acquired[kContextComparator], comparator);
}

bool TargetArmV7r_t::ProgramTraceComparator(IProperty* root, JobErrorCallback* callback, bool range,
                                            TraceResources_t& acquired)
{
    // A reference into the caller's array: once the claim succeeds, any later failure here leaves
    // the id where RunTraceJob finds it for release.
    arm_debug_resource_t& address = acquired[kAddressComparator];
    if (!AcquireEtmResource(range ? e_ETM_RSC_ADDRESS_RANGE : e_ETM_RSC_ADDRESS_COMPARATOR, address)) {
        return false;
    }
    arm_debug_etm_addrcompare_t point{};
    arm_debug_etm_rangeaddrcompare_t pair{};
    // Settings errors are reported to the callback here because the caller sees just a false,
    // which it treats like a failed driver call and does not report.
    try {
        if (range) {
            ReadDataTraceRangeSettings(root, pair);
        } else {
            ReadDataTraceSettings(root, point);
        }
    } catch (const std::exception& error) {
        ProcessError(kComparatorSettingsCode, error.what(), callback);
        return false;
    } catch (...) {
        ProcessError(kComparatorSettingsCode, kUnhandled, callback);
        return false;
    }
    if (range) {
        // The order matters: the context comparator has to be claimed first, because the record
        // passed to the driver carries its reference. Without a context match that step is skipped
        // and its slot stays 0.
        return (!pair.context_id_match || ProgramContextComparator(root, acquired, pair.context_id_comparator)) &&
               ArmDebug().etm_set_rangeaddrcompare(armHandle_, address, pair) == 0;
    }
    return (!point.context_id_match || ProgramContextComparator(root, acquired, point.context_id_comparator)) &&
           ArmDebug().etm_set_addrcompare(armHandle_, address, point) == 0;
}

bool TargetArmV7r_t::ProgramTraceJob(IProperty* root, JobErrorCallback* callback, const ArmV7rTraceJob_t& job,
                                     const WhatToTrace_t& what, TraceResources_t& acquired)
{
    const ArmDebugCalls_t& driver = ArmDebug();
    arm_debug_resource_t& enable = acquired[kTraceEnable];
    // Claimed by every job, even an exclude job that writes no event, since the start/stop points
    // and the include and exclude lists are set through this resource.
    if (!AcquireEtmResource(e_ETM_RSC_TRACE_ENABLE, enable)) {
        return false;
    }
    if (job.comparator != Comparator::kNone &&
        !ProgramTraceComparator(root, callback, job.comparator == Comparator::kRange, acquired)) {
        return false;
    }
    // Copied only now, after ProgramTraceComparator has filled the slot. It is 0 for a job without
    // a comparator, such as kTraceOn, whose steps below do not use it.
    const arm_debug_resource_t comparator = acquired[kAddressComparator];
    if (job.enableA != 0 &&
        driver.etm_set_TraceEnable_event(armHandle_, enable, ArmTraceEvent(job.enableA, job.enableB)) != 0) {
        return false;
    }
    if (job.startStop != StartStop::kNone) {
        // Starts out empty, so a start job names no stop point and a stop job no start point.
        arm_debug_etm_startstop_t points{};
        if (job.startStop == StartStop::kStartAtComparator) {
            points.start = ArmComparatorSet(comparator);
        } else if (job.startStop == StartStop::kStopAtComparator) {
            points.stop = ArmComparatorSet(comparator);
        }
        // Only the trace-on job sets the state to started at once; start and stop jobs leave it to
        // their comparator.
        points.started = job.startStop == StartStop::kStarted;
        if (driver.etm_set_TraceEnable_startstop(armHandle_, enable, points) != 0) {
            return false;
        }
    }
    const bool filters = job.filter != Filter::kNone;
    // A job without a filter also lands on the exclude call here, so the check of filters before
    // the call is what keeps it from being made.
    const auto enableFilter =
        job.filter == Filter::kInclude ? driver.etm_set_TraceEnable_include : driver.etm_set_TraceEnable_exclude;
    if (filters && enableFilter(armHandle_, enable, ArmComparatorSet(comparator)) != 0) {
        return false;
    }
    // A job that traces program addresses alone claims no ViewData, and its slot stays 0.
    if (what.Data()) {
        arm_debug_resource_t& viewData = acquired[kViewData];
        if (!AcquireEtmResource(e_ETM_RSC_VIEW_DATA, viewData)) {
            return false;
        }
        if (job.viewDataA != 0 &&
            driver.etm_set_ViewData_event(armHandle_, viewData, ArmTraceEvent(job.viewDataA, job.viewDataB)) != 0) {
            return false;
        }
        const auto viewFilter =
            job.filter == Filter::kInclude ? driver.etm_set_ViewData_include : driver.etm_set_ViewData_exclude;
        // The ViewData list repeats the TraceEnable one, so data trace is narrowed to, or kept out
        // of, the same addresses as program trace.
        if (filters && viewFilter(armHandle_, viewData, ArmComparatorSet(comparator)) != 0) {
            return false;
        }
    }
    // Jobs that do not apply options pass an empty record, without the update_control that
    // ProgramOptions sets, so stop and exclude jobs do not impose a data tracing choice of their
    // own. The call comes last, when all events, points and lists are in place.
    const arm_debug_etm_program_options_t options =
        job.appliesOptions ? what.ProgramOptions() : arm_debug_etm_program_options_t{};
    return driver.etm_program_etm(armHandle_, options) == 0;
}

// Runs in three stages: read and check what to trace, program the unit, then either record the
// claimed resources under a new job number or release them. Returns the job number, or -1 on
// failure.
int32_t TargetArmV7r_t::RunTraceJob(IProperty* root, JobErrorCallback* callback, const ArmV7rTraceJob_t& job)
{
    PLATFORM_LOG_ENTRY(job.function);
    WhatToTrace_t what;
    if (job.readsWhatToTrace) {
        try {
            ReadWhatToTrace(root, what);
        } catch (const std::invalid_argument& error) {
            ProcessError(kSettingsErrorCode, error.what(), callback);
            return -1;
        } catch (...) {
            // Anything other than std::invalid_argument is reported with the generic text, its own
            // message dropped.
            ProcessError(kSettingsErrorCode, kUnhandled, callback);
            return -1;
        }
        // All three flags present but false ends the job with -1 and no report to the callback.
        // Nothing has been claimed yet, so nothing needs releasing.
        if (!what.Any()) {
            return -1;
        }
    }
    // Zeroed because 0 marks a slot that was not claimed; both loops below rely on it.
    TraceResources_t acquired{};
    int32_t jobId = -1;
    if (ProgramTraceJob(root, callback, job, what, acquired)) {
        // Taken only after every step has succeeded, so a failed job uses up no number.
        jobId = TakeJobNumber();
        // Walks the slots in enum order, which differs from the order of claiming: TraceEnable is
        // claimed first but sits after the comparators.
        for (const arm_debug_resource_t id : acquired) {
            if (id != 0) {
                AddJobEtmResource(jobId, id);
            }
        }
    } else {
        // The driver has logged what failed.
        for (const arm_debug_resource_t id : acquired) {
            if (id != 0) {
                // The release result is not checked, so one failed release does not stop the
                // remaining ones.
                ArmDebug().etm_release_rsc(armHandle_, id);
            }
        }
    }
    // Reached by failed programming too, which logs -1; the early returns for bad or empty
    // settings skip this line.
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, job.function, "my_jobid = %d", jobId);
    return jobId;
}

int32_t TargetArmV7r_t::_JobCoreTraceOn(IProperty* root, JobErrorCallback* callback)
{
    return RunTraceJob(root, callback, kTraceOn);
}

int32_t TargetArmV7r_t::_JobCoreTraceStart(IProperty* root, JobErrorCallback* callback)
{
    return RunTraceJob(root, callback, kTraceStart);
}

int32_t TargetArmV7r_t::_JobCoreTraceStop(IProperty* root, JobErrorCallback* callback)
{
    return RunTraceJob(root, callback, kTraceStop);
}

int32_t TargetArmV7r_t::JobCoreTraceIncludePoint(IProperty* root, JobErrorCallback* callback)
{
    return RunTraceJob(root, callback, kIncludePoint);
}

int32_t TargetArmV7r_t::JobCoreTraceIncludeRange(IProperty* root, JobErrorCallback* callback)
{
    return RunTraceJob(root, callback, kIncludeRange);
}

int32_t TargetArmV7r_t::JobCoreTraceExcludePoint(IProperty* root, JobErrorCallback* callback)
{
    return RunTraceJob(root, callback, kExcludePoint);
}

int32_t TargetArmV7r_t::JobCoreTraceExcludeRange(IProperty* root, JobErrorCallback* callback)
{
    return RunTraceJob(root, callback, kExcludeRange);
}

int32_t TargetArmV7r_t::_JobCoreTraceInclude(IProperty* root, JobErrorCallback* callback)
{
    static constexpr const char* kFunction = QX_V7R_TRACE_FUNCTION("_JobCoreTraceInclude");
    PLATFORM_LOG_ENTRY(kFunction);
    // The choice rests on which settings exist, not on their values. The chosen method logs its
    // own entry and exit through RunTraceJob, so one include job shows up in the log under two
    // function names.
    const int32_t jobId =
        HasLocationRange(root) ? JobCoreTraceIncludeRange(root, callback) : JobCoreTraceIncludePoint(root, callback);
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "my_jobid = %d", jobId);
    return jobId;
}

int32_t TargetArmV7r_t::_JobCoreTraceExclude(IProperty* root, JobErrorCallback* callback)
{
    static constexpr const char* kFunction = QX_V7R_TRACE_FUNCTION("_JobCoreTraceExclude");
    PLATFORM_LOG_ENTRY(kFunction);
    // Decided by the same test as for include, so the same location settings pick a point or a
    // range in both.
    const int32_t jobId =
        HasLocationRange(root) ? JobCoreTraceExcludeRange(root, callback) : JobCoreTraceExcludePoint(root, callback);
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "my_jobid = %d", jobId);
    return jobId;
}

}  // namespace Corvane3
}  // namespace EvxTrace
