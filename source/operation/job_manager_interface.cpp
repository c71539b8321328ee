#include "job_manager_interface.h"

#include <cstring>

#include "EvxPropertyKit.h"
#include "id_layouts.h"
#include "job_manager_internal.h"
#include "job_setting_readers.h"
#include "platform_log.h"
#include "property_tree_helpers.h"
#include "uLogManager.h"

IJobManagerIF::~IJobManagerIF() = default;

void IJobManagerIF::UpdateJobCounter(std::int32_t, TargetOperations::IProperty*, JobErrorCallback*) {}

namespace TargetOperations {

using ReferenceCounting::Held;

namespace {

bool SameText(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

// Compared in order; the first match wins.
const NamedKind kJobKinds[] = {
    {"Breakpoint", kBreakpointJob},
    {"Halt CPU", kBreakpointJob},
    {"Chained Breakpoint", kChainedBreakpointJob},
    {"Watchpoint", kWatchpointJob},
    {"Watch Point", kWatchpointJob},
    {"Trace", kTraceJob},
    {"Count Event", kCountEventJob},
    {"Data Access Count", kDataAccessCountJob},
    {"Combined Actions", kCombinedActionsJob},
    {"Data Action Point", kDataActionPointJob},
    {"Watchdog Timer", kWatchdogTimerJob},
    {"Profile Cycles", kProfileCyclesJob},
    {"Cross Trigger", kCrossTriggerJob},
    {"Cross Trigger(XTRIG)", kCrossTriggerJob},
    {"Set XEGEVT/External(8)", kExternalEventsJob},
    {"Context Breakpoint", kContextBreakpointJob},
    {"Macroblock Breakpoint", kMacroblockBreakpointJob},
    {"DWT Data Variable Trace", kWatchpointJob},
    {"L3 Profile Counters", kProfileCountersJob},
    {"Q8X TALLYSET Counters", kProfileCountersJob},
};

// Searches by id stop at a node that is not a property of the kit.
IProperty* FindById(IProperty* node, std::uint32_t id, const char* name)
{
    std::int32_t nodeId = 0;
    if (!EvxTrace::GetPropertyId(node, nodeId)) {
        return nullptr;
    }
    if (static_cast<std::uint32_t>(nodeId) == id && (name == nullptr || SameText(node->GetName(), name))) {
        return node;
    }
    for (const Held<IProperty>& subProperty : EvxTrace::SubPropertiesOf(*node)) {
        if (IProperty* found = FindById(subProperty.get(), id, name)) {
            return found;
        }
    }
    return nullptr;
}

bool IsOfKind(IProperty& node, int kind)
{
    switch (kind) {
    case JobManagerInterface::kIntegerProperty:
        return Held<IIntegerProperty>(CastIInteger(&node)) != nullptr;
    case JobManagerInterface::kLocationProperty:
        return Held<ILocationProperty2>(CastILocation2(&node)) != nullptr ||
               Held<ILocationProperty>(CastILocation(&node)) != nullptr;
    case JobManagerInterface::kBooleanProperty:
        return Held<IBooleanProperty>(CastIBoolean(&node)) != nullptr;
    case JobManagerInterface::kStringProperty:
        return Held<IStringProperty>(CastIString(&node)) != nullptr;
    default:
        return false;
    }
}

}  // namespace

void ReportJobError(JobErrorCallback* callback, std::int32_t code, const char* message)
{
    if (callback != nullptr && callback->Report != nullptr) {
        callback->Report(callback->Context, code, false, message != nullptr ? message : "");
    }
}

void LogJobException(const char* text)
{
    QX_KEL::uLogManager::Instance().PrintLine(QX_KEL::uLogger::kError, "%s", text);
}

JobManagerInterface::JobManagerInterface(const char* name) : cpuName_(name != nullptr ? name : "") {}

JobManagerInterface::~JobManagerInterface() = default;

unsigned JobManagerInterface::AddRef()
{
    return ++references_;
}

unsigned JobManagerInterface::Release()
{
    if (references_ > 0) {
        --references_;
    }
    return references_;
}

void* JobManagerInterface::QueryInterface(ReferenceCounting::_ClassID id)
{
    static constexpr const char* kFunction = "TargetOperations::JobManagerInterface::QueryInterface";
    PLATFORM_LOG_ENTRY(kFunction);
    PLATFORM_LOG(PLATFORM_LOG_COMMON, kFunction, "Query for interface %d", static_cast<int>(id));
    void* answer = nullptr;
    if (id == ReferenceCounting::ClassID_IJobManagerIF) {
        AddRef();
        answer = static_cast<IJobManagerIF*>(this);
    } else {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "Unknown interface");
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Query for interface %d returns %p", static_cast<int>(id),
                 answer);
    return answer;
}

std::int32_t JobManagerInterface::AddJob(IProperty* root, DisabledItem** disabledItem, bool acceptWithoutActions,
                                         std::int32_t, JobErrorCallback* callback)
{
    const Held<IStringProperty> type = StartAddJob(root, disabledItem, acceptWithoutActions, callback);
    if (!type) {
        return -1;
    }
    switch (GetJobKind(type->GetValue())) {
    case kBreakpointJob:
    case kCombinedActionsJob:
    case kContextBreakpointJob:
    case kMacroblockBreakpointJob:
        return AddBreakpointJob(root, disabledItem, callback);
    case kChainedBreakpointJob:
        return AddChainedBreakpointJob(root, callback);
    case kWatchpointJob:
        return AddWatchpointJob(root, disabledItem, callback);
    case kTraceJob:
        return DoTrace(root, disabledItem, callback);
    case kCountEventJob:
    case kProfileCountersJob:
        return AddCountEventJob(root, disabledItem, callback);
    case kDataAccessCountJob:
        return AddDataAccessCountJob(root, callback);
    case kWatchdogTimerJob:
        return AddWatchdogTimerJob(root, callback);
    case kProfileCyclesJob:
        return AddProfileCyclesJob(root, callback);
    case kCrossTriggerJob:
        return AddCrossTriggerJob(root, callback);
    case kExternalEventsJob:
        return SetExternalEvents(root, callback);
    default:
        // A tree of another kind that carries the event-trace property is a
        // trace job.
        return PropertyFindById(root, QX_KEL::PropertyId::kEventTraceUnit) != nullptr
                   ? DoTrace(root, disabledItem, callback)
                   : -1;
    }
}

void JobManagerInterface::RemoveJob(std::int32_t jobId, bool, JobErrorCallback* callback)
{
    if (HasJobDriver(callback)) {
        jobDriver_->RemoveJob(jobId, callback);
    }
}

void JobManagerInterface::RegisterOperationCallBack(IOperationCallBack*) {}

void JobManagerInterface::UnregisterOperationCallBack(IOperationCallBack*) {}

std::int32_t JobManagerInterface::GetWhatJobCausedHalt(std::int32_t jobId, IProperty* root,
                                                       JobErrorCallback* callback)
{
    if (!HasJobDriver(callback)) {
        return -1;
    }
    if (root == nullptr) {
        ReportError("Internal error: null property pointer", callback);
        return -1;
    }
    if (jobId < 0) {
        return -1;
    }
    const std::int32_t haltingJob = jobDriver_->GetWhatJobCausedHalt(callback);
    UpdateJobCounter(jobId, root, callback);
    return haltingJob;
}

bool JobManagerInterface::IsPreciseBP(std::int32_t jobId, JobErrorCallback* callback)
{
    return HasJobDriver(callback) && jobId >= 0 && jobDriver_->IsPreciseBP(jobId, callback);
}

bool JobManagerInterface::HasPreciseBP(IProperty* root, JobErrorCallback* callback)
{
    return HasJobDriver(callback) && jobDriver_->HasPreciseBP(PropertyGetInteger(root, "Skip Count") != 0, callback);
}

IProperty* JobManagerInterface::PropertyFind(IProperty* node, const char* name)
{
    return EvxTrace::FindProperty(node, name);
}

std::int32_t JobManagerInterface::GetJobKind(const char* actionName)
{
    return JobKindOfAction(actionName);
}

const char* JobManagerInterface::PropertyGetString(IProperty* node, const char* name)
{
    return EvxTrace::GetStringProperty(node, name);
}

bool JobManagerInterface::PropertyGetBoolean(IProperty* node, const char* name)
{
    return EvxTrace::GetBooleanProperty(node, name);
}

std::uint64_t JobManagerInterface::PropertyGetInteger(IProperty* node, const char* name)
{
    return EvxTrace::GetIntegerProperty(node, name);
}

std::int32_t JobManagerInterface::ReservedSlot17(void*, void*, bool)
{
    return 0;
}

void JobManagerInterface::ReservedSlot18() {}

void JobManagerInterface::ReservedSlot19() {}

void JobManagerInterface::PropertySetCurrentCount(IProperty* node, std::uint64_t count)
{
    EvxTrace::SetCurrentCount(node, count);
}

std::int32_t JobManagerInterface::PropertyGetId(IProperty* node, const char* name)
{
    std::int32_t id = -1;
    return EvxTrace::GetPropertyId(PropertyFind(node, name), id) ? id : -1;
}

IProperty* JobManagerInterface::PropertyFindById(IProperty* node, std::uint32_t id)
{
    return FindById(node, id, nullptr);
}

void JobManagerInterface::ReservedSlot23() {}

std::int32_t JobManagerInterface::AddCrossTriggerJob(IProperty* root, JobErrorCallback* callback)
{
    if (PropertyFindById(root, QX_KEL::PropertyId::kCrossTrigger) != nullptr ||
        PropertyFindById(root, QX_KEL::PropertyId::kCrossTriggerAlternate) != nullptr) {
        return AddCrossTriggerDriverJob(callback);
    }
    return -1;
}

IProperty* JobManagerInterface::PropertyFindByNameAndId(IProperty* node, const char* name, std::uint32_t id)
{
    return name != nullptr ? FindById(node, id, name) : nullptr;
}

void JobManagerInterface::UpdateJobCounter(std::int32_t jobId, IProperty* root, JobErrorCallback* callback)
{
    if (!HasJobDriver(callback) || PropertyFind(root, "Current Count") == nullptr) {
        return;
    }
    std::uint64_t count = 0;
    std::uint8_t overflow = kOverflowNotReported;
    jobDriver_->ReadCounter(jobId, &count, &overflow, callback);
    PropertySetCurrentCount(root, count);
    EvxTrace::SetOverflowText(root, overflow);
}

std::int32_t JobManagerInterface::ReservedSlot27()
{
    return 0;
}

void JobManagerInterface::ReportError(const char* text, JobErrorCallback* callback)
{
    ReportJobError(callback, 0, text);
}

std::int32_t JobManagerInterface::AddCrossTriggerDriverJob(JobErrorCallback* callback)
{
    return WithoutDriver(callback);
}

std::int32_t JobManagerInterface::SetExternalEvents(IProperty*, JobErrorCallback* callback)
{
    return WithoutDriver(callback);
}

std::uint64_t JobManagerInterface::PropertyGetLocation(IProperty* root, const char* name, unsigned* page)
{
    return EvxTrace::GetLocationValue(root, name, page);
}

IProperty* JobManagerInterface::FindTypedProperty(IProperty* node, const char* name, int kind)
{
    return EvxTrace::FindFirstProperty(node, [&](IProperty& candidate) {
        return SameText(candidate.GetName(), name) && IsOfKind(candidate, kind);
    });
}

std::int32_t JobManagerInterface::JobKindOfAction(const char* actionName)
{
    return KindOfName(kJobKinds, actionName);
}

Held<IStringProperty> JobManagerInterface::StartAddJob(IProperty* root, DisabledItem** disabledItem,
                                                       bool acceptWithoutActions, JobErrorCallback* callback)
{
    if (disabledItem != nullptr) {
        *disabledItem = nullptr;
    }
    if (root == nullptr) {
        ReportError(kDriverNotInitialized, callback);
        return nullptr;
    }
    acceptWithoutActions_ = acceptWithoutActions;
    Held<IStringProperty> type{CastIString(root)};
    if (!type) {
        ReportError("Internal error: null property after cast", callback);
    }
    return type;
}

std::int32_t JobManagerInterface::WithoutDriver(JobErrorCallback* callback)
{
    HasJobDriver(callback);
    return -1;
}

bool JobManagerInterface::HasJobDriver(JobErrorCallback* callback)
{
    if (jobDriver_ == nullptr) {
        ReportError(kDriverNotInitialized, callback);
        return false;
    }
    return true;
}

bool JobManagerInterface::StartDescriptor(JobDescriptor& descriptor, JobErrorCallback* callback)
{
    if (!HasJobDriver(callback)) {
        return false;
    }
    InitJobDescriptor(descriptor);
    return true;
}

}  // namespace TargetOperations

namespace EvxTrace {

using namespace TargetOperations;

const char* GetPropertyText(IProperty* property)
{
    const Held<IStringProperty> view{CastIString(property)};
    const char* value = view ? view->GetValue() : nullptr;
    return value != nullptr ? value : "";
}

std::int32_t GetTreeJobKind(IProperty* root)
{
    return JobManagerInterface::JobKindOfAction(GetPropertyText(root));
}

std::uint64_t GetCurrentCount(IProperty* root)
{
    const Held<IIntegerProperty> view{CastIInteger(FindProperty(root, "Current Count"))};
    return view ? view->GetValue() : 0;
}

void SetCurrentCount(IProperty* root, std::uint64_t count)
{
    SetIntegerValue(FindProperty(root, "Current Count"), count);
}

void SetOverflowText(IProperty* root, int indicator)
{
    if (indicator != 0 && indicator != 1) {
        return;
    }
    if (const Held<IStringProperty> view{CastIString(FindProperty(root, "Overflow"))}) {
        view->SetValue(indicator == 1 ? "overflowed" : "no overflow");
    }
}

const char* GetTraceType(IProperty* root)
{
    return GetStringProperty(root, "Trace Type");
}

}  // namespace EvxTrace
