// The trace jobs: the dispatch of a "Trace" job tree, and the data traces,
// which record the trace data the tree ticks all the time, within or outside
// an address range, or start, end or sample it on a trigger; the variable
// trace, the trace marker and the end of all trace.
#include <string>
#include <string_view>

#include "disabled_item.h"
#include "evx_job_manager_interface.h"
#include "id_layouts.h"
#include "job_codes.h"
#include "lumen_binding.h"
#include "named_kinds.h"
#include "trace_job_kinds.h"

namespace TargetOperations {

namespace {

using Qx::Kel::Lumen::JobDescriptor;
using Qx::Kel::Lumen::JobInfo;
using Qx::Kel::Lumen::JobMgrIF;

constexpr const char* kTraceOnOffFailure = "EVXOperationServer: Exception when call TraceOnOff: %s";
constexpr const char* kTraceInRangeFailure = "EVXOperationServer: Exception DoDataTraceInRange(): %s";
constexpr const char* kNotTraceInRangeFailure = "EVXOperationServer: Exception DoDataNotTraceInRange(): %s";
constexpr const char* kTraceByTriggerFailure = "EVXOperationServer: Exception DoDataTraceByTrigger(): %s";
constexpr const char* kEndAllTraceFailure = "EVXOperationServer: Exception DoEndAllTrace(): %s";
constexpr const char* kInsertTraceMarkerFailure = "EVXOperationServer: Exception DoInsertTraceMarker(): %s";
constexpr const char* kTraceVariableFailure = "EVXOperationServer: Exception DoTraceVariable(): %s";

// The job type of every trace job (6 under alternateJobType).
constexpr int kTraceJobFiling = 5;

// Trace-data codes.
constexpr std::uint32_t kTimeStampData = 59;
constexpr std::uint32_t kProgramAddressData = 60;
constexpr std::uint32_t kWriteAddressData = 64;
constexpr std::uint32_t kReadAddressData = 66;
constexpr std::uint32_t kDataValueData = 69;
constexpr std::uint32_t kPcWithData = 74;

// The code each ticked boolean records, in the order they are appended.
const NamedKind kTraceData[] = {
    {"Program Address", 60}, {"Time Stamp", 59}, {"Write Address", 64}, {"Write Data", 65}, {"Read Address", 66},
    {"Read Data", 67},       {"PC with Data", 74}, {"Data", 69},        {"All Data", 11},
};

// The actions of the marker and the end of all trace.
constexpr std::uint32_t kActionEndAllTrace = 30;
constexpr std::uint32_t kActionInsertTraceMarker = 31;

// The memory access kinds of a variable trace.
constexpr std::uint32_t kWriteAccess = 0;
constexpr std::uint32_t kReadAccess = 1;

const char* TriggerJobName(std::int32_t action)
{
    switch (action) {
    case kActionStartTrace:
        return "Start Trace";
    case kActionEndTrace:
        return "End Trace";
    case kActionStoreSample:
        return "Store Sample";
    case kActionDontStoreSample:
        return "Don't Store Sample";
    default:
        return "";
    }
}

}  // namespace

void JobManagerInterface::HandOutCategoryItem(DisabledItem** item, const char* category, std::int32_t job)
{
    if (item == nullptr || job < 0) {
        return;
    }
    try {
        *item = new DisabledItem("Global Category", category, job, false);
    } catch (...) {
        // Out of memory: the job stands without its item.
        *item = nullptr;
    }
}

bool JobManagerInterface::NoTraceData(const std::vector<std::uint32_t>& codes, const char** error)
{
    if (!codes.empty() || alternateJobType_) {
        return false;
    }
    lastError_ = kNoTraceDataText;
    if (error != nullptr) {
        *error = lastError_.c_str();
    }
    return true;
}

std::int32_t JobManagerInterface::GetTraceAction(const char* actionText)
{
    return EvxTrace::TraceActionKindOf(actionText);
}

void JobManagerInterface::GetTraceDataTypes(IProperty* root, std::vector<std::uint32_t>& codes)
{
    for (const NamedKind& row : kTraceData) {
        if (PropertyGetBoolean(root, row.name)) {
            codes.push_back(static_cast<std::uint32_t>(row.kind));
        }
    }
}

std::int32_t JobManagerInterface::DoTrace(IProperty* jobProperty, DisabledItem** item, const char** error)
{
    const bool eventTrace = std::string_view(PropertyGetString(jobProperty, "Trace Type")) == "Event";
    if (!eventTrace) {
        if (FindPropertyByKind(jobProperty, QX_KEL::PropertyId::kEventTraceUnit) != nullptr ||
            FindPropertyByKind(jobProperty, QX_KEL::PropertyId::kEventTraceUnitAlternate) != nullptr) {
            return DoEventTraceOn(jobProperty, item, error);
        }
        // The watchpoint is that sub-tree's alone.
        if (IProperty* watched = FindPropertyByKind(jobProperty, QX_KEL::PropertyId::kDataTraceTrigger)) {
            return CreateWatchpointJob(watched, item, error);
        }
    }
    switch (GetTraceAction(PropertyGetString(jobProperty, "Actions"))) {
    case kTraceOn:
        return eventTrace ? DoEventTraceOn(jobProperty, item, error) : DoDataTraceOn(jobProperty, error);
    case kStartTrace:
        return eventTrace ? DoEventTraceByTrigger(jobProperty, kActionStartTrace, item, error)
                          : DoDataTraceByTrigger(jobProperty, kActionStartTrace, item, error);
    case kEndTrace:
        return DoDataTraceByTrigger(jobProperty, kActionEndTrace, item, error);
    case kTraceInRange:
        return eventTrace ? DoEventTraceInRange(jobProperty, item, error) : DoDataTraceInRange(jobProperty, error);
    case kDontTraceInRange:
        return eventTrace ? DoEventNotTraceInRange(jobProperty, item, error)
                          : DoDataNotTraceInRange(jobProperty, error);
    case kTraceVariable:
        return DoTraceVariable(jobProperty, error);
    case kInsertTraceMarker:
        return DoInsertTraceMarker(jobProperty, item, error);
    case kEndAllTrace:
        return DoEndAllTrace(jobProperty, item, error);
    case kStoreSample:
        return eventTrace ? DoEventTraceByTrigger(jobProperty, kActionStoreSample, item, error)
                          : DoDataTraceByTrigger(jobProperty, kActionStoreSample, item, error);
    case kDontStoreSample:
        return DoDataTraceByTrigger(jobProperty, kActionDontStoreSample, item, error);
    case kUserScript:
        return DoUserScript(jobProperty, item, error);
    default:
        // "Import File" and every other text.
        return -1;
    }
}

std::int32_t JobManagerInterface::DoDataTraceOn(IProperty* jobProperty, const char** error)
{
    ClearError(error);
    const JobInfo info = KindJobInfo("Trace On", kTraceJobFiling);
    std::vector<std::uint32_t> codes;
    GetTraceDataTypes(jobProperty, codes);
    if (NoTraceData(codes, error)) {
        return -1;
    }
    return JobManagerCall(kTraceOnOffFailure, lastError_, error)
        .AsJobRequest()
        .Run(-1, [&info, &codes](JobMgrIF& jobManager) { return jobManager.TraceOnOff(info, &codes); });
}

std::int32_t JobManagerInterface::DataTraceRange(IProperty* root, bool inside, const char** error)
{
    ClearError(error);
    const JobInfo info = KindJobInfo(inside ? "Trace In Range" : "Not Trace In Range", kTraceJobFiling);
    std::vector<std::uint32_t> codes;
    GetTraceDataTypes(root, codes);
    if (NoTraceData(codes, error)) {
        return -1;
    }
    const std::uint32_t pcSize = PropertyGetPcSize(root);
    const std::uint64_t start = PropertyGetLocation(root, "Start Location", 0);
    const std::uint64_t end = PropertyGetLocation(root, "End Location", 0);
    return JobManagerCall(inside ? kTraceInRangeFailure : kNotTraceInRangeFailure, lastError_, error)
        .AsJobRequest()
        .Run(-1, [&, inside](JobMgrIF& jobManager) {
            return inside ? jobManager.TraceInRange(info, &codes, start, end, pcSize)
                          : jobManager.NotTraceInRange(info, &codes, start, end, pcSize);
        });
}

std::int32_t JobManagerInterface::DoDataTraceInRange(IProperty* jobProperty, const char** error)
{
    return DataTraceRange(jobProperty, true, error);
}

std::int32_t JobManagerInterface::DoDataNotTraceInRange(IProperty* jobProperty, const char** error)
{
    return DataTraceRange(jobProperty, false, error);
}

std::int32_t JobManagerInterface::TraceOnTrigger(IProperty* root, const JobInfo& info, std::int32_t action,
                                                 const std::vector<std::uint32_t>& codes, const TriggerForm& form,
                                                 DisabledItem** item, const char** error)
{
    const auto actionCode = static_cast<std::uint32_t>(action);
    JobDescriptor descriptor;
    InitJobDescriptor(descriptor);
    SetCountSelection(root, descriptor);
    descriptor.actions.push_back(actionCode);
    const std::string_view triggerType = PropertyGetString(root, "Trigger Type");
    const bool pcTrigger = triggerType == "PC" || (triggerType.empty() && form.noTriggerIsPc);
    const bool eventTrigger = !pcTrigger && triggerType != "Data Memory";

    // The settings are read inside the guard, so that their failures are
    // reported as the submission's.
    bool noEvent = false;
    std::string category;
    const std::int32_t job =
        JobManagerCall(form.format, lastError_, error).AsJobRequest().Run(-1, [&](JobMgrIF& jobManager) -> std::int32_t {
            PropertyGetLocationRange(root, descriptor);
            descriptor.counterWidth = PropertyGetPcSize(root);
            if (pcTrigger) {
                descriptor.actions.push_back(actionCode);
                return jobManager.TraceOnPc(info, &codes, &descriptor);
            }
            if (!eventTrigger) {
                PropertyGetMemoryAccess(root, descriptor);
                return PropertyGetDataQualifier(root, descriptor)
                           ? jobManager.TraceOnDataValue(info, actionCode, &codes, &descriptor)
                           : jobManager.TraceOnDataAccess(info, actionCode, &codes, &descriptor);
            }
            if (PropertyGetEvents(root, form.categoryName, descriptor.events, category) == 0) {
                noEvent = true;
                return -1;
            }
            return jobManager.TraceOnEvent(info, &codes, &descriptor);
        });
    if (noEvent) {
        if (error != nullptr) {
            *error = kNoEventText;
        }
        return -1;
    }
    if (form.globalCategory != nullptr) {
        HandOutCategoryItem(item, form.globalCategory, job);
    } else if (eventTrigger) {
        HandOutCategoryItem(item, category.c_str(), job);
    }
    return job;
}

std::int32_t JobManagerInterface::DoDataTraceByTrigger(IProperty* jobProperty, std::int32_t action,
                                                       DisabledItem** item, const char** error)
{
    ClearError(error);
    const JobInfo info = KindJobInfo(TriggerJobName(action), kTraceJobFiling);
    std::vector<std::uint32_t> codes;
    GetTraceDataTypes(jobProperty, codes);
    if (codes.empty() && !alternateJobType_ && action == kActionEndTrace) {
        // The end of a trace records where and when it ended.
        codes = {kProgramAddressData, kTimeStampData};
    }
    if (NoTraceData(codes, error)) {
        return -1;
    }
    const TriggerForm form{kTraceByTriggerFailure, true, "Event Category", nullptr};
    return TraceOnTrigger(jobProperty, info, action, codes, form, item, error);
}

std::int32_t JobManagerInterface::TraceAction(IProperty* root, const char* jobName, std::uint32_t action,
                                              bool noTriggerIsPc, const char* format, DisabledItem** item,
                                              const char** error)
{
    ClearError(error);
    const JobInfo info = KindJobInfo(jobName, kTraceJobFiling);
    JobDescriptor descriptor;
    InitJobDescriptor(descriptor);
    PropertyGetLocationRange(root, descriptor);
    SetCountSelection(root, descriptor);
    descriptor.counterWidth = PropertyGetPcSize(root);
    const std::string_view triggerType = PropertyGetString(root, "Trigger Type");
    const bool pcTrigger = triggerType == "PC" || (triggerType.empty() && noTriggerIsPc);

    bool noEvent = false;
    std::string category;
    const std::int32_t job =
        JobManagerCall(format, lastError_, error).AsJobRequest().Run(-1, [&](JobMgrIF& jobManager) -> std::int32_t {
            descriptor.actions.push_back(action);
            if (pcTrigger) {
                return jobManager.ActionOnPc(info, &descriptor);
            }
            if (triggerType == "Data Memory") {
                PropertyGetMemoryAccess(root, descriptor);
                return PropertyGetDataQualifier(root, descriptor) ? jobManager.ActionOnDataValue(info, &descriptor)
                                                                  : jobManager.ActionOnDataAccess(info, &descriptor);
            }
            if (PropertyGetEvents(root, "Event Category", descriptor.events, category) == 0) {
                noEvent = true;
                return -1;
            }
            return jobManager.ActionOnEvent(info, &descriptor);
        });
    if (noEvent) {
        if (error != nullptr) {
            *error = kNoEventText;
        }
        return -1;
    }
    if (!pcTrigger && triggerType != "Data Memory") {
        HandOutCategoryItem(item, category.c_str(), job);
    }
    return job;
}

std::int32_t JobManagerInterface::DoInsertTraceMarker(IProperty* jobProperty, DisabledItem** item, const char** error)
{
    return TraceAction(jobProperty, "Insert Trace Marker", kActionInsertTraceMarker, true, kInsertTraceMarkerFailure,
                       item, error);
}

std::int32_t JobManagerInterface::DoEndAllTrace(IProperty* jobProperty, DisabledItem** item, const char** error)
{
    return TraceAction(jobProperty, "End All Trace", kActionEndAllTrace, false, kEndAllTraceFailure, item, error);
}

std::int32_t JobManagerInterface::DoTraceVariable(IProperty* jobProperty, const char** error)
{
    ClearError(error);
    const JobInfo info = KindJobInfo("Trace Variable", kTraceJobFiling);
    const bool reads = PropertyGetBoolean(jobProperty, "Memory Read");
    const bool writes = PropertyGetBoolean(jobProperty, "Memory Write");
    if (!reads && !writes) {
        if (error != nullptr) {
            *error = kNoAccessTypeText;
        }
        return -1;
    }
    std::vector<std::uint32_t> codes;
    if (reads) {
        codes.push_back(kReadAddressData);
    }
    if (writes) {
        codes.push_back(kWriteAddressData);
    }
    if (PropertyGetBoolean(jobProperty, "Data")) {
        codes.push_back(kDataValueData);
    }
    if (PropertyGetBoolean(jobProperty, "Time Stamp")) {
        codes.push_back(kTimeStampData);
    }
    if (PropertyGetBoolean(jobProperty, "PC with Data")) {
        codes.push_back(kPcWithData);
    }
    JobDescriptor descriptor;
    InitJobDescriptor(descriptor);
    PropertyGetLocationRange(jobProperty, descriptor);
    PropertyGetMemoryAccess(jobProperty, descriptor);
    // Reads and writes together take the kind of writes alone: "any" (2) is
    // no kind of a variable trace.
    descriptor.locationKind = reads && !writes ? kReadAccess : kWriteAccess;
    return JobManagerCall(kTraceVariableFailure, lastError_, error)
        .AsJobRequest()
        .Run(-1, [&info, &codes, &descriptor](JobMgrIF& jobManager) {
            return jobManager.TraceVariable(info, &codes, &descriptor);
        });
}

}  // namespace TargetOperations
