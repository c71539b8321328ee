// Enabling an operation: its three roads (an XTM counter, a system-trace
// module, a job of the job manager), the rules that keep the enabled jobs of
// a server from fighting over one trace type and one event category, the job
// manager's notification and the precise-breakpoint answer.
#include <cstring>
#include <string>
#include <vector>

#include "disabled_item.h"
#include "evx_job_manager_interface.h"
#include "operation.h"
#include "operation_server.h"
#include "property_tree_helpers.h"
#include "setup_services.h"
#include "sub_operation.h"

namespace TargetOperations {

namespace {

using ReferenceCounting::Held;

constexpr const char* kXtmFunction = "XTM Function";
constexpr const char* kTraceTypeConflictText = "Trace Type in conflict with enabled Trace operations.";
// The hosts compare these texts as they are, spelling included.
constexpr const char* kClaimedCategoryConflictText =
    "Global Category in confilict with other enabled event trace operations.";
constexpr const char* kGlobalCategoryConflictText =
    "Global Category in confilict with the global or event category selected by other enabled operations.";
constexpr const char* kEventCategoryConflictText =
    "Event Category in confilict with the global or event category selected by other enabled operations.";
constexpr const char* kMasterLimitText = "Number of enabled system trace functiond exceeds the supported limit";

// The XTM module's counters.
constexpr std::int32_t kXtmCounters = 32;
// RemoveJob leaves this in jobNumber_, while a failed add leaves -1. Both are negative, so a test
// for a live job compares with 0, but IsPreciseBreak looks for this very value to repeat its last
// answer.
constexpr std::int32_t kRemovedJob = -2;

// Categories that no other job's event category is compared with.
bool IsExemptCategory(const char* category)
{
    // The exemption covers only the recorded event category. An exempt global category is still
    // claimed by ClaimCategory and compared with the claimed one.
    return std::strcmp(category, "Predication") == 0 || std::strcmp(category, "External(8)") == 0;
}

bool IsWatchPointType(const std::string& type)
{
    return type == "Watch Point" || type == "Watchpoint";
}

}  // namespace

// The roads are tried in a fixed order: XTM counter, system-trace module, job.
// FindSystemTraceModule answers 0 without a job manager, so an operation that has none can only
// take the XTM road or end as a plain success.
bool Operation::Enable(bool enable)
{
    if (server_ == nullptr) {
        return false;
    }
    // The kit's calls the roads make without a guard of their own: what
    // they throw ends the enable with its text.
    bool result = false;
    // result is written only when a road has finished, so a throw halfway leaves it false.
    KitCall([&] {
        bool enabled = false;
        // The return value says whether this road was taken, and enabled whether it worked. An XTM
        // counter that fails to enable therefore ends here and is not tried as a job.
        if (EnableXtmCounter(enable, enabled)) {
            result = enabled;
        } else if (const std::uint32_t code = FindSystemTraceModule(rootProperty_)) {
            result = EnableSystemTraceModule(code, enable);
        } else if (jobManager_ == nullptr) {
            // With no job manager there is nothing to add or remove, and that counts as success
            // for both directions.
            result = true;
        } else {
            result = enable ? AddJob() : RemoveJob();
        }
    });
    return result;
}

// Returns false, with enabled untouched, when the tree is not of the XTM type or no XTM operation
// can be made; Enable then goes on to the other roads. Once an XTM operation exists the answer is
// true, even if the counter itself was refused.
bool Operation::EnableXtmCounter(bool enable, bool& enabled)
{
    if (std::strcmp(EvxTrace::GetStringProperty(rootProperty_, "Type"), kXtmFunction) != 0) {
        return false;
    }
    const XtmOperationMaker maker = ServerSetupState().xtmOperationMaker;
    IXtmOperation* xtm = maker != nullptr ? maker(server_, jobManager_, true) : nullptr;
    if (xtm == nullptr) {
        return false;
    }
    std::string error;
    if (enable) {
        jobNumber_ = xtm->XTMEnable(rootProperty_, error);
        enabled = jobNumber_ >= 0;
        if (jobManager_ != nullptr) {
            // As a callback the operation gets HaltUpdate, which reads the counter again for an
            // XTM tree.
            jobManager_->AddCallback(this);
        }
        ReadXtmCounter();
    } else {
        enabled = xtm->XTMDisable(rootProperty_, error, jobNumber_);
    }
    // Only a real text replaces lastError_; an empty one leaves the earlier error standing.
    if (!error.empty()) {
        lastError_ = error;
    }
    xtm->Release();
    return true;
}

// Runs right after an enable and again on each HaltUpdate of an XTM tree. Counters 0 to 31 are
// read; -1, -2 or 32 return before an XTM operation is made.
void Operation::ReadXtmCounter()
{
    // A failed enable leaves no counter to read.
    if (jobNumber_ < 0 || jobNumber_ >= kXtmCounters) {
        return;
    }
    const XtmOperationMaker maker = ServerSetupState().xtmOperationMaker;
    if (IXtmOperation* reader = maker != nullptr ? maker(server_, jobManager_, true) : nullptr) {
        reader->UpdateCounterValue(rootProperty_, jobNumber_);
        reader->Release();
    }
}

// Programs the module on or off through its sub-operation. An own sub-operation
// (kOwnSubOperationBit set) works with this operation's jobNumber_, a shared one without it. On
// success the active mark and the snapshot follow the new state.
bool Operation::EnableSystemTraceModule(std::uint32_t code, bool enable)
{
    const bool own = (code & kOwnSubOperationBit) != 0;
    bool made = false;
    SubOperation* subOperation = SystemTraceSubOperation(code, made);
    if (subOperation == nullptr) {
        return false;
    }
    // Only a sub-operation made just now needs its server, adapter and tree. One that was found
    // keeps those it already has.
    if (made) {
        subOperation->SetOperationServer(server_);
        subOperation->AttachAdapter(SystemTraceTarget(code));
        subOperation->SetRootProperty(rootProperty_);
    }
    // Used for the request itself and, after a refused trace export, to switch the module off
    // again. Each run may overwrite lastError_.
    const auto program = [&](bool on) {
        std::string error;
        const bool programmed = own ? subOperation->ProgramJob(on, rootProperty_, error, jobNumber_)
                                    : subOperation->Program(on, rootProperty_, error);
        if (!error.empty()) {
            lastError_ = error;
        }
        return programmed;
    };
    // A failure returns before the snapshot and the active mark are touched, so both still
    // describe the state before the call.
    if (!program(enable)) {
        return false;
    }
    // The old snapshot goes in both directions: a disabled module has none, and an enable replaces
    // it with a copy of the present tree.
    ReleaseTree(enabledSnapshot_);
    subOperation->SetActive(enable);
    if (!enable) {
        return true;
    }
    enabledSnapshot_ = CloneTree(rootProperty_);
    // Asked only after the module is programmed and marked active. A negative answer undoes both
    // and turns the enable into a failure.
    if (ConfigureTraceExport(ServerSetupState().systemProfilingTarget) < 0) {
        const std::string limit = kMasterLimitText;
        program(false);
        subOperation->SetActive(false);
        // Set last, because program(false) may have put a text of its own into lastError_.
        lastError_ = limit;
        return false;
    }
    return true;
}

// Makes the job first and records it with the server afterwards. Everything from ClaimCategory on
// runs only for a job that has a number and came without an error text, and RemoveJob takes those
// records back.
bool Operation::AddJob()
{
    // Checked before anything is changed: a conflict leaves its text in lastError_ and the
    // server's records as they were.
    if (CheckTraceTypeConflict()) {
        return false;
    }
    const std::int32_t coreKind = server_->CoreKind();
    // On core kind 2 each watch point job suspends the others; on core kind 1 it is a job of
    // whatever type whose "With Data" is "Yes". A "Watchpoint" without data thus suspends on kind
    // 2 but not on kind 1.
    const bool suspend = (coreKind == 2 && IsWatchPointType(jobTypeText_)) || (coreKind == 1 && IsWithData());
    if (suspend) {
        // Paired with the second call below, after CreateJob, which puts the suspended jobs back.
        // An early return between the two would leave them off.
        server_->SuspendOtherWatchpoints(jobNumber_, false);
    }
    DisabledItem* item = nullptr;
    const char* error = nullptr;
    jobNumber_ = jobManager_->CreateJob(rootProperty_, &item, &error, false, -1);
    const Held<IStringProperty> root(CastIString(rootProperty_));
    const std::int32_t kind = root != nullptr ? jobManager_->GetJobType(root->GetValue()) : kOtherJobType;
    // A counter starts from 0 whether or not its job was made.
    if (kind == kCountEventJobType || kind == kDataCountJobType || kind == kProfileCyclesJobType) {
        jobManager_->SetCurrentCount(rootProperty_, 0);
        if (const Held<IBooleanProperty> overflow{CastIBoolean(EvxTrace::FindProperty(rootProperty_, "Overflow"))}) {
            overflow->SetValue(false);
        }
    }
    if (suspend) {
        // The taken-off jobs read -2, as a failed add may: a failure puts
        // them back as "no job".
        server_->SuspendOtherWatchpoints(jobNumber_ >= 0 ? jobNumber_ : -1, true);
    }
    if (error != nullptr) {
        lastError_ = error;
    }
    // An error text makes the add fail even when a number came with it. The number is then set to
    // -1, so that it cannot be read as a live job or as a removed one.
    if (jobNumber_ < 0 || error != nullptr) {
        jobNumber_ = -1;
        // The item is this operation's: no server takes it now.
        if (item != nullptr && item->RemoveJob(item->GetJob(0)) != 0) {
            delete item;
        }
        return false;
    }
    if (item != nullptr) {
        server_->AddDisabledItem(item);
    }
    // Sets the flags that ReleaseCategory goes by when the job is removed.
    ClaimCategory();
    // This text and the snapshot below belong together: when the host changes the type and later
    // returns to this one, SetProperties brings the enabled tree back from them.
    enabledJobTypeText_ = jobTypeText_;
    ReleaseTree(enabledSnapshot_);
    enabledSnapshot_ = CloneTree(rootProperty_);
    server_->AddEnabledOperation(this);
    registered_ = true;
    if (JobType() == kTraceJobType) {
        server_->AddTraceJob(jobNumber_);
        const char* traceType = GetTraceTypeText();
        server_->SetTraceTypeText(traceType != nullptr ? traceType : "");
        // RemoveJob goes by this flag when it releases the text, so the release happens once for
        // each time the text was set, even if the tree has taken another type since.
        countedTraceType_ = true;
    }
    server_->AdvanceEnableSequence();
    jobManager_->AddCallback(this);
    return true;
}

// Succeeds without a job too: the kill is skipped, but the category and trace type are still
// released if this operation holds them. Only an error from KillJob returns false, and then
// nothing recorded is given up.
bool Operation::RemoveJob()
{
    if (jobNumber_ >= 0) {
        const char* error = nullptr;
        jobManager_->KillJob(jobNumber_, &error, false);
        // The job lives on: it stays listed under its number.
        if (error != nullptr) {
            lastError_ = error;
            return false;
        }
        server_->RemoveEnabledOperation(this);
        server_->RemoveJobFromDisabledItems(jobNumber_);
        server_->AdvanceEnableSequence();
        enabledJobTypeText_.clear();
        ReleaseTree(enabledSnapshot_);
        if (JobType() == kTraceJobType) {
            server_->RemoveTraceJob(jobNumber_);
        }
        registered_ = false;
    }
    // Set after the calls above, which still need the old number. It is also set when there was no
    // job, so -1 becomes -2.
    jobNumber_ = kRemovedJob;
    ReleaseCategory();
    if (countedTraceType_) {
        server_->ReleaseTraceTypeText();
        countedTraceType_ = false;
    }
    return true;
}

int Operation::HaltUpdate()
{
    // Counted before the guarded part, so a call that throws is counted as well.
    ++haltUpdates_;
    // Called from the job manager's thread of events: nothing it throws
    // goes back there.
    KitCall([&] {
        if (std::strcmp(EvxTrace::GetStringProperty(rootProperty_, "Type"), kXtmFunction) == 0) {
            ReadXtmCounter();
        } else if (jobManager_ != nullptr) {
            // Without a job (-1 or -2) it is never the job that triggered.
            const char* error = nullptr;
            // With job 5 this is true only if the job manager names 5 as the job that triggered. A
            // throw leaves the earlier value of triggered_.
            triggered_ = jobNumber_ >= 0 &&
                         jobManager_->GetWhatJobTriggered(jobNumber_, rootProperty_, &error) == jobNumber_;
        }
    });
    return 0;
}

// Only a breakpoint that halts the target can be precise. Then jobNumber_ picks the source: a live
// job asks the job manager by number, -1 asks it by the tree, and -2 repeats the last answer given
// for a live job.
bool Operation::IsPreciseBreak()
{
    bool halts = false;
    // The type is tested first, so HaltsTarget is asked only for breakpoints. If it throws,
    // KitCall answers false and the break counts as not precise.
    if (JobType() != kBreakpointJobType || !KitCall([&] { halts = HaltsTarget(); }) || !halts) {
        return false;
    }
    const char* error = nullptr;
    const auto treeAnswer = [&] {
        error = nullptr;
        const bool precise = jobManager_->HasPreciseBP(rootProperty_, &error);
        if (error != nullptr) {
            lastError_ = error;
        }
        return precise;
    };
    if (jobNumber_ < 0) {
        // Example: job 3 answered true and was then removed. The number is now -2, and true is
        // repeated without asking the job manager.
        if (jobNumber_ == kRemovedJob) {
            return preciseAnswer_;
        }
        return rootProperty_ != nullptr && treeAnswer();
    }
    bool precise = jobManager_->IsPreciseBP(jobNumber_, &error);
    // The error of the query by number only leads to the query by tree; lastError_ gets a text
    // only if the second one fails too.
    if (error != nullptr) {
        precise = rootProperty_ != nullptr && treeAnswer();
    }
    // Only answers for a live job are remembered; those found by the tree for -1 are not.
    preciseAnswer_ = precise;
    return precise;
}

// A "Global Category" hides an "Event Category" in the same tree. The result is true only for a
// global category that has a text. False alone doesn't mean "none": callers must test *category
// for null.
bool Operation::GetCategory(const char** category)
{
    *category = nullptr;
    bool global = true;
    IProperty* found = EvxTrace::FindProperty(rootProperty_, "Global Category");
    if (found == nullptr) {
        global = false;
        found = EvxTrace::FindProperty(rootProperty_, "Event Category");
    }
    if (found == nullptr) {
        return false;
    }
    const Held<IStringProperty> text(CastIString(found));
    if (text == nullptr) {
        return false;
    }
    *category = text->GetValue();
    return global;
}

// Two events or more. It matters for the "System" category, which is compared and recorded only
// when the job uses several events.
bool Operation::HasSeveralEvents()
{
    if (jobManager_ == nullptr) {
        return false;
    }
    std::vector<std::uint32_t> events;
    std::string category;
    return jobManager_->PropertyGetEvents(rootProperty_, "Event Category", events, category) >= 2;
}

bool Operation::CheckTraceTypeConflict()
{
    if (server_ == nullptr) {
        return false;
    }
    // The first trace job always passes here, as the server has no text yet. With "A" recorded, a
    // job of type "A" or one without a type passes, and "B" is refused.
    if (JobType() == kTraceJobType && !server_->TraceTypeText().empty()) {
        // A kit that throws leaves its text and no trace type to compare.
        const char* traceType = nullptr;
        KitCall([&] { traceType = GetTraceTypeText(); });
        if (traceType != nullptr && *traceType != '\0' && server_->TraceTypeText() != traceType) {
            lastError_ = kTraceTypeConflictText;
            return true;
        }
    }
    // Reached by every job that passed or skipped the trace type test, so categories are compared
    // for jobs of other types too.
    return CheckCategoryConflict();
}

// Up to two comparisons: a global category with the one already claimed, then either kind with the
// recorded event category. Equal texts never conflict, and neither does a tree without a category.
bool Operation::CheckCategoryConflict()
{
    if (server_ == nullptr) {
        return false;
    }
    const char* category = nullptr;
    bool global = false;
    // A kit that throws leaves its text, and no category, or a single
    // event, to compare.
    KitCall([&] { global = GetCategory(&category); });
    if (category == nullptr) {
        return false;
    }
    const std::string text = category;
    if (global) {
        const std::string& claimed = server_->ClaimedGlobalCategoryText();
        if (!claimed.empty() && claimed != text) {
            lastError_ = kClaimedCategoryConflictText;
            return true;
        }
        if (IsExemptCategory(text.c_str())) {
            return false;
        }
    }
    if (text == "System") {
        bool several = false;
        KitCall([&] { several = HasSeveralEvents(); });
        // One "System" event passes whatever is recorded; with two or more it is compared like
        // other categories. A throw counts as one event.
        if (!several) {
            return false;
        }
    }
    const std::string& recorded = server_->GlobalEventCategoryText();
    if (!recorded.empty() && recorded != text) {
        lastError_ = global ? kGlobalCategoryConflictText : kEventCategoryConflictText;
        return true;
    }
    return false;
}

// Records what later jobs are compared with. Nothing is recorded on a conflict. A global category
// is claimed even if exempt, but an exempt one is never recorded as event category.
void Operation::ClaimCategory()
{
    if (server_ == nullptr || CheckCategoryConflict()) {
        return;
    }
    const char* category = nullptr;
    bool global = false;
    KitCall([&] { global = GetCategory(&category); });
    if (category == nullptr) {
        return;
    }
    const std::string text = category;
    if (global) {
        server_->SetClaimedGlobalCategoryText(text.c_str());
        claimedGlobalCategory_ = true;
    }
    if (IsExemptCategory(text.c_str())) {
        return;
    }
    bool record = true;
    if (text == "System") {
        record = false;
        KitCall([&] { record = HasSeveralEvents(); });
    }
    // The flag keeps SetEventCategoryText to one call for each ReleaseEventCategoryText, even if
    // the claim is made again.
    if (record && !countedEventCategory_) {
        server_->SetEventCategoryText(text.c_str());
        countedEventCategory_ = true;
    }
}

void Operation::ReleaseCategory()
{
    if (server_ == nullptr) {
        return;
    }
    // Only what this operation's enable recorded: an operation that was
    // never enabled takes nothing from the jobs that were.
    if (claimedGlobalCategory_) {
        server_->SetClaimedGlobalCategoryText("");
        claimedGlobalCategory_ = false;
    }
    if (countedEventCategory_) {
        server_->ReleaseEventCategoryText();
        countedEventCategory_ = false;
    }
}

// Null means no "Trace Type" or one that is no string. AddJob records null as an empty text, and
// CheckTraceTypeConflict treats both as nothing to compare.
const char* Operation::GetTraceTypeText()
{
    IProperty* found = EvxTrace::FindProperty(rootProperty_, "Trace Type");
    if (found == nullptr) {
        return nullptr;
    }
    const Held<IStringProperty> text(CastIString(found));
    return text != nullptr ? text->GetValue() : nullptr;
}

// Makes the "Global Category" read-only when the disabled item of that name isn't marked by all
// other jobs. The first item with the name decides and the rest are not looked at.
void Operation::ApplyGlobalCategoryLocks()
{
    if (server_ == nullptr) {
        return;
    }
    IProperty* found = EvxTrace::FindProperty(rootProperty_, "Global Category");
    const Held<StringProperty> global(found != nullptr ? CastString(found) : nullptr);
    if (global == nullptr) {
        return;
    }
    std::vector<DisabledItem*> items(server_->GetNumDisabledItems(jobNumber_));
    // The vector is sized by the announced number and then cut to the number handed over, so the
    // loop meets no empty entries.
    items.resize(server_->GetDisabledItems(items.data(), jobNumber_));
    for (DisabledItem* item : items) {
        if (std::strcmp(item->GetPropertyName(), global->GetName()) == 0) {
            if (!item->AllOthersMarked(jobNumber_)) {
                global->SetReadOnly(true);
            }
            return;
        }
    }
}

// A null category is compared as an empty text.
bool Operation::IsCategoryAllowed(const char* category, std::int32_t job)
{
    if (server_ == nullptr) {
        return false;
    }
    std::vector<DisabledItem*> items(server_->GetNumDisabledItems(job));
    items.resize(server_->GetDisabledItems(items.data(), job));
    const std::string text = category != nullptr ? category : "";
    for (DisabledItem* item : items) {
        // An item objects only if its value differs and it does not hold the job. With an item of
        // value "A", category "B" is refused to a job outside the item and allowed to one inside.
        if (text != item->GetPropertyValue() && !item->HasJob(job)) {
            return false;
        }
    }
    return true;
}

}  // namespace TargetOperations
