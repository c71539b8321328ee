// The trace use cases of a "Trace" job, and the script use cases.
#include <string>
#include <string_view>

#include "disabled_item.h"
#include "id_layouts.h"
#include "job_manager_internal.h"
#include "lumenToolsError.h"

namespace TargetOperations {

using ReferenceCounting::Held;

namespace {

// The trace item each ticked boolean records, in the order they are appended.
const NamedKind kTraceData[] = {
    {"Program Address", 60}, {"Time Stamp", 59}, {"Write Address", 64}, {"Write Data", 65},
    {"Read Address", 66},    {"Read Data", 67},  {"PC with Data", 74},  {"Data", 69},
    {"All Data", 11},        {"Memory Read", 66}, {"Memory Write", 64},
};

// What an end-trace trigger records when the job selects nothing.
constexpr std::uint32_t kProgramAddressItem = 60;
// Repeats a code from kTraceData, as the constant above does: 60 stands in the "Program Address"
// row and 59 in the "Time Stamp" row. A change to either row has to be made here too, or a
// defaulted end trace would record other items than the ticked booleans do.
constexpr std::uint32_t kTimeStampItem = 59;

// Properties whose presence makes a trace job an event trace, or a data trace
// trigger.
constexpr std::uint32_t kEventTraceUnitId = QX_KEL::PropertyId::kEventTraceUnit;
constexpr std::uint32_t kDataTraceTriggerId = QX_KEL::PropertyId::kDataTraceTrigger;

constexpr const char* kNoTraceDataSelected = "No trace data has been selected";
// Used for a thrown object that is not a lumenToolsError and so offers no text of its own.
constexpr const char* kUnknownException = "Exception error from JobMgr member function call";

}  // namespace

// Chooses the use case in two stages. A job whose "Trace Type" is not "Event" is first tested for
// two marker properties, and either one settles the route before "Actions" is read. Otherwise the
// action decides, with the trace type picking between the plain and the event variant where both
// exist.
std::int32_t JobManagerInterface::DoTrace(IProperty* root, DisabledItem** disabledItem, JobErrorCallback* callback)
{
    // The string_view makes this a comparison of the characters, exact and case-sensitive; == on
    // the bare pointer would compare addresses. PropertyGetString must not return null here, since
    // a string_view cannot be built from a null pointer.
    const bool eventTrace = std::string_view(PropertyGetString(root, "Trace Type")) == "Event";
    if (!eventTrace) {
        // Presence alone counts, the property's value is not looked at. This test comes first, so
        // a job with both marker properties becomes an event trace and not a watchpoint job.
        if (PropertyFindById(root, kEventTraceUnitId) != nullptr) {
            return DoEventTraceOn(root, disabledItem, callback);
        }
        if (PropertyFindById(root, kDataTraceTriggerId) != nullptr) {
            return AddWatchpointJob(root, disabledItem, callback);
        }
    }
    switch (GetTraceActionKind(PropertyGetString(root, "Actions"))) {
    case kTraceOn:
        return eventTrace ? DoEventTraceOn(root, disabledItem, callback) : DoTraceOn(root, callback);
    case kStartTrace:
        return eventTrace ? DoEventTraceByTrigger(root, kActionStartTrace, disabledItem, callback)
                          : DoTraceByTrigger(root, kActionStartTrace, disabledItem, callback);
    // Ending a trace has no event variant: an "Event" job takes the same path as a plain one. The
    // same holds for kDontStoreSample below.
    case kEndTrace:
        return DoTraceByTrigger(root, kActionEndTrace, disabledItem, callback);
    case kTraceInRange:
        return eventTrace ? DoEventTraceInRange(root, disabledItem, callback) : DoTraceInRange(root, callback);
    case kDontTraceInRange:
        return eventTrace ? DoEventNotTraceInRange(root, disabledItem, callback) : DoNotTraceInRange(root, callback);
    case kTraceVariable:
        return DoTraceVariable(root, callback);
    case kInsertTraceMarker:
        return DoInsertTraceMarker(root, disabledItem, callback);
    case kEndAllTrace:
        return DoEndAllTrace(root, disabledItem, callback);
    case kStoreSample:
        return eventTrace ? DoEventTraceByTrigger(root, kActionStoreSample, disabledItem, callback)
                          : DoTraceByTrigger(root, kActionStoreSample, disabledItem, callback);
    case kDontStoreSample:
        return DoTraceByTrigger(root, kActionDontStoreSample, disabledItem, callback);
    case kUserScript:
        return DoUserScript(root, disabledItem, callback);
    // An action without a case gives -1, with no error text set or reported here.
    default:
        return -1;
    }
}

// Unlike the other plain trace jobs, this one refuses an empty item list even when
// acceptWithoutActions_ is set.
std::int32_t JobManagerInterface::DoTraceOn(IProperty* root, JobErrorCallback* callback)
{
    JobDescriptor descriptor;
    if (!StartDescriptor(descriptor, callback)) {
        return -1;
    }
    PropertyGetTraceData(root, descriptor);
    // Tracing everything needs something to trace, whatever AddJob accepted.
    if (descriptor.traceItems.empty()) {
        return NoTraceData(callback);
    }
    return jobDriver_->AddTraceOn(descriptor, callback);
}

// Fills one descriptor from the job and hands it to one of three driver calls, picked by "Trigger
// Type". The checks on the trace items come first, so a job refused for lack of data never has its
// trigger location read.
std::int32_t JobManagerInterface::DoTraceByTrigger(IProperty* root, std::int32_t traceAction,
                                                   DisabledItem** disabledItem, JobErrorCallback* callback)
{
    JobDescriptor descriptor;
    if (!StartDescriptor(descriptor, callback)) {
        return -1;
    }
    SetCountSelection(root, descriptor);
    PropertyGetTraceData(root, descriptor);
    // With acceptWithoutActions_ set, an empty list goes on to the driver as it is, and an end
    // trace gets no default items either.
    if (descriptor.traceItems.empty() && !acceptWithoutActions_) {
        // Only an end trace may go without a selection. With no boolean ticked, kActionEndTrace
        // continues with the items 60 and 59, while kActionStartTrace stops here with -1.
        if (traceAction != kActionEndTrace) {
            return NoTraceData(callback);
        }
        descriptor.traceItems.push_back(kProgramAddressItem);
        descriptor.traceItems.push_back(kTimeStampItem);
    }
    descriptor.actions.push_back(static_cast<std::uint32_t>(traceAction));
    // The view copies nothing, so the text returned by PropertyGetString has to stay valid past
    // the three reads below, until the last comparison.
    const std::string_view trigger = PropertyGetString(root, "Trigger Type");
    PropertyGetTriggerLocation(root, descriptor);
    descriptor.size = PropertyGetPcBits(root);
    PropertyGetExtra3(root, descriptor);

    // An empty trigger type is treated as "PC".
    if (trigger == "PC" || trigger.empty()) {
        descriptor.qualifier = 1;
        return jobDriver_->AddTraceByProgramAddress(descriptor, callback);
    }
    if (trigger == "Data Memory") {
        ReadMemoryAccess(root, descriptor);
        return jobDriver_->AddTraceByDataAccess(descriptor, callback);
    }
    // Any other trigger type is taken as an event trigger. The member pointer tells AddByEvents
    // which driver call gets the descriptor; of the three branches this alone passes disabledItem
    // on.
    return AddByEvents(root, descriptor, &JobDriver::AddTraceByEvents, disabledItem, callback);
}

std::int32_t JobManagerInterface::DoTraceInRange(IProperty* root, JobErrorCallback* callback)
{
    return TraceByRange(root, true, callback);
}

std::int32_t JobManagerInterface::DoNotTraceInRange(IProperty* root, JobErrorCallback* callback)
{
    return TraceByRange(root, false, callback);
}

// Also reached by a job whose trace type is not "Event" but which carries the kEventTraceUnitId
// property.
std::int32_t JobManagerInterface::DoEventTraceOn(IProperty* root, DisabledItem** disabledItem,
                                                 JobErrorCallback* callback)
{
    return ClaimEventCategory(root, disabledItem, callback);
}

std::int32_t JobManagerInterface::DoEventTraceByTrigger(IProperty* root, std::int32_t traceAction,
                                                        DisabledItem** disabledItem, JobErrorCallback* callback)
{
    std::vector<std::uint32_t> codes;
    // Stands outside the try block, so an exception from ConfigureSystemEvents leaves this
    // function and is not turned into error text. Held keeps the category for the rest of the
    // call, including the early return below.
    const Held<IStringProperty> category{ConfigureSystemEvents(root, codes, callback)};

    JobDescriptor descriptor;
    SetCountSelection(root, descriptor);
    descriptor.actions.push_back(static_cast<std::uint32_t>(traceAction));
    const std::string_view trigger = PropertyGetString(root, "Trigger Type");
    std::string failure;
    try {
        PropertyGetTriggerLocation(root, descriptor);
        descriptor.size = PropertyGetPcBits(root);
        if (trigger == "PC") {
            descriptor.actions.push_back(static_cast<std::uint32_t>(traceAction));
        } else if (trigger == "Data Memory") {
            ReadMemoryAccess(root, descriptor);
            ReadWithData(root, descriptor);
        } else {
            // A store-sample trigger takes the job's event category; others
            // the single system event.
            std::string eventCategory;
            const char* categoryName = traceAction == kActionStoreSample ? "Event Category" : nullptr;
            // Without any event code the call ends here, before disabledItem is written.
            if (PropertyGetEventCodes(root, categoryName, descriptor.events, eventCategory) == 0) {
                ReportError(kNoEventSelected, callback);
                return -1;
            }
        }
    } catch (const Qx::Kel::Lumen::lumenToolsError& error) {
        // Copied into a string because the error object does not outlive its handler, while the
        // text is needed after it.
        failure = error.GetErrorText();
    } catch (...) {
        failure = kUnknownException;
    }
    // A caught failure is stored, reported and logged, but does not end the call: a category
    // obtained above is still handed out below.
    if (!failure.empty()) {
        lastErrorText_ = failure;
        ReportError(failure.c_str(), callback);
        // The joined text is a temporary that ends with this statement, so its pointer is good
        // only during the call.
        LogJobException(("EVXOperationServer: Exception in function DoEventTraceByTrigger(): " + failure).c_str());
    }
    // The output is written only when there is a category and the caller passed a place for it.
    // The new item is then the caller's; no pointer to it is kept here.
    if (category && disabledItem != nullptr) {
        *disabledItem = new DisabledItem("Global Category", category->GetValue(), -1, false);
    }
    return -1;
}

std::int32_t JobManagerInterface::DoEventTraceInRange(IProperty* root, DisabledItem** disabledItem,
                                                      JobErrorCallback* callback)
{
    return ClaimEventCategory(root, disabledItem, callback);
}

std::int32_t JobManagerInterface::DoEventNotTraceInRange(IProperty* root, DisabledItem** disabledItem,
                                                         JobErrorCallback* callback)
{
    return ClaimEventCategory(root, disabledItem, callback);
}

// Reads the location and memory access before the trace items, and has no default items to fall
// back on.
std::int32_t JobManagerInterface::DoTraceVariable(IProperty* root, JobErrorCallback* callback)
{
    JobDescriptor descriptor;
    if (!StartDescriptor(descriptor, callback)) {
        return -1;
    }
    PropertyGetTriggerLocation(root, descriptor);
    ReadMemoryAccess(root, descriptor);
    PropertyGetTraceData(root, descriptor);
    if (descriptor.traceItems.empty() && !acceptWithoutActions_) {
        return NoTraceData(callback);
    }
    return jobDriver_->AddTraceVariable(descriptor, callback);
}

std::int32_t JobManagerInterface::DoInsertTraceMarker(IProperty*, DisabledItem**, JobErrorCallback*)
{
    return -1;
}

std::int32_t JobManagerInterface::DoEndAllTrace(IProperty*, DisabledItem**, JobErrorCallback*)
{
    return -1;
}

// Appends in table order, not in the order of the job's properties: "Time Stamp" and "Program
// Address" both ticked give 60, 59. Rows may share a code, so "Write Address" together with
// "Memory Write" puts 64 in the list twice.
void JobManagerInterface::PropertyGetTraceData(IProperty* root, JobDescriptor& descriptor)
{
    for (const NamedKind& row : kTraceData) {
        if (PropertyGetBoolean(root, row.name)) {
            descriptor.traceItems.push_back(static_cast<std::uint32_t>(row.kind));
        }
    }
}

// A trigger is a single address, stored as a range whose two ends are equal: 0x1000 gives start
// 0x1000 and end 0x1000.
void JobManagerInterface::PropertyGetTriggerAddress(IProperty* root, JobDescriptor& descriptor)
{
    descriptor.startAddress = descriptor.endAddress = EvxTrace::ReadTriggerAddress(root);
}

std::int32_t JobManagerInterface::DoUserScript(IProperty* root, DisabledItem** disabledItem,
                                               JobErrorCallback* callback)
{
    switch (GetScriptKind(PropertyGetString(root, "Script Type"))) {
    case kStallAnalysis:
        return DoStallAnalysis(root, disabledItem, callback);
    case kThreadAwareCallGraph:
        return DoThreadAwareCallGraph(root, disabledItem, callback);
    case kInterruptAnalysis:
        return DoInterruptAnalysis(root, disabledItem, callback);
    case kThreadAwareProfile:
        return DoThreadAwareProfile(root, disabledItem, callback);
    case kInterruptLatency:
        return DoInterruptLatency(root, disabledItem, callback);
    case kEventAnalysis:
        return DoEventAnalysis(root, disabledItem, callback);
    default:
        return -1;
    }
}

// The script use cases read the job as a script runner would be given it;
// none makes a job.
std::int32_t JobManagerInterface::DoStallAnalysis(IProperty* root, DisabledItem**, JobErrorCallback*)
{
    ReadScriptTrigger(root, false);
    return -1;
}

std::int32_t JobManagerInterface::DoThreadAwareCallGraph(IProperty* root, DisabledItem**, JobErrorCallback*)
{
    ReadScriptTrigger(root, true);
    return -1;
}

std::int32_t JobManagerInterface::DoInterruptAnalysis(IProperty* root, DisabledItem**, JobErrorCallback*)
{
    ReadScriptTrigger(root, false);
    return -1;
}

std::int32_t JobManagerInterface::DoThreadAwareProfile(IProperty* root, DisabledItem**, JobErrorCallback*)
{
    ReadScriptTrigger(root, true);
    return -1;
}

std::int32_t JobManagerInterface::DoInterruptLatency(IProperty* root, DisabledItem**, JobErrorCallback*)
{
    ReadScriptTrigger(root, false);
    PropertyGetId(root, "Interrupt Type");
    return -1;
}

// A job without event codes is reported through the callback only; lastErrorText_ is not set here.
std::int32_t JobManagerInterface::DoEventAnalysis(IProperty* root, DisabledItem**, JobErrorCallback* callback)
{
    std::vector<std::uint32_t> codes;
    std::string category;
    if (PropertyGetEventCodes(root, "Event Category", codes, category) == 0) {
        ReportError(kNoEventSelected, callback);
    }
    return -1;
}

// The result must be one of the values DoTrace has a case for; anything else ends in its default
// branch.
std::int32_t JobManagerInterface::GetTraceActionKind(const char* action)
{
    return EvxTrace::TraceActionKindOf(action);
}

std::int32_t JobManagerInterface::GetScriptKind(const char* scriptType)
{
    return EvxTrace::ScriptKindOf(scriptType);
}

// Common body of the two range jobs, which differ only in the driver call chosen at the end by the
// inside flag. An empty item list is refused before the range is read, unless
// acceptWithoutActions_ is set.
std::int32_t JobManagerInterface::TraceByRange(IProperty* root, bool inside, JobErrorCallback* callback)
{
    JobDescriptor descriptor;
    if (!StartDescriptor(descriptor, callback)) {
        return -1;
    }
    PropertyGetTraceData(root, descriptor);
    if (descriptor.traceItems.empty() && !acceptWithoutActions_) {
        return NoTraceData(callback);
    }
    PropertyGetRange(root, descriptor);
    descriptor.size = PropertyGetPcBits(root);
    PropertyGetExtra3(root, descriptor);
    return inside ? jobDriver_->AddTraceInRange(descriptor, callback)
                  : jobDriver_->AddTraceOutsideRange(descriptor, callback);
}

// The descriptor lives only for this call, so callers get none of the values read. The
// thread-aware scripts pass true to have the memory access read as well.
void JobManagerInterface::ReadScriptTrigger(IProperty* root, bool withMemoryAccess)
{
    JobDescriptor descriptor;
    PropertyGetTriggerAddress(root, descriptor);
    if (withMemoryAccess) {
        ReadMemoryAccess(root, descriptor);
    }
}

// Keeps the text as the last error besides reporting it, and returns -1 so that callers can return
// its result directly.
std::int32_t JobManagerInterface::NoTraceData(JobErrorCallback* callback)
{
    lastErrorText_ = kNoTraceDataSelected;
    ReportError(kNoTraceDataSelected, callback);
    return -1;
}

// Common body of the event trace jobs for trace on, in range and outside range. The result is -1
// in every case, so a claimed category shows only in disabledItem, which stays untouched when
// there is no category.
std::int32_t JobManagerInterface::ClaimEventCategory(IProperty* root, DisabledItem** disabledItem,
                                                     JobErrorCallback* callback)
{
    std::vector<std::uint32_t> codes;
    const Held<IStringProperty> category{ConfigureSystemEvents(root, codes, callback)};
    if (category && disabledItem != nullptr) {
        *disabledItem = new DisabledItem("Global Category", category->GetValue(), -1, false);
    }
    return -1;
}

}  // namespace TargetOperations
