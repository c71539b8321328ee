// The event traces: the system events ConfigureSystemEvents chose, traced all
// the time, within or outside an address range, or started or sampled on a
// trigger.
#include <string>

#include "evx_job_manager_interface.h"
#include "lumen_binding.h"

namespace TargetOperations {

namespace {

using Qx::Kel::Lumen::JobInfo;
using Qx::Kel::Lumen::JobMgrIF;
using ReferenceCounting::Held;
using Codes = std::vector<std::uint32_t>;

constexpr const char* kEventTraceOnFailure = "EVXOperationServer: Exception in function DoEventTraceOn(): %s";
constexpr const char* kEventTraceByTriggerFailure =
    "EVXOperationServer: Exception in function DoEventTraceByTrigger(): %s";
constexpr const char* kEventTraceInRangeFailure = "EVXOperationServer: Exception in function DoEventTraceInRange(): %s";
constexpr const char* kEventNotTraceInRangeFailure =
    "EVXOperationServer: Exception in function DoEventNotTraceInRange(): %s";

// The type number KindJobInfo gets for each event trace here; the counting jobs pass 0.
constexpr int kTraceJobFiling = 5;
// A range of an event trace takes no PC size.
constexpr std::uint32_t kNoPcSize = 0;
// The store-sample action, the one whose events are those of "Event
// Category".
constexpr std::int32_t kStoreSampleAction = 5;

}  // namespace

// The frame shared by the event traces: it clears the error, builds the job info, lets
// ConfigureSystemEvents fill the codes, and runs submit only if that reported no error. What
// submit returns is the job number the caller gets. The info, the codes and the category text are
// locals or borrowed from them, so submit must not keep them after it returns.
std::int32_t JobManagerInterface::SubmitEventTrace(
    IProperty* root, const char* jobName, const char** error,
    const std::function<std::int32_t(const JobInfo& info, const Codes& codes, const char* globalCategory)>& submit)
{
    ClearError(error);
    const JobInfo info = KindJobInfo(jobName, kTraceJobFiling);
    Codes codes;
    const char* configureError = nullptr;
    // Held until the function returns, because the text passed to submit is read from this
    // property.
    const Held<IStringProperty> category{ConfigureSystemEvents(root, codes, &configureError)};
    // A job of no known category would not be one the operation owns.
    if (configureError != nullptr) {
        // The text is passed on as it came. This branch writes the caller's pointer only and does
        // not copy the text into lastError_.
        if (error != nullptr) {
            *error = configureError;
        }
        return -1;
    }
    // A null category tells submit that there is no category to hand out.
    return submit(info, codes, category ? category->GetValue() : nullptr);
}

// Traces the chosen events all the time; beyond the events and their category it reads no further
// setting.
std::int32_t JobManagerInterface::DoEventTraceOn(IProperty* jobProperty, DisabledItem** item, const char** error)
{
    return SubmitEventTrace(jobProperty, "Event Trace On", error,
                            [&](const JobInfo& info, const Codes& codes, const char* globalCategory) {
                                // The job comes before the item, since the item is made with the
                                // job's number.
                                const std::int32_t job =
                                    JobManagerCall(kEventTraceOnFailure, lastError_, error)
                                        .AsJobRequest()
                                        .Run(-1, [&](JobMgrIF& jobManager) { return jobManager.TraceOnOff(info, &codes); });
                                if (globalCategory != nullptr) {
                                    HandOutCategoryItem(item, globalCategory, job);
                                }
                                return job;
                            });
}

// Describes the trigger in a TriggerForm and leaves the rest to TraceOnTrigger. With action 5 the
// form names "Event Category"; with another action, say 4, that field is null.
std::int32_t JobManagerInterface::DoEventTraceByTrigger(IProperty* jobProperty, std::int32_t action,
                                                        DisabledItem** item, const char** error)
{
    return SubmitEventTrace(jobProperty, "Event Start Trace", error,
                            [&](const JobInfo& info, const Codes& codes, const char* globalCategory) {
                                // Only a sample reads the events of a category; the start of a trace
                                // is triggered by the job's system event.
                                const TriggerForm form{kEventTraceByTriggerFailure, false,
                                                       action == kStoreSampleAction ? "Event Category" : nullptr,
                                                       globalCategory};
                                // The item pointer goes along here, and the global category inside
                                // the form, so this function does not call HandOutCategoryItem
                                // itself as the other event traces do.
                                return TraceOnTrigger(jobProperty, info, action, codes, form, item, error);
                            });
}

// One body for both range traces. The flag inside picks the job name, the failure text and the
// lumen call, and these three choices have to agree, or a failure would be logged under the other
// trace's name.
std::int32_t JobManagerInterface::EventTraceRange(IProperty* root, bool inside, DisabledItem** item,
                                                  const char** error)
{
    return SubmitEventTrace(
        root, inside ? "Event Trace In Range" : "Event Not Trace In Range", error,
        [&](const JobInfo& info, const Codes& codes, const char* globalCategory) {
            // Read inside the callback, so the locations are not looked up when the choice of
            // events has already failed.
            const std::uint64_t start = PropertyGetLocation(root, "Start Location", 0);
            const std::uint64_t end = PropertyGetLocation(root, "End Location", 0);
            const std::int32_t job =
                JobManagerCall(inside ? kEventTraceInRangeFailure : kEventNotTraceInRangeFailure, lastError_, error)
                    .AsJobRequest()
                    .Run(-1, [&](JobMgrIF& jobManager) {
                        // Both calls take the same arguments in the same order; which side of the
                        // range is traced depends on the method alone.
                        return inside ? jobManager.TraceInRange(info, &codes, start, end, kNoPcSize)
                                      : jobManager.NotTraceInRange(info, &codes, start, end, kNoPcSize);
                    });
            if (globalCategory != nullptr) {
                HandOutCategoryItem(item, globalCategory, job);
            }
            return job;
        });
}

std::int32_t JobManagerInterface::DoEventTraceInRange(IProperty* jobProperty, DisabledItem** item, const char** error)
{
    return EventTraceRange(jobProperty, true, item, error);
}

std::int32_t JobManagerInterface::DoEventNotTraceInRange(IProperty* jobProperty, DisabledItem** item,
                                                         const char** error)
{
    return EventTraceRange(jobProperty, false, item, error);
}

}  // namespace TargetOperations
