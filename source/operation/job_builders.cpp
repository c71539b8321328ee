// The builders that describe each kind of job to the job driver.
#include <string>
#include <string_view>

#include "disabled_item.h"
#include "job_manager_interface.h"
#include "job_setting_readers.h"

namespace TargetOperations {

namespace {

constexpr const char* kNoActions = "No Action(s) has been defined";

bool IsTriggeredBy(JobManagerInterface& manager, IProperty* root, const char* triggerType)
{
    return std::string_view(manager.PropertyGetString(root, "Trigger Type")) == triggerType;
}

}  // namespace

std::int32_t JobManagerInterface::AddBreakpointJob(IProperty* root, DisabledItem** disabledItem,
                                                   JobErrorCallback* callback)
{
    if (IsTriggeredBy(*this, root, "Data Memory")) {
        return AddWatchpointJob(root, disabledItem, callback);
    }
    JobDescriptor descriptor;
    if (!StartDescriptor(descriptor, callback) || !ReadActionJob(root, descriptor, callback)) {
        return -1;
    }
    descriptor.size = PropertyGetPcBits(root);
    if (IsTriggeredBy(*this, root, "Event")) {
        return AddByEvents(root, descriptor, &JobDriver::AddEventTriggeredJob, disabledItem, callback);
    }
    PropertyGetTriggerLocation(root, descriptor);
    ReadExtras(root, descriptor, false);
    return jobDriver_->AddBreakpoint(descriptor, callback);
}

std::int32_t JobManagerInterface::AddWatchpointJob(IProperty* root, DisabledItem** disabledItem,
                                                   JobErrorCallback* callback)
{
    JobDescriptor descriptor;
    if (!StartDescriptor(descriptor, callback) || !ReadActionJob(root, descriptor, callback)) {
        return -1;
    }
    if (IsTriggeredBy(*this, root, "Event")) {
        return AddByEvents(root, descriptor, &JobDriver::AddEventTriggeredJob, disabledItem, callback);
    }
    PropertyGetTriggerLocation(root, descriptor);
    ReadMemoryAccess(root, descriptor);
    ReadExtras(root, descriptor, true);
    ReadWithData(root, descriptor);
    return jobDriver_->AddWatchpoint(descriptor, callback);
}

std::int32_t JobManagerInterface::AddChainedBreakpointJob(IProperty* root, JobErrorCallback* callback)
{
    JobDescriptor descriptor;
    if (!StartDescriptor(descriptor, callback)) {
        return -1;
    }
    ReadChainedBreakpoint(root, descriptor);
    return jobDriver_->AddChainedBreakpoint(descriptor, callback);
}

std::int32_t JobManagerInterface::AddCountEventJob(IProperty* root, DisabledItem** disabledItem,
                                                   JobErrorCallback* callback)
{
    JobDescriptor descriptor;
    if (!StartDescriptor(descriptor, callback)) {
        return -1;
    }
    std::vector<std::uint32_t> events;
    std::string category;
    PropertyGetEventCodes(root, "Event Category", events, category);
    const std::uint64_t startAddress = PropertyGetLocation(root, "Start Location", nullptr);
    const std::uint64_t endAddress = PropertyGetLocation(root, "End Location", nullptr);

    // The counter's condition, and those that start and stop a watermark,
    // each set up by the node of its name.
    struct Condition {
        const char* name;
        WatermarkCondition condition;
        std::string category;
    } conditions[] = {{nullptr, {}, {}}, {"Start WM On", {}, {}}, {"Stop WM On", {}, {}}};
    for (Condition& entry : conditions) {
        InitWatermarkCondition(entry.condition);
        entry.condition.startAddress = startAddress;
        entry.condition.endAddress = endAddress;
    }
    Condition& counter = conditions[0];
    Condition& start = conditions[1];
    Condition& stop = conditions[2];

    const std::uint32_t watermarkMode = EvxTrace::ReadWatermarkMode(root);
    if (watermarkMode != 0) {
        for (Condition* entry : {&start, &stop}) {
            ReadWatermarkCondition(root, entry->name, entry->condition, entry->category);
        }
    }

    std::int32_t result = -1;
    if (events.empty()) {
        lastErrorText_ = kNoEventSelected;
        ReportError(kNoEventSelected, callback);
    } else {
        PropertyGetContext(root, descriptor);
        descriptor.events = events;
        descriptor.startAddress = startAddress;
        descriptor.endAddress = endAddress;
        descriptor.counterSize = 32;
        descriptor.countSelection = 0xFFFFFFFF;
        if (watermarkMode == 0) {
            result = jobDriver_->AddCountEvent(descriptor, callback);
        } else {
            descriptor.watermarkMode = watermarkMode;
            descriptor.startWatermarkAddress = start.condition.startAddress;
            descriptor.stopWatermarkAddress = stop.condition.startAddress;
            result = jobDriver_->AddWatermarkCountEvent(descriptor, counter.condition, start.condition,
                                                        stop.condition, callback);
        }
    }

    // A job that was not made hands back no claim: nothing would release it.
    // System events are shared; a watermark event of another category is
    // claimed instead.
    const std::string* claimed = result >= 0 ? &category : nullptr;
    if (claimed != nullptr && category == "System") {
        claimed = nullptr;
        for (const Condition* entry : {&start, &stop}) {
            if (entry->condition.isEvent && entry->category != "System") {
                claimed = &entry->category;
                break;
            }
        }
    }
    if (claimed != nullptr && disabledItem != nullptr) {
        *disabledItem = new DisabledItem("Event Category", claimed->c_str(), result, true);
    }
    return result;
}

std::int32_t JobManagerInterface::AddCombinedActionsJob(IProperty* root, JobErrorCallback* callback)
{
    JobDescriptor descriptor;
    if (!StartDescriptor(descriptor, callback) || !ReadActionJob(root, descriptor, callback)) {
        return -1;
    }
    PropertyGetTriggerLocation(root, descriptor);
    return jobDriver_->AddBreakpoint(descriptor, callback);
}

std::int32_t JobManagerInterface::AddDataAccessCountJob(IProperty* root, JobErrorCallback* callback)
{
    JobDescriptor descriptor;
    if (!StartDescriptor(descriptor, callback)) {
        return -1;
    }
    PropertyGetTriggerLocation(root, descriptor);
    ReadMemoryAccess(root, descriptor);
    PropertyGetContext(root, descriptor);
    descriptor.counterSize = EvxTrace::ReadCounterSize(root, true);
    return jobDriver_->AddDataAccessCount(descriptor, callback);
}

std::int32_t JobManagerInterface::AddWatchdogTimerJob(IProperty* root, JobErrorCallback* callback)
{
    JobDescriptor descriptor;
    if (!StartDescriptor(descriptor, callback)) {
        return -1;
    }
    ReadChainedBreakpoint(root, descriptor);
    // The timer runs over its own range.
    descriptor.startAddress = PropertyGetLocation(root, "Start Location", nullptr);
    descriptor.endAddress = PropertyGetLocation(root, "End Location", nullptr);
    descriptor.countSelection = static_cast<std::uint32_t>(PropertyGetInteger(root, "Expiration Time"));
    return jobDriver_->AddWatchdogTimer(descriptor, callback);
}

std::int32_t JobManagerInterface::AddProfileCyclesJob(IProperty*, JobErrorCallback* callback)
{
    return WithoutDriver(callback);
}

std::int32_t JobManagerInterface::AddByEvents(IProperty* root, JobDescriptor& descriptor, AddOperation add,
                                              DisabledItem** disabledItem, JobErrorCallback* callback)
{
    std::string category;
    if (PropertyGetEventCodes(root, "Event Category", descriptor.events, category) == 0) {
        ReportError(kNoEventSelected, callback);
        return -1;
    }
    const std::int32_t jobId = (jobDriver_->*add)(descriptor, callback);
    if (jobId >= 0 && disabledItem != nullptr) {
        *disabledItem = new DisabledItem("Global Category", category.c_str(), jobId, false);
    }
    return jobId;
}

bool JobManagerInterface::ReadActionJob(IProperty* root, JobDescriptor& descriptor, JobErrorCallback* callback)
{
    ReadActions(root, descriptor);
    SetCountSelection(root, descriptor);
    if (descriptor.actions.empty() && !acceptWithoutActions_) {
        ReportError(kNoActions, callback);
        return false;
    }
    return true;
}

void JobManagerInterface::ReadChainedBreakpoint(IProperty* root, JobDescriptor& descriptor)
{
    ReadActions(root, descriptor);
    SetCountSelection(root, descriptor);
    descriptor.size = PropertyGetPcBits(root);
    PropertyGetTriggerLocation(root, descriptor);
    PropertyGetContext(root, descriptor);
    PropertyGetLocationPair(root, descriptor);
    ReadExtras(root, descriptor, true);
}

void JobManagerInterface::ReadExtras(IProperty* root, JobDescriptor& descriptor, bool withExtra4)
{
    PropertyGetExtra1(root, descriptor);
    PropertyGetExtra2(root, descriptor);
    PropertyGetExtra3(root, descriptor);
    if (withExtra4) {
        PropertyGetExtra4(root, descriptor);
    }
}

}  // namespace TargetOperations
