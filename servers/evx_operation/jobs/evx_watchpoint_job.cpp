// The watchpoint job: actions when the CPU accesses data memory in a given
// way, optionally only for a given data value, or when selected events
// occur.
#include <string_view>

#include "evx_job_manager_interface.h"
#include "lumen_binding.h"

namespace TargetOperations {

namespace {

constexpr const char* kWatchpointFailure = "EVXOperationServer: Exception in setting watchpoint: %s";
constexpr const char* kEventWatchpointFailure = "EVXOperationServer: Exception in setting event watchpoint: %s";

constexpr int kDataJobType = 0;

}  // namespace

bool JobManagerInterface::StartActionJob(IProperty* root, Qx::Kel::Lumen::JobDescriptor& descriptor,
                                         const char** error)
{
    InitJobDescriptor(descriptor);
    PropertyGetActions(root, descriptor);
    SetCountSelection(root, descriptor);
    if (descriptor.actions.empty() && !alternateJobType_) {
        if (error != nullptr) {
            *error = kNoActionsText;
        }
        return false;
    }
    return true;
}

void JobManagerInterface::ReadArmSettings(IProperty* root, Qx::Kel::Lumen::JobDescriptor& descriptor)
{
    PropertyGetAccessMode(root, descriptor);
    PropertyGetSecurity(root, descriptor);
    PropertyGetContextMatch(root, descriptor);
    PropertyGetContextComparator(root, descriptor);
}

std::int32_t JobManagerInterface::SubmitEventTrigger(IProperty* root, const Qx::Kel::Lumen::JobInfo& info,
                                                     Qx::Kel::Lumen::JobDescriptor& descriptor, const char* format,
                                                     DisabledItem** item, const char** error)
{
    std::string category;
    if (PropertyGetEvents(root, "Event Category", descriptor.events, category) == 0) {
        if (error != nullptr) {
            *error = kNoEventText;
        }
        return -1;
    }
    const std::int32_t job = JobManagerCall(format, lastError_, error)
                                 .AsJobRequest()
                                 .Run(-1, [&info, &descriptor](Qx::Kel::Lumen::JobMgrIF& jobManager) {
                                     return jobManager.SetEventTrigger(info, &descriptor);
                                 });
    HandOutCategoryItem(item, category.c_str(), job);
    return job;
}

std::int32_t JobManagerInterface::CreateWatchpointJob(IProperty* jobProperty, DisabledItem** item, const char** error)
{
    ClearError(error);
    const Qx::Kel::Lumen::JobInfo info = KindJobInfo("Watch Point", kDataJobType);
    const std::string_view triggerType = PropertyGetString(jobProperty, "Trigger Type");
    Qx::Kel::Lumen::JobDescriptor descriptor;
    if (!StartActionJob(jobProperty, descriptor, error)) {
        LogJobManagerError(kWatchpointFailure, kNoActionsText);
        return -1;
    }

    if (triggerType == "Event") {
        // Filed under the breakpoint's name, by which lumen's peers know it.
        return SubmitEventTrigger(jobProperty, KindJobInfo("Breakoint", kDataJobType), descriptor,
                                  kEventWatchpointFailure, item, error);
    }

    PropertyGetLocationRange(jobProperty, descriptor);
    PropertyGetMemoryAccess(jobProperty, descriptor);
    ReadArmSettings(jobProperty, descriptor);
    const bool withData = PropertyGetDataQualifier(jobProperty, descriptor);
    return JobManagerCall(kWatchpointFailure, lastError_, error)
        .AsJobRequest()
        .Run(-1, [&info, &descriptor, withData](Qx::Kel::Lumen::JobMgrIF& jobManager) {
            return withData ? jobManager.SetDataWatchpoint(info, &descriptor)
                            : jobManager.SetWatchpoint(info, &descriptor);
        });
}

}  // namespace TargetOperations
