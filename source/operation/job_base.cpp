#include "job_base.h"

#include <cstring>
#include <string>

#include "EvxPropertyKit.h"
#include "id_layouts.h"
#include "ip_driver_error.h"
#include "job_manager_internal.h"
#include "platform_log.h"

namespace EvxTrace {

using namespace TargetOperations;
using ReferenceCounting::Held;

namespace {

// The job base's own table, compared in order; the first match wins.
const NamedKind kJobKinds[] = {
    {"Count Event", kCountEventJob},
    {"Profile Cycles", kProfileCyclesJob},
    {"Breakpoint", kBreakpointJob},
    {"Context Breakpoint", kContextBreakpointJob},
    {"DWT Data Variable Trace", kWatchpointJob},
    {"Watchpoint", kWatchpointJob},
    {"Trace DWT Event", kEventTraceJob},
    {"Trace", kTraceJob},
    {"L3 Profile Counters", kProfileCountersJob},
    {"Q8X TALLYSET Counters", kProfileCountersJob},
    {"Cross Trigger", kCrossTriggerJob},
    {"Chained Breakpoint", kChainedBreakpointJob},
    {"Data Access Count", kDataAccessCountJob},
    {"Watchdog Timer", kWatchdogTimerJob},
};

// A trace job with one of these property ids is an event trace, looked for in
// this order.
const std::uint32_t kEventTraceIds[] = {QX_KEL::PropertyId::kEventTraceUnit, 0xB0000000, 0xC000000A,
                                        0xC000000B, 0xC000000C, 0xC000000D};

// A trace job that triggers on a data access carries its watchpoint as the
// sub-property of this id.
constexpr std::uint32_t kDataTraceTriggerId = QX_KEL::PropertyId::kDataTraceTrigger;

}  // namespace

JobBase_t::JobBase_t(const char* name) : JobManagerInterface(name) {}

JobBase_t::~JobBase_t() = default;

std::int32_t JobBase_t::AddJob(IProperty* root, DisabledItem** disabledItem, bool acceptWithoutActions, std::int32_t,
                               JobErrorCallback* callback)
{
    const Held<IStringProperty> type = StartAddJob(root, disabledItem, acceptWithoutActions, callback);
    if (!type || !_JobInit(callback)) {
        return -1;
    }
    switch (GetJobKind(type->GetValue())) {
    case kBreakpointJob:
        return _JobHardwareBreakpoint(root, callback);
    case kChainedBreakpointJob:
        return _JobChainedBreakpoint(root, callback);
    case kWatchpointJob:
        return _JobHardwareWatchpoint(root, callback);
    case kTraceJob:
        return AddTraceJob(root, callback);
    case kCountEventJob:
    case kProfileCountersJob:
        return _JobProfileEvent(root, callback);
    case kDataAccessCountJob:
        return _JobProfileDataAccess(root, callback);
    case kWatchdogTimerJob:
        return _JobWatchdogBreakpoint(root, callback);
    case kProfileCyclesJob:
        return _JobProfileCycle(root, callback);
    case kCrossTriggerJob:
        return _JobCrossTriggerBreakpoint(root, callback);
    case kContextBreakpointJob:
        return _JobContextBreakpoint(root, callback);
    case kEventTraceJob:
        return _JobEventTrace(root, callback);
    default:
        return -1;
    }
}

std::int32_t JobBase_t::AddTraceJob(IProperty* root, JobErrorCallback* callback)
{
    if (std::strcmp(PropertyGetString(root, "Trace Type"), "Event") != 0) {
        for (const std::uint32_t id : kEventTraceIds) {
            if (PropertyFindById(root, id) != nullptr) {
                return _JobEventTrace(root, callback);
            }
        }
        if (IProperty* trigger = PropertyFindById(root, kDataTraceTriggerId)) {
            return _JobHardwareWatchpoint(trigger, callback);
        }
    }
    switch (GetTraceActionKind(PropertyGetString(root, "Actions"))) {
    case kTraceOn:
        return _JobCoreTraceOn(root, callback);
    case kStartTrace:
        return _JobCoreTraceStart(root, callback);
    case kEndTrace:
        return _JobCoreTraceStop(root, callback);
    case kTraceInRange:
    case kTraceVariable:
    case kStoreSample:
        return _JobCoreTraceInclude(root, callback);
    case kDontTraceInRange:
    case kDontStoreSample:
        return _JobCoreTraceExclude(root, callback);
    case kInsertTraceMarker:
        return _JobCoreTraceInsertTriggerMarker(root, callback);
    case kEndAllTrace:
        return _JobCoreTraceEndAll(root, callback);
    default:
        return -1;
    }
}

void JobBase_t::RemoveJob(std::int32_t jobId, bool, JobErrorCallback* callback)
{
    _JobRemove(jobId, callback);
}

std::int32_t JobBase_t::GetWhatJobCausedHalt(std::int32_t jobId, IProperty* root, JobErrorCallback* callback)
{
    if (root == nullptr) {
        ReportError("Internal error: null property pointer", callback);
        return -1;
    }
    if (jobId < 0) {
        return -1;
    }
    const std::int32_t haltingJob = _GetWhatJobCausedHalt(callback);
    UpdateJobCounter(jobId, root, callback);
    return haltingJob;
}

bool JobBase_t::IsPreciseBP(std::int32_t jobId, JobErrorCallback* callback)
{
    return _IsPreciseBP(jobId, callback);
}

bool JobBase_t::HasPreciseBP(IProperty* root, JobErrorCallback* callback)
{
    return _HasPreciseBP(root, callback);
}

std::int32_t JobBase_t::GetJobKind(const char* actionName)
{
    return KindOfName(kJobKinds, actionName);
}

void JobBase_t::UpdateJobCounter(std::int32_t jobId, IProperty* root, JobErrorCallback* callback)
{
    if (PropertyFind(root, "Current Count") == nullptr) {
        return;
    }
    std::uint64_t count = 0;
    std::uint8_t overflow = kOverflowNotReported;
    _JobGetCounterValue(jobId, &count, &overflow, callback);
    PropertySetCurrentCount(root, count);
    SetOverflowText(root, overflow);
}

void JobBase_t::ProcessError(std::int32_t code, const char* contextText, JobErrorCallback* callback)
{
    if (_ProcessError(code, contextText, callback)) {
        return;
    }
    std::string message = contextText != nullptr ? contextText : "";
    // Wraps like the driver's own 32-bit arithmetic rather than overflowing.
    const auto reportedCode =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(code) + static_cast<std::uint32_t>(errorCodeBase_));
    if (code != 0) {
        if (!message.empty()) {
            message += ": ";
        }
        char text[1024];
        if (ip_driver_error_text(code, text, sizeof(text)) == 0) {
            message += text;
            message += "[" + std::to_string(reportedCode) + "]";
        }
    }
    ReportJobError(callback, reportedCode, message.c_str());
    PLATFORM_LOG(PLATFORM_LOG_ERROR, "EvxTrace::JobBase_t::ProcessError", "JobBase_t: %s", message.c_str());
}

std::int32_t JobBase_t::PropertyGetPcSize(IProperty* root)
{
    const std::int32_t defaultSize = _GetDefaultPcSize();
    const Held<IStringProperty> view{CastIString(PropertyFind(root, "PC Size"))};
    if (!view) {
        return defaultSize;
    }
    const char* size = view->GetValue();
    if (std::strcmp(size, "16 Bit") == 0) {
        return 16;
    }
    if (std::strcmp(size, "32 Bit") == 0) {
        return 32;
    }
    return defaultSize;
}

bool JobBase_t::_ProcessError(std::int32_t, const char*, JobErrorCallback*)
{
    return false;
}

std::int32_t JobBase_t::_JobRemove(std::int32_t, JobErrorCallback*)
{
    return 0;
}

bool JobBase_t::_IsPreciseBP(std::int32_t, JobErrorCallback*)
{
    return false;
}

bool JobBase_t::_HasPreciseBP(IProperty*, JobErrorCallback*)
{
    return false;
}

bool JobBase_t::_JobInit(JobErrorCallback*)
{
    return true;
}

std::int32_t JobBase_t::_JobGetCounterValue(std::int32_t, std::uint64_t*, std::uint8_t*, JobErrorCallback*)
{
    return -1;
}

std::int32_t JobBase_t::NotSupported(const char* text, JobErrorCallback* callback)
{
    ReportError(text, callback);
    return -1;
}

std::int32_t JobBase_t::_JobProfileCycle(IProperty*, JobErrorCallback* callback)
{
    return NotSupported("Profile Cycle is not supported on this target.", callback);
}

std::int32_t JobBase_t::_JobProfileEvent(IProperty*, JobErrorCallback* callback)
{
    return NotSupported("Profile Event is not supported on this target.", callback);
}

std::int32_t JobBase_t::_JobProfileDataAccess(IProperty*, JobErrorCallback* callback)
{
    return NotSupported("Profile Data Access is not supported on this target.", callback);
}

std::int32_t JobBase_t::_JobHardwareWatchpoint(IProperty*, JobErrorCallback* callback)
{
    return NotSupported("Hardware Watchpoint is not supported on this target.", callback);
}

std::int32_t JobBase_t::_JobHardwareBreakpoint(IProperty*, JobErrorCallback* callback)
{
    return NotSupported("Hardware Breakpoint is not supported on this target.", callback);
}

std::int32_t JobBase_t::_JobContextBreakpoint(IProperty*, JobErrorCallback* callback)
{
    return NotSupported("Context Breakpoint is not supported on this target.", callback);
}

std::int32_t JobBase_t::_JobChainedBreakpoint(IProperty*, JobErrorCallback* callback)
{
    return NotSupported("Chained Breakpoint is not supported on this target.", callback);
}

std::int32_t JobBase_t::_JobWatchdogBreakpoint(IProperty*, JobErrorCallback* callback)
{
    return NotSupported("Watchdog Breakpoint is not supported on this target.", callback);
}

std::int32_t JobBase_t::_JobCrossTriggerBreakpoint(IProperty*, JobErrorCallback* callback)
{
    return NotSupported("Cross Trigger Breakpoint is not supported on this target.", callback);
}

std::int32_t JobBase_t::_JobCoreTraceOn(IProperty*, JobErrorCallback* callback)
{
    return NotSupported("CoreTraceOn is not supported on this target.", callback);
}

std::int32_t JobBase_t::_JobCoreTraceStart(IProperty*, JobErrorCallback* callback)
{
    return NotSupported("CoreTraceStart is not supported on this target.", callback);
}

std::int32_t JobBase_t::_JobCoreTraceStop(IProperty*, JobErrorCallback* callback)
{
    return NotSupported("CoreTraceStop is not supported on this target.", callback);
}

std::int32_t JobBase_t::_JobCoreTraceInclude(IProperty*, JobErrorCallback* callback)
{
    return NotSupported("CoreTraceStore is not supported on this target.", callback);
}

std::int32_t JobBase_t::_JobCoreTraceExclude(IProperty*, JobErrorCallback* callback)
{
    return NotSupported("_JobCoreTraceNoStore is not supported on this target.", callback);
}

std::int32_t JobBase_t::_JobCoreTraceInsertTriggerMarker(IProperty*, JobErrorCallback* callback)
{
    return NotSupported("CoreTraceInsertTriggerMarker is not supported on this target.", callback);
}

std::int32_t JobBase_t::_JobCoreTraceEndAll(IProperty*, JobErrorCallback* callback)
{
    return NotSupported("CoreTraceEndAll is not supported on this target.", callback);
}

std::int32_t JobBase_t::_JobEventTrace(IProperty*, JobErrorCallback* callback)
{
    return NotSupported("Event Trace is not supported on this target.", callback);
}

std::int32_t JobBase_t::_GetDefaultPcSize()
{
    return 0;
}

std::int32_t JobBase_t::_GetWhatJobCausedHalt(JobErrorCallback*)
{
    return -1;
}

}  // namespace EvxTrace
