// The event profile job: counts the selected events while the program runs
// in a range, optionally excluding subroutines, and optionally measures a
// maximum or minimum watermark started and stopped by a location, a
// data-memory access or events.
#include <string>
#include <string_view>
#include <vector>

#include "disabled_item.h"
#include "evx_job_manager_interface.h"
#include "job_setting_readers.h"
#include "lumen_binding.h"

namespace TargetOperations {

namespace {

constexpr const char* kEventProfileFailure = "EVXOperationServer: Exception in event profiling: %s";

constexpr int kEventJobType = 0;

// The system event lumen counts on its own, in the low 28 bits of a code.
constexpr std::uint32_t kSingleCountedEvent = 0x2774;
constexpr std::uint32_t kEventNumberBits = 0x0FFFFFFF;

}  // namespace

std::int32_t JobManagerInterface::CreateEventProfileJob(IProperty* jobProperty, DisabledItem** item,
                                                        const char** error)
{
    ClearError(error);
    const Qx::Kel::Lumen::JobInfo info = KindJobInfo("Event Profile", kEventJobType);
    std::vector<std::uint32_t> events;
    std::string category;
    PropertyGetEvents(jobProperty, "Event Category", events, category);
    const std::uint64_t start = PropertyGetLocation(jobProperty, "Start Location", 0);
    const std::uint64_t end = PropertyGetLocation(jobProperty, "End Location", 0);
    // Unlike the profile-cycles job, a missing range type excludes them.
    const std::string_view rangeType = PropertyGetString(jobProperty, "Range Type");
    const bool excludeSubroutine = rangeType.empty() || rangeType == "Exclude Subroutine";
    const std::uint32_t counterSize = EvxTrace::ReadCounterSize(jobProperty, true);
    const bool autoReset = std::string_view(PropertyGetString(jobProperty, "Reset Option")) == "Auto";

    Qx::Kel::Lumen::RangePoint range;
    Qx::Kel::Lumen::RangePoint startPoint;
    Qx::Kel::Lumen::RangePoint stopPoint;
    for (Qx::Kel::Lumen::RangePoint* point : {&range, &startPoint, &stopPoint}) {
        InitRangePoint(*point);
    }
    range.startAddress = start;
    range.endAddress = end;
    const std::uint32_t watermarkMode = EvxTrace::ReadWatermarkMode(jobProperty);
    if (watermarkMode != 0) {
        ReadWatermarkPoint(jobProperty, "Start WM On", startPoint);
        ReadWatermarkPoint(jobProperty, "Stop WM On", stopPoint);
    }

    if (events.empty()) {
        lastError_ = kNoEventText;
        if (error != nullptr) {
            *error = lastError_.c_str();
        }
        LogJobManagerError(kEventProfileFailure, kNoEventText);
        return -1;
    }
    const bool singleCount = watermarkMode == 0 && category.empty() && events.size() == 1 &&
                             (events.front() & kEventNumberBits) == kSingleCountedEvent && start == end;
    const std::int32_t job =
        JobManagerCall(kEventProfileFailure, lastError_, error)
            .AsJobRequest()
            .Run(-1, [&](Qx::Kel::Lumen::JobMgrIF& jobManager) {
                if (singleCount) {
                    return jobManager.CountSingleEvent(info, counterSize, autoReset);
                }
                if (watermarkMode == 0 && category.empty()) {
                    return jobManager.ProfileEventInRange(info, start, end, events.front(), counterSize, 0,
                                                          excludeSubroutine, autoReset, 0);
                }
                return jobManager.ProfileEvents(info, &events, &range, &startPoint, &stopPoint, counterSize, 0,
                                                excludeSubroutine, autoReset, watermarkMode);
            });
    if (job >= 0 && item != nullptr) {
        *item = EventCategoryItem(jobProperty, category, job);
    }
    return job;
}

DisabledItem* JobManagerInterface::EventCategoryItem(IProperty* root, const std::string& category, std::int32_t job)
{
    if (category != "System") {
        return new DisabledItem("Event Category", category.c_str(), job, true);
    }
    // System events are shared: a watermark's events of another category are
    // claimed instead, the start's before the stop's, and only when the job
    // has a start.
    if (FindProperty(root, "Start WM On") == nullptr) {
        return nullptr;
    }
    for (const char* name : {"Start WM On", "Stop WM On"}) {
        if (std::string_view(PropertyGetString(root, name)) != "Event") {
            continue;
        }
        const char* subCategory = PropertyGetString(FindProperty(root, name), "Event Category");
        if (std::string_view(subCategory) != "System") {
            return new DisabledItem("Event Category", subCategory, job, true);
        }
    }
    return nullptr;
}

}  // namespace TargetOperations
