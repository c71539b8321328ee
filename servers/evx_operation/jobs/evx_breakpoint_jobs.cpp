// The breakpoint, chained-breakpoint and global-breakpoint jobs, and the
// cross-trigger job that makes a global breakpoint.
#include <string_view>

#include "evx_job_manager_interface.h"
#include "id_layouts.h"
#include "lumen_binding.h"

namespace TargetOperations {

namespace {

constexpr const char* kEventBreakpointFailure = "EVXOperationServer: Exception in setting event breakpoint: %s";
constexpr const char* kPcBreakpointFailure = "EVXOperationServer: Exception in setting PC breakpoint: %s";
constexpr const char* kChainedBreakpointFailure = "EVXOperationServer: Exception in setting chain breakpoint: %s";
constexpr const char* kGlobalBreakpointFailure = "EVXOperationServer: Exception in setting global breakpoint: %s";

// Job types of lumen's jobs.
constexpr int kEventJobType = 0;
constexpr int kProgramAddressJobType = 1;

// The chained breakpoint's mode.
constexpr int kChainedMode = 1;

}  // namespace

std::int32_t JobManagerInterface::CreateCrossTriggerJob(IProperty* jobProperty, const char** error)
{
    ClearError(error);
    if (FindPropertyByKind(jobProperty, QX_KEL::PropertyId::kCrossTrigger) != nullptr ||
        FindPropertyByKind(jobProperty, QX_KEL::PropertyId::kCrossTriggerAlternate) != nullptr) {
        return CreateGlobalBreakpointJob(error);
    }
    return -1;
}

std::int32_t JobManagerInterface::SpareJobKind()
{
    return 0;
}

std::int32_t JobManagerInterface::CreateBreakpointJob(IProperty* jobProperty, DisabledItem** item, const char** error)
{
    const std::string_view triggerType = PropertyGetString(jobProperty, "Trigger Type");
    if (triggerType == "Data Memory") {
        return CreateWatchpointJob(jobProperty, item, error);
    }
    ClearError(error);
    Qx::Kel::Lumen::JobDescriptor descriptor;
    if (!StartActionJob(jobProperty, descriptor, error)) {
        return -1;
    }

    if (triggerType == "Event") {
        return SubmitEventTrigger(jobProperty, KindJobInfo("Breakpoint", kEventJobType), descriptor,
                                  kEventBreakpointFailure, item, error);
    }

    // Peers of lumen know a program-address breakpoint by this name.
    const Qx::Kel::Lumen::JobInfo info = KindJobInfo("Breakoint", kProgramAddressJobType);
    PropertyGetLocationRange(jobProperty, descriptor);
    ReadArmSettings(jobProperty, descriptor);
    return JobManagerCall(kPcBreakpointFailure, lastError_, error)
        .AsJobRequest()
        .Run(-1, [&info, &descriptor](Qx::Kel::Lumen::JobMgrIF& jobManager) {
            return jobManager.SetActions(info, &descriptor);
        });
}

std::int32_t JobManagerInterface::CreateChainedBreakpointJob(IProperty* jobProperty, const char** error)
{
    ClearError(error);
    const Qx::Kel::Lumen::JobInfo info = KindJobInfo("ChainedBreakpoint", kProgramAddressJobType);
    const std::uint64_t first = PropertyGetLocation(jobProperty, "First Location", 0);
    const std::uint64_t second = PropertyGetLocation(jobProperty, "Second Location", 0);
    const std::uint32_t pcSize = PropertyGetPcSize(jobProperty);
    return JobManagerCall(kChainedBreakpointFailure, lastError_, error)
        .AsJobRequest()
        .Run(-1, [&info, first, second, pcSize](Qx::Kel::Lumen::JobMgrIF& jobManager) {
            return jobManager.SetChainedBreakpoint(info, kChainedMode, first, second, pcSize);
        });
}

std::int32_t JobManagerInterface::CreateGlobalBreakpointJob(const char** error)
{
    ClearError(error);
    // Of job type 0 also under alternateJobType.
    const Qx::Kel::Lumen::JobInfo info("Global Breakpoint", "EVX", cpuId_,
                                       static_cast<Qx::Kel::Lumen::lumenToolsJobIF::eJobType>(kEventJobType),
                                       requestedJob_);
    return JobManagerCall(kGlobalBreakpointFailure, lastError_, error)
        .AsJobRequest()
        .Run(-1, [&info](Qx::Kel::Lumen::JobMgrIF& jobManager) { return jobManager.SetGlobalBreakpoint(info); });
}

}  // namespace TargetOperations
