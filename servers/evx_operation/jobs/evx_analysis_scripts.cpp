// The analysis scripts of a trace job: the ready-made analysis "Script Type"
// names, set up as one job of lumen's from a few settings of the tree.
#include <string>

#include "evx_job_manager_interface.h"
#include "job_codes.h"
#include "job_setting_readers.h"
#include "lumen_binding.h"
#include "property_tree_helpers.h"
#include "trace_job_kinds.h"

namespace TargetOperations {

namespace {

using Qx::Kel::Lumen::JobDescriptor;
using Qx::Kel::Lumen::JobInfo;
using Qx::Kel::Lumen::JobMgrIF;
using ReferenceCounting::Held;

constexpr int kScriptJobType = 5;

constexpr std::uint32_t kTimeStampData = 59;
constexpr std::uint32_t kProgramAddressData = 60;

}  // namespace

void JobManagerInterface::PropertyGetTriggerAddress(IProperty* root, JobDescriptor& descriptor)
{
    descriptor.startAddress = descriptor.endAddress = EvxTrace::ReadTriggerAddress(root);
}

std::int32_t JobManagerInterface::GetScriptType(const char* scriptText)
{
    return EvxTrace::ScriptKindOf(scriptText);
}

std::int32_t JobManagerInterface::DoUserScript(IProperty* root, DisabledItem** item, const char** error)
{
    switch (GetScriptType(PropertyGetString(root, "Script Type"))) {
    case kStatisticalProfile:
        return DoSpecialTraceProfile(root, item, error);
    case kStallAnalysis:
        return DoStallAnalysis(root, item, error);
    case kThreadAwareCallGraph:
        return DoThreadAwareCallGraph(root, item, error);
    case kInterruptAnalysis:
        return DoInterruptAnalysis(root, item, error);
    case kThreadAwareProfile:
        return DoThreadAwareProfile(root, item, error);
    case kInterruptLatency:
        return DoInterruptLatency(root, item, error);
    case kEventAnalysis:
        return DoEventAnalysis(root, item, error);
    default:
        return -1;
    }
}

std::int32_t JobManagerInterface::SubmitScript(
    const char* jobName, bool alternateAllowed, const char* format, const char** error,
    const std::function<void(JobDescriptor& descriptor)>& fill,
    const std::function<std::int32_t(JobMgrIF& jobManager, const JobInfo& info, JobDescriptor& descriptor)>& submit)
{
    ClearError(error);
    const JobInfo info =
        alternateAllowed ? KindJobInfo(jobName, kScriptJobType)
                         : JobInfo(jobName, "EVX", cpuId_,
                                   static_cast<Qx::Kel::Lumen::lumenToolsJobIF::eJobType>(kScriptJobType),
                                   requestedJob_);
    JobDescriptor descriptor;
    InitJobDescriptor(descriptor);
    fill(descriptor);
    return JobManagerCall(format, lastError_, error).AsJobRequest().Run(-1, [&](JobMgrIF& jobManager) {
        return submit(jobManager, info, descriptor);
    });
}

std::int32_t JobManagerInterface::DoSpecialTraceProfile(IProperty* root, DisabledItem**, const char** error)
{
    return SubmitScript(
        "Trace Profile", true, "EVXOperationServer: Exception DoSpecialTraceProfile(): %s", error,
        [&](JobDescriptor& descriptor) { descriptor.countValue = PropertyGetCycleCount(root); },
        [](JobMgrIF& jobManager, const JobInfo& info, JobDescriptor& descriptor) {
            return jobManager.TraceProfile(info, &descriptor);
        });
}

std::int32_t JobManagerInterface::DoStallAnalysis(IProperty* root, DisabledItem**, const char** error)
{
    const std::vector<std::uint32_t> codes = {kProgramAddressData, kTimeStampData};
    return SubmitScript(
        "Pipeline Stall Analysis", false, "EVXOperationServer: Exception in function DoStallAnalysis(): %s", error,
        [&](JobDescriptor& descriptor) {
            PropertyGetTriggerAddress(root, descriptor);
            descriptor.actions.push_back(kActionStartTrace);
        },
        [&codes](JobMgrIF& jobManager, const JobInfo& info, JobDescriptor& descriptor) {
            return jobManager.TraceOnPc(info, &codes, &descriptor);
        });
}

std::int32_t JobManagerInterface::DoThreadAwareCallGraph(IProperty* root, DisabledItem**, const char** error)
{
    // Peers of lumen know the call graph by this name.
    return SubmitScript(
        "Thread Aware Vall Graph", false, "EVXOperationServer: Exception in function DoThreadAwareCallGraph(): %s",
        error,
        [&](JobDescriptor& descriptor) {
            PropertyGetTriggerAddress(root, descriptor);
            PropertyGetMemoryAccess(root, descriptor);
        },
        [](JobMgrIF& jobManager, const JobInfo& info, JobDescriptor& descriptor) {
            return jobManager.ThreadAwareCallGraph(info, &descriptor);
        });
}

std::int32_t JobManagerInterface::DoInterruptAnalysis(IProperty* root, DisabledItem**, const char** error)
{
    return SubmitScript(
        "Interrupt Analysis", false, "EVXOperationServer: Exception in function DoInterruptAnalysis(): %s", error,
        [&](JobDescriptor& descriptor) { PropertyGetTriggerAddress(root, descriptor); },
        [](JobMgrIF& jobManager, const JobInfo& info, JobDescriptor& descriptor) {
            return jobManager.InterruptAnalysis(info, &descriptor);
        });
}

std::int32_t JobManagerInterface::DoThreadAwareProfile(IProperty* root, DisabledItem**, const char** error)
{
    return SubmitScript(
        "Thread Aware Profiling", false, "EVXOperationServer: Exception in function DoThreadAwareProfile(): %s", error,
        [&](JobDescriptor& descriptor) {
            PropertyGetTriggerAddress(root, descriptor);
            PropertyGetMemoryAccess(root, descriptor);
        },
        [](JobMgrIF& jobManager, const JobInfo& info, JobDescriptor& descriptor) {
            return jobManager.ThreadAwareProfile(info, &descriptor);
        });
}

std::int32_t JobManagerInterface::DoInterruptLatency(IProperty* root, DisabledItem**, const char** error)
{
    return SubmitScript(
        "Interrupt Latency", false, "EVXOperationServer: Exception in function DoInterruptLatency(): %s", error,
        [&](JobDescriptor& descriptor) {
            PropertyGetTriggerAddress(root, descriptor);
            IProperty* interruptType = FindProperty(root, "Interrupt Type");
            std::int32_t kind = 0;
            if (Held<IStringProperty>(CastIString(interruptType)) && EvxTrace::GetPropertyId(interruptType, kind)) {
                descriptor.events.push_back(static_cast<std::uint32_t>(kind));
            }
        },
        [](JobMgrIF& jobManager, const JobInfo& info, JobDescriptor& descriptor) {
            return jobManager.InterruptLatency(info, &descriptor);
        });
}

std::int32_t JobManagerInterface::DoEventAnalysis(IProperty* root, DisabledItem** item, const char** error)
{
    ClearError(error);
    JobDescriptor descriptor;
    InitJobDescriptor(descriptor);
    std::string category;
    if (PropertyGetEvents(root, "Event Category", descriptor.events, category) == 0) {
        if (error != nullptr) {
            *error = kNoEventText;
        }
        return -1;
    }
    const std::vector<std::uint32_t> codes = {kProgramAddressData};
    const std::int32_t job = SubmitScript(
        "Event Analysis", false, "EVXOperationServer: Exception in function DoEventAnalysis(): %s", error,
        [&](JobDescriptor& filled) {
            filled.events = descriptor.events;
            filled.actions.push_back(kActionStoreSample);
        },
        [&codes](JobMgrIF& jobManager, const JobInfo& info, JobDescriptor& filled) {
            return jobManager.TraceOnEvent(info, &codes, &filled);
        });
    HandOutCategoryItem(item, category.c_str(), job);
    return job;
}

}  // namespace TargetOperations
