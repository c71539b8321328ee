// The counting jobs: accesses to a location or range (data count), cycles
// between a start and an end location (profile cycles), and a timer that
// expires between them (watchdog). None reads actions or hands out an item;
// a missing setting takes its default.
#include <string_view>

#include "evx_job_manager_interface.h"
#include "job_setting_readers.h"
#include "lumen_binding.h"
#include "property_tree_helpers.h"

namespace TargetOperations {

namespace {

constexpr const char* kDataCountFailure = "EVXOperationServer: Exception in counting data: %s";
constexpr const char* kProfileCyclesFailure = "EVXOperationServer: Exception in profiling cycles: %s";
constexpr const char* kWatchdogFailure = "EVXOperationServer: Exception in setting watchdog timer: %s";

constexpr int kCountingJobType = 0;

}  // namespace

// Gathers the job's settings into one JobDescriptor and hands it to lumen's CountData. The lambda
// takes info and descriptor by reference, which holds because Run returns CountData's own result
// within this statement. CreateJob gets here only after refusing a null tree and an unbound job
// manager.
std::int32_t JobManagerInterface::CreateDataCountJob(IProperty* jobProperty, const char** error)
{
    ClearError(error);
    const Qx::Kel::Lumen::JobInfo info = KindJobInfo("Data Count", kCountingJobType);
    Qx::Kel::Lumen::JobDescriptor descriptor;
    InitJobDescriptor(descriptor);
    // The location is read before the access. A macroblock location sets locationKind here, and
    // PropertyGetMemoryAccess replaces it only when the tree gives an access kind of its own.
    PropertyGetLocationRange(jobProperty, descriptor);
    PropertyGetMemoryAccess(jobProperty, descriptor);
    const std::uint32_t counterSize = EvxTrace::ReadCounterSize(jobProperty, true);
    return JobManagerCall(kDataCountFailure, lastError_, error)
        .AsJobRequest()
        .Run(-1, [&info, &descriptor, counterSize](Qx::Kel::Lumen::JobMgrIF& jobManager) {
            return jobManager.CountData(info, counterSize, &descriptor);
        });
}

std::int32_t JobManagerInterface::CreateWatchdogJob(IProperty* jobProperty, const char** error)
{
    ClearError(error);
    const Qx::Kel::Lumen::JobInfo info = KindJobInfo("Watchdog Timer", kCountingJobType);
    // The trailing 0 has no effect: PropertyGetLocation leaves that parameter unnamed and reads by
    // name alone.
    const std::uint64_t start = PropertyGetLocation(jobProperty, "Start Location", 0);
    const std::uint64_t end = PropertyGetLocation(jobProperty, "End Location", 0);
    const std::uint32_t counterSize = EvxTrace::ReadCounterSize(jobProperty, false);
    // The timer takes 32 bits, so a setting of 0x100000005 would arrive as 5.
    const auto expirationTime =
        static_cast<std::uint32_t>(EvxTrace::GetIntegerProperty(jobProperty, "Expiration Time"));
    const std::uint32_t pcSize = PropertyGetPcSize(jobProperty);
    return JobManagerCall(kWatchdogFailure, lastError_, error)
        .AsJobRequest()
        .Run(-1, [&](Qx::Kel::Lumen::JobMgrIF& jobManager) {
            // The locations are 64-bit and the last three arguments are all 32-bit unsigned
            // numbers, so two swapped ones would still compile. ProfileCycles orders its tail
            // differently, with the counter size straight after the PC size.
            return jobManager.SetWatchdogTimer(info, start, end, pcSize, expirationTime, counterSize);
        });
}

// Reads the same pair of locations as the watchdog but no expiration time. The subroutine flag is
// 1 for the exact text "Exclude Subroutine" and 0 for any other, a different letter case included.
std::int32_t JobManagerInterface::CreateProfileCyclesJob(IProperty* jobProperty, const char** error)
{
    ClearError(error);
    const Qx::Kel::Lumen::JobInfo info = KindJobInfo("Profile Cycles", kCountingJobType);
    const std::uint64_t start = PropertyGetLocation(jobProperty, "Start Location", 0);
    const std::uint64_t end = PropertyGetLocation(jobProperty, "End Location", 0);
    const std::uint32_t counterSize = EvxTrace::ReadCounterSize(jobProperty, false);
    // Unlike the event profile job, a missing range type includes them.
    const std::uint8_t excludeSubroutine =
        std::string_view(PropertyGetString(jobProperty, "Range Type")) == "Exclude Subroutine" ? 1 : 0;
    const std::uint32_t pcSize = PropertyGetPcSize(jobProperty);
    return JobManagerCall(kProfileCyclesFailure, lastError_, error)
        .AsJobRequest()
        .Run(-1, [&](Qx::Kel::Lumen::JobMgrIF& jobManager) {
            return jobManager.ProfileCycles(info, start, end, pcSize, counterSize, excludeSubroutine);
        });
}

}  // namespace TargetOperations
