// What the host asks of an event-triggering operation about halting its
// CPU: whether the job halts it, whether the job caused a halt and what the
// job counted by then, and precise program-counter breakpoints.
#include <algorithm>
#include <cstring>
#include <vector>

#include "evx_operation.h"
#include "evx_operation_server_base.h"
#include "job_manager_internal.h"
#include "platform_log.h"
#include "property_tree_helpers.h"

namespace EvxTrace {

using namespace TargetOperations;
using ReferenceCounting::Held;

// ---------------------------------------------------------------------------
// Halting

bool OperationEvx_t::HaltsCpu(IProperty* tree)
{
    // Chained breakpoints and watchdog timers halt whatever the tree says. For other kinds "Halt
    // CPU" decides, and where the tree lacks it, breakpoints and watchpoints count as halting and
    // the rest do not.
    const std::int32_t kind = GetTreeJobKind(tree);
    if (kind == kChainedBreakpointJob || kind == kWatchdogTimerJob) {
        return true;
    }
    IProperty* halt = FindProperty(tree, "Halt CPU");
    if (halt == nullptr) {
        return kind == kBreakpointJob || kind == kWatchpointJob;
    }
    const Held<IBooleanProperty> view{CastIBoolean(halt)};
    // A "Halt CPU" that is not a boolean counts as not halting.
    return view && view->GetValue();
}

bool OperationEvx_t::HaltsTarget()
{
    PLATFORM_LOG_ENTRY("EvxTrace::OperationEvx_t::HaltsTarget");
    // While a job is enabled the snapshot describes it; the root may hold edits that have not been
    // enabled yet.
    IProperty* tree = jobId_ >= 0 && enabled_ ? snapshot_.get() : root_.get();
    return tree != nullptr && HaltsCpu(tree);
}

bool OperationEvx_t::CanDetectHalt()
{
    PLATFORM_LOG_ENTRY("EvxTrace::OperationEvx_t::CanDetectHalt");
    // Only the kind counts here, not the settings: a breakpoint whose "Halt CPU" is false still
    // gives true, while HaltsTarget gives false for it.
    const std::int32_t kind = RootKind();
    return root_ && (kind == kBreakpointJob || kind == kChainedBreakpointJob || kind == kWatchpointJob);
}

bool OperationEvx_t::CausedHalt()
{
    PLATFORM_LOG_ENTRY("EvxTrace::OperationEvx_t::CausedHalt");
    if (jobId_ < 0 || jobManager_ == nullptr) {
        return false;
    }
    // The job manager names the job that halted the CPU, and the ids are compared below: for job 3
    // an answer of 5 means false. The count base is added in either case, because the tree was
    // handed over whichever job it was.
    const std::int32_t haltingJob = jobManager_->GetWhatJobCausedHalt(jobId_, root_.get(), &errorCallback_);
    ApplyCountBase();
    return haltingJob == jobId_;
}

int OperationEvx_t::HaltUpdate()
{
    PLATFORM_LOG_ENTRY("EvxTrace::OperationEvx_t::HaltUpdate");
    if (root_ && jobManager_ != nullptr) {
        // The base goes on after the update, so the tree shows the total over the re-armed
        // counters: a base of 100 and a fresh count of 7 give 107.
        jobManager_->UpdateJobCounter(jobId_, root_.get(), &errorCallback_);
        ApplyCountBase();
    }
    return 0;
}

bool OperationEvx_t::IsModifiableWhileRunning()
{
    PLATFORM_LOG_ENTRY("EvxTrace::OperationEvx_t::IsModifiableWhileRunning");
    // The CPU's target decides, through the server; without a server the answer is no.
    return server_ != nullptr && server_->IsModifiableWhileRunning();
}

bool OperationEvx_t::IsModifiableRegardlessOfExecution()
{
    PLATFORM_LOG_ENTRY("EvxTrace::OperationEvx_t::IsModifiableRegardlessOfExecution");
    return server_ != nullptr && server_->IsModifiableRegardlessOfExecution();
}

bool OperationEvx_t::IsWatchpoint(bool* read, bool* write)
{
    PLATFORM_LOG_ENTRY("EvxTrace::OperationEvx_t::IsWatchpoint");
    // The result says only that the job is a watchpoint. Which accesses it watches comes through
    // the outputs, so callers should start both at false.
    if (RootKind() != kWatchpointJob) {
        return false;
    }
    const std::string memory = GetStringProperty(root_.get(), "Memory");
    bool reads = false;
    bool writes = false;
    // Trees describe the access in two ways: by one "Memory" text, or, when that is empty, by two
    // separate booleans that may both be set.
    if (memory.empty()) {
        reads = GetBooleanProperty(root_.get(), "Memory Read");
        writes = GetBooleanProperty(root_.get(), "Memory Write");
    } else if (memory == "Read") {
        reads = true;
    } else {
        writes = true;
    }
    // The outputs are only ever set, never cleared.
    if (reads && read != nullptr) {
        *read = true;
    }
    if (writes && write != nullptr) {
        *write = true;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Precise breakpoints

bool OperationEvx_t::IsPrecise()
{
    // Once a job is added, the job manager answers for that job by its id and the tree no longer
    // matters. Before that, the tree must describe a halting breakpoint, and the job manager is
    // then asked whether it has a precise one for it.
    if (jobId_ >= 0) {
        return jobManager_ != nullptr && jobManager_->IsPreciseBP(jobId_, &errorCallback_);
    }
    return RootKind() == kBreakpointJob && HaltsCpu(root_.get()) && jobManager_ != nullptr &&
           jobManager_->HasPreciseBP(root_.get(), &errorCallback_);
}

void OperationEvx_t::RefreshPreciseStatus()
{
    // Trees without a "Precise Status" are left alone.
    if (const Held<IStringProperty> status{CastIString(FindProperty(root_.get(), "Precise Status"))}) {
        status->SetValue(IsPrecise() ? "Precise" : "Imprecise");
    }
}

bool OperationEvx_t::IsPrecisePCBreak(std::uint64_t* address)
{
    PLATFORM_LOG_ENTRY("EvxTrace::OperationEvx_t::IsPrecisePCBreak");
    // On false the caller's address is not written.
    if (!root_ || !IsPrecise()) {
        return false;
    }
    IProperty* location = FindProperty(root_.get(), "Location");
    std::uint64_t value = 0;
    // The address is read from the root, not the snapshot, so an edited location shows before it
    // is enabled. The wide view is tried first and the narrow one serves as fallback.
    if (const Held<ILocationProperty2> wide{CastILocation2(location)}) {
        value = wide->GetValue(nullptr);
    } else if (const Held<ILocationProperty> narrow{CastILocation(location)}) {
        value = narrow->GetValue(nullptr);
    } else {
        return false;
    }
    if (address != nullptr) {
        *address = value;
    }
    return true;
}

bool OperationEvx_t::SetPrecisePCBreak(std::uint64_t address)
{
    PLATFORM_LOG_ENTRY("EvxTrace::OperationEvx_t::SetPrecisePCBreak");
    if (!root_) {
        return false;
    }
    if (RootKind() != kBreakpointJob) {
        // The job becomes a breakpoint, when the CPU's database offers one.
        const Held<IProperty> type{GetPropertyFromDB(databaseId_, "Type")};
        // The allowed values of a fresh "Type" tell which job kinds this CPU has. The tree is
        // changed only after "Breakpoint" is found among them and the root proves to be a string.
        const Held<IStringProperty> kinds{CastIString(type.get())};
        std::vector<const char*> allowed(kinds ? kinds->GetNumAllowedValues() : 0, nullptr);
        if (!allowed.empty()) {
            kinds->GetAllowedValues(allowed.data());
        }
        const auto breakpoint = [](const char* text) { return text != nullptr && std::strcmp(text, "Breakpoint") == 0; };
        const Held<StringProperty> root{CastString(root_.get())};
        if (std::none_of(allowed.begin(), allowed.end(), breakpoint) || !root) {
            return false;
        }
        root->SetValue("Breakpoint");
        root->RemoveAllSubProperties();
        UpdateSubProperties(databaseId_, root_.get());
    }
    if (!IsPrecise()) {
        return false;
    }
    // Looked up after the possible change of kind, which replaces the sub-properties.
    IProperty* location = FindProperty(root_.get(), "Location");
    bool set = false;
    if (const Held<ILocationProperty2> wide{CastILocation2(location)}) {
        set = wide->SetValue(address, 0);
    } else if (const Held<ILocationProperty> narrow{CastILocation(location)}) {
        set = narrow->SetValue(static_cast<std::uint32_t>(address), 0);
    }
    // The remaining locations in the tree follow the first, so that they all name the same
    // address.
    if (set) {
        SetLocations(root_.get(), address);
    }
    // A job added earlier still has the old address, so it is removed and added again from the
    // changed tree. It is added only when the removal succeeded.
    if (snapshot_ && Enable(false)) {
        Enable(true);
    }
    return set;
}

// Handles the node itself, then everything below it; nodes that are not locations are only passed
// through. A narrow location takes the low 32 bits: 0x123456789 is stored as 0x23456789.
void OperationEvx_t::SetLocations(IProperty* node, std::uint64_t address)
{
    if (const Held<ILocationProperty2> wide{CastILocation2(node)}) {
        wide->SetValue(address, 0);
    } else if (const Held<ILocationProperty> narrow{CastILocation(node)}) {
        narrow->SetValue(static_cast<std::uint32_t>(address), 0);
    }
    for (const Held<IProperty>& subProperty : SubPropertiesOf(*node)) {
        SetLocations(subProperty.get(), address);
    }
}

}  // namespace EvxTrace
