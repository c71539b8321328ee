/*
 * Keeps the property tree of one job, lets the host edit it and turns it into a job of the job
 * manager. SetProperties merges the host's tree into root_ and rebuilds it when the job kind
 * changes; GetProperties refreshes counters and marks before handing it out. Enabling checks the
 * claims shared through the server, adds the job, then claims its settings and stores a snapshot.
 * Problems go into errors_, whose length also tells whether a removal succeeded, and the host
 * fetches the newest one with GetLastError.
 */
#include "evx_operation.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "TargetOperationsHost.h"
#include "event_codes.h"
#include "evx_operation_server_base.h"
#include "job_manager_internal.h"
#include "platform_log.h"
#include "property_tree_dump.h"
#include "property_tree_helpers.h"

namespace EvxTrace {

using namespace TargetOperations;
using ReferenceCounting::Held;

namespace {

constexpr const char* kInvalidRoot = "Internal error: invalid root property";
constexpr const char* kInvalidParameters = "Invalid parameters passed into function";
constexpr const char* kNoJobManager = "Job Manager not available";
constexpr const char* kNoCurrentCount = "Unable to get the counter: Could not locate 'Current Count' property";

const PropertyDumpStyle kDumpStyle{
    "EVX Operation: ",
    "operation/evx_operation.cpp",
    "EvxTrace::OperationEvx_t::DumpPropTree",
    "EvxTrace::OperationEvx_t::DumpPropValue",
    "EvxTrace::OperationEvx_t::DumpPropAllowedValues",
};

bool IsCounterKind(std::int32_t kind)
{
    return kind == kCountEventJob || kind == kDataAccessCountJob || kind == kProfileCyclesJob ||
           kind == kProfileCountersJob;
}

// Categories that claim only the global category.
bool IsGlobalOnlyCategory(const std::string& category)
{
    return category == "Predication" || category == "External(8)";
}

// The tree's event category and whether it is a global one; "" without one.
std::string EventCategoryOf(IProperty* tree, bool& global)
{
    const char* category = nullptr;
    global = GetEventCategory(tree, &category);
    return category != nullptr ? category : "";
}

// A "System" category claims only when its tree selects two events or more.
bool ClaimsEventCategory(IProperty* tree, const std::string& category)
{
    // The events are counted only for "System": with one selected event it claims nothing, with
    // two it does. "Predication" never claims here, whatever it selects.
    return !IsGlobalOnlyCategory(category) && (category != "System" || CountCategoryEvents(tree) > 1);
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

OperationEvx_t::OperationEvx_t(EvxOperationServerBase_t* server) : server_(server)
{
    // Has to come first, because it sets the databaseId_ that the root is read with. It throws
    // without a job manager, so a constructed operation starts out with one.
    AttachToServer();
    IProperty* root = GetRootProperty(databaseId_);
    if (root == nullptr) {
        throw std::runtime_error("Could not create root property from database");
    }
    root->AddRef();
    root_.reset(root);
}

OperationEvx_t::OperationEvx_t(const OperationEvx_t& other)
    : OperationDevice_t(), IOperationCallBack(), server_(other.server_), stmTypeRefreshed_(other.stmTypeRefreshed_)
{
    // The copy gets its own attachment and its own trees, so editing one operation leaves the
    // other alone. The job id, enabled state, queued errors and held claims are not copied: the
    // copy has to be enabled itself.
    AttachToServer();
    root_ = DeepCopy(other.root_.get());
    if (!root_) {
        throw std::runtime_error("Invalid operation passed into copy constructor");
    }
    if (other.snapshot_) {
        snapshot_ = DeepCopy(other.snapshot_.get());
    }
}

OperationEvx_t::~OperationEvx_t()
{
    PLATFORM_LOG_ENTRY("EvxTrace::OperationEvx_t::~OperationEvx_t");
    // Not through the virtual Enable: the removal itself.
    if (jobId_ >= 0 && enabled_ && jobManager_ != nullptr) {
        // Passing the current queue length keeps older errors from being taken for a failed
        // removal. This has to run before the job manager is released below.
        RemoveEnabledJob(errors_.size());
        jobId_ = -1;
    }
    if (jobManager_ != nullptr) {
        jobManager_->UnregisterOperationCallBack(this);
        jobManager_->Release();
    }
}

void OperationEvx_t::AttachToServer()
{
    databaseId_ = server_ != nullptr ? server_->GetDatabaseId() : -1;
    jobManager_ = server_ != nullptr ? server_->GetJobManager() : nullptr;
    if (jobManager_ == nullptr) {
        throw std::runtime_error("Error creating operation, no job manager available. ");
    }
}

std::int32_t OperationEvx_t::RootKind()
{
    return GetTreeJobKind(root_.get());
}

Held<IProperty> OperationEvx_t::DeepCopy(IProperty* tree)
{
    // Only a Property can be cloned here; a null tree or another kind of node gives null, which
    // callers have to check.
    auto* property = dynamic_cast<Property*>(tree);
    return Held<IProperty>(property != nullptr ? property->Clone() : nullptr);
}

// ---------------------------------------------------------------------------
// The tree

unsigned OperationEvx_t::GetNumProperties()
{
    PLATFORM_LOG_ENTRY("EvxTrace::OperationEvx_t::GetNumProperties");
    return 1;
}

void OperationEvx_t::GetProperties(IProperty** properties)
{
    static constexpr const char* kFunction = "EvxTrace::OperationEvx_t::GetProperties";
    PLATFORM_LOG_ENTRY(kFunction);
    if (properties == nullptr) {
        ReportError(0, false, kInvalidParameters);
        return;
    }
    // Set before the root is tested, so a missing root gives the caller null and an error, not an
    // unset pointer. The reference that goes with a valid root is added at the end, and the caller
    // has to release it, as IsEqual does through Held.
    properties[0] = root_.get();
    if (!root_) {
        ReportError(0, false, kInvalidRoot);
        return;
    }
    // The system trace macrocell adds job kinds to "Type" once it is there.
    if (!stmTypeRefreshed_ && server_ != nullptr && server_->IsSystemStmReady()) {
        // The flag is set only once "Type" was found, so a tree without it is tried again at the
        // next call.
        if (IProperty* type = FindProperty(root_.get(), "Type")) {
            UpdateSTMType(type, databaseId_);
            stmTypeRefreshed_ = true;
        }
    }
    if (jobManager_ != nullptr && jobId_ >= 0) {
        jobManager_->UpdateJobCounter(jobId_, root_.get(), &errorCallback_);
        // Has to follow each update, so that the tree shows the total and not just the count since
        // the last GetCounter.
        ApplyCountBase();
    }
    RefreshPreciseStatus();
    if (RootKind() == kTraceJob) {
        NormaliseTraceEvents();
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "EVX Operation: %s",
                 "Dumping EVX property tree returned from GetProperties");
    DumpRoot();
    root_->AddRef();
}

void OperationEvx_t::SetProperties(IProperty** properties, unsigned count)
{
    static constexpr const char* kFunction = "EvxTrace::OperationEvx_t::SetProperties";
    PLATFORM_LOG_ENTRY(kFunction);
    if (properties == nullptr || count == 0 || properties[0] == nullptr) {
        ReportError(0, false, kInvalidParameters);
        return;
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "EVX Operation: %s", "Dumping EVX property tree passed to SetProperties");
    DumpPropTree(properties, 1, 0);
    if (!root_) {
        ReportError(0, false, kInvalidRoot);
        return;
    }
    IProperty* incoming = properties[0];
    // The text of the root is the job kind. A tree without one is ignored, with no error reported.
    const std::string kindText = GetPropertyText(incoming);
    if (kindText.empty()) {
        return;
    }
    // A tree that is root_ itself already holds the edits and needs no merge. For another tree the
    // merge does not carry over the root's own value, which is why the kind is compared separately
    // below.
    if (incoming != root_.get() && !ConvertBack(databaseId_, incoming, root_.get(), nullptr, nullptr)) {
        ReportError(0, false, kInvalidParameters);
        return;
    }
    if (GetPropertyText(root_.get()) != kindText) {
        // The host chose another job kind. Going back to the kind of the
        // enabled job brings back the settings it was enabled with.
        Held<IProperty> restored =
            snapshot_ && GetPropertyText(snapshot_.get()) == kindText ? DeepCopy(snapshot_.get()) : nullptr;
        if (restored) {
            // The snapshot was copied, not moved, so it can be restored again while the job lasts.
            // The host's incoming settings are not merged into the restored tree.
            root_ = std::move(restored);
        } else {
            const Held<StringProperty> view{CastString(root_.get())};
            if (!view) {
                return;
            }
            // The kit leaves the root's value to the operation: the root takes
            // the kind, is built anew for it and takes the host's settings.
            view->SetValue(kindText.c_str());
            view->RemoveAllSubProperties();
            UpdateSubProperties(databaseId_, root_.get());
            // The first merge went into the old kind's sub-properties, which are gone now, so the
            // host's settings are applied again to the new ones.
            ConvertBack(databaseId_, incoming, root_.get(), nullptr, nullptr);
        }
    }
    UpdateSubProperties(databaseId_, root_.get());

    const std::int32_t kind = RootKind();
    if (kind == kTraceJob) {
        NormaliseTraceEvents();
    } else if (kind == kCountEventJob || kind == kProfileCyclesJob) {
        // Counting CPU cycles, or profiling cycles, fixes the signal type;
        // otherwise the host chooses it.
        if (const Held<StringProperty> signal{CastString(FindProperty(root_.get(), "Signal Type"))}) {
            // The fixed value is written before the property becomes read-only, and the other
            // branch lifts read-only before it writes. Clearing "CPU Cycles" on a count job thus
            // keeps the value that is there and makes it editable.
            if (kind == kProfileCyclesJob || GetBooleanProperty(root_.get(), "CPU Cycles")) {
                signal->SetValue("Level High");
                signal->SetReadOnly(true);
            } else {
                const std::string chosen = signal->GetValue();
                signal->SetReadOnly(false);
                signal->SetValue(chosen.c_str());
            }
        }
    }
    // The snapshot serves to go back to the settings of the enabled job. Without a job it is
    // dropped, and the next change of kind builds a new tree.
    if (jobId_ < 0) {
        snapshot_.reset();
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "EVX Operation: %s", "Dumping EVX property tree after SetProperties");
    DumpRoot();
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "%s", "");
}

bool OperationEvx_t::IsEqual(IPropertyDescribed* other)
{
    PLATFORM_LOG_ENTRY("EvxTrace::OperationEvx_t::IsEqual");
    if (other == nullptr || other->GetNumProperties() != 1) {
        return false;
    }
    // The own tree as the host would read it: counters and marks refreshed.
    IProperty* own = nullptr;
    GetProperties(&own);
    const Held<IProperty> ownReference(own);
    IProperty* theirs = nullptr;
    other->GetProperties(&theirs);
    const Held<IProperty> theirReference(theirs);
    if (theirs == nullptr) {
        return !root_;
    }
    return root_ && ComparePropertyTrees(root_.get(), theirs);
}

OperationDevice_t* OperationEvx_t::Clone()
{
    PLATFORM_LOG_ENTRY("EvxTrace::OperationEvx_t::Clone");
    try {
        return new OperationEvx_t(*this);
    } catch (const std::exception& failure) {
        ReportError(0, false, failure.what());
    } catch (...) {
        ReportError(0, false, "Exception occured creating the evx operation");
    }
    return nullptr;
}

bool OperationEvx_t::IsStillPresent()
{
    PLATFORM_LOG_ENTRY("EvxTrace::OperationEvx_t::IsStillPresent");
    return true;
}

// ---------------------------------------------------------------------------
// Enable

bool OperationEvx_t::Enable(bool enable)
{
    static constexpr const char* kFunction = "EvxTrace::OperationEvx_t::Enable";
    PLATFORM_LOG_ENTRY(kFunction);
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "EVX Operation: Dumping EVX property tree before %s",
                 enable ? "Enable" : "Disable");
    DumpRoot();
    // Taken before anything below can report, so that RemoveEnabledJob can tell new errors from
    // old ones. With 2 errors queued and 1 added by the removal, 3 differs from 2 and the job
    // counts as still there.
    const std::size_t queueLength = errors_.size();
    if (!root_) {
        ReportError(0, false, kInvalidRoot);
        return false;
    }
    if (jobManager_ == nullptr) {
        ReportError(0, false, kNoJobManager);
        return false;
    }
    return enable ? AddEnabledJob() : RemoveEnabledJob(queueLength);
}

bool OperationEvx_t::AddEnabledJob()
{
    errors_.clear();
    // A second job would leave the first one in the hardware with no id to
    // remove it by: the enabled job goes first.
    if (jobId_ >= 0 && enabled_ && !RemoveEnabledJob(0)) {
        return false;
    }
    IProperty* root = root_.get();
    // Has to precede AddJob: once added, a conflicting job would be in the job manager, and
    // nothing below takes it out again.
    if (CheckConflicts(root)) {
        return false;
    }
    TargetOperations::DisabledItem* disabledItem = nullptr;
    jobId_ = jobManager_->AddJob(root, &disabledItem, false, -1, &errorCallback_);
    const std::int32_t kind = RootKind();
    if (IsCounterKind(kind)) {
        // Done even when AddJob failed, so that no old count stays in the tree.
        SetCurrentCount(root, 0);
        SetOverflowText(root, 0);
    }
    if (jobId_ < 0) {
        return false;
    }
    // Claims are made only after the job was added, so a failed enable blocks no other operation.
    // The snapshot comes after the counts were reset, and is a copy because the host goes on
    // editing root_.
    ClaimSettings(root);
    snapshot_ = DeepCopy(root);
    enabled_ = true;
    jobManager_->RegisterOperationCallBack(this);
    RefreshPreciseStatus();
    return true;
}

bool OperationEvx_t::RemoveEnabledJob(std::size_t queueLength)
{
    // A new job starts its total from zero. GetCounter, which needs the total to go on, sets the
    // base again after its restart.
    countBase_ = 0;
    bool removed = false;
    if (jobId_ >= 0 && enabled_) {
        jobManager_->RemoveJob(jobId_, false, &errorCallback_);
        // The job manager reports every problem; none means the job is gone.
        if (errors_.size() == queueLength) {
            // Negative ids all mean that there is no job. Claims are released only on this path,
            // so a job that could not be removed keeps them together with its id and its enabled
            // state.
            jobId_ = -2;
            ReleaseSettings();
            enabled_ = false;
            removed = true;
        }
    } else if (jobId_ >= 0) {
        jobId_ = -1;
        removed = true;
    }
    snapshot_.reset();
    jobManager_->UnregisterOperationCallBack(this);
    return removed;
}

bool OperationEvx_t::IsEnabled()
{
    PLATFORM_LOG_ENTRY("EvxTrace::OperationEvx_t::IsEnabled");
    return enabled_;
}

bool OperationEvx_t::SupportsFunction(int)
{
    PLATFORM_LOG_ENTRY("EvxTrace::OperationEvx_t::SupportsFunction");
    return false;
}

int OperationEvx_t::FunctionType()
{
    PLATFORM_LOG_ENTRY("EvxTrace::OperationEvx_t::FunctionType");
    return 0;
}

void OperationEvx_t::SetJobManager(IJobManagerIF* jobManager)
{
    jobManager_ = jobManager;
}

IJobManagerIF* OperationEvx_t::GetJobManager()
{
    return jobManager_;
}

void OperationEvx_t::SetServer(EvxOperationServerBase_t* server)
{
    server_ = server;
}

// ---------------------------------------------------------------------------
// Conflicts between the enabled operations of one server

bool OperationEvx_t::CheckConflicts(IProperty* tree)
{
    if (server_ == nullptr) {
        return false;
    }
    if (GetTreeJobKind(tree) == kTraceJob && !server_->TraceTypeClaim().Allows(GetTraceType(tree))) {
        ReportError(0, false, "Trace Type in conflict with enabled Trace operations.");
        return true;
    }
    return CheckCategoryConflict(tree);
}

bool OperationEvx_t::CheckCategoryConflict(IProperty* tree)
{
    bool global = false;
    const std::string category = EventCategoryOf(tree, global);
    if (category.empty() || server_ == nullptr) {
        return false;
    }
    if (global) {
        if (!server_->GlobalCategoryClaim().Allows(category)) {
            ReportError(0, false, "Global Category in confilict with other enabled event trace operations.");
            return true;
        }
        // These categories take no event category claim, so passing the global test is enough.
        // Other global categories go on to the event category test as well.
        if (IsGlobalOnlyCategory(category)) {
            return false;
        }
    }
    // The same rule as in ClaimsEventCategory: a "System" tree with fewer than two events claims
    // no event category, so it is not tested for one. The two places have to change together.
    if (category == "System" && CountCategoryEvents(tree) < 2) {
        return false;
    }
    if (!server_->EventCategoryClaim().Allows(category)) {
        ReportError(0, false,
                    global ? "Global Category in confilict with the global or event category selected by other "
                             "enabled operations."
                           : "Event Category in confilict with the global or event category selected by other "
                             "enabled operations.");
        return true;
    }
    return false;
}

void OperationEvx_t::ClaimSettings(IProperty* tree)
{
    heldClaims_ = {};
    if (server_ == nullptr) {
        return;
    }
    // A claim is noted only when the server grants it, so that ReleaseSettings gives back what
    // this operation holds.
    if (GetTreeJobKind(tree) == kTraceJob && server_->TraceTypeClaim().Claim(GetTraceType(tree))) {
        heldClaims_.traceType = GetTraceType(tree);
    }
    if (CheckCategoryConflict(tree)) {
        return;
    }
    bool global = false;
    const std::string category = EventCategoryOf(tree, global);
    if (category.empty()) {
        return;
    }
    if (global && server_->GlobalCategoryClaim().Claim(category)) {
        heldClaims_.globalCategory = category;
    }
    // One category can end up in both claims: a global "System" with three events takes the global
    // and the event claim, a global "External(8)" only the global one.
    if (ClaimsEventCategory(tree, category) && server_->EventCategoryClaim().Claim(category)) {
        heldClaims_.eventCategory = category;
    }
}

void OperationEvx_t::ReleaseSettings()
{
    if (server_ != nullptr) {
        server_->TraceTypeClaim().Release(heldClaims_.traceType);
        server_->GlobalCategoryClaim().Release(heldClaims_.globalCategory);
        server_->EventCategoryClaim().Release(heldClaims_.eventCategory);
    }
    heldClaims_ = {};
}

// ---------------------------------------------------------------------------
// Event availability of trace jobs

void OperationEvx_t::NormaliseTraceEvents()
{
    IProperty* category = FindProperty(root_.get(), "Global Category");
    IProperty* first = FindProperty(category, "Event 1");
    if (first == nullptr) {
        return;
    }
    // Event k + 1 is available when events 1 to k all select something.
    bool available = EventHasSelection(first);
    for (const char* name : {"Event 2", "Event 3", "Event 4"}) {
        IProperty* event = FindProperty(category, name);
        if (event == nullptr) {
            return;
        }
        // At this point the flag covers only the events before this one; its own selection is
        // added afterwards. With events 1 and 3 selecting and event 2 empty, event 2 is available
        // but 3 and 4 are marked, because the flag never turns true again.
        MarkEventAvailability(event, available);
        available = available && EventHasSelection(event);
    }
}

bool OperationEvx_t::EventHasSelection(IProperty* node)
{
    if (node == nullptr) {
        return false;
    }
    for (const Held<IProperty>& subProperty : SubPropertiesOf(*node)) {
        const Held<IBooleanProperty> view{CastIBoolean(subProperty.get())};
        // One Boolean set directly below the node is enough. Other kinds of sub-property are
        // passed over, and deeper levels are not searched.
        if (view && view->GetValue()) {
            return true;
        }
    }
    return false;
}

void OperationEvx_t::MarkEventAvailability(IProperty* node, bool available)
{
    auto* property = dynamic_cast<Property*>(node);
    if (property == nullptr) {
        return;
    }
    const char* attribute = property->GetAttribute();
    std::string text = attribute != nullptr ? attribute : "";
    // The mark is a suffix that starts at the last '='. An unavailable "abc" becomes "abc=x", and
    // "abc" again once available. Nothing is written when the mark already fits, so repeated calls
    // do not stack suffixes.
    const std::size_t mark = text.rfind('=');
    if (mark == std::string::npos && !available) {
        property->SetAttribute((text + "=x").c_str());
    } else if (mark != std::string::npos && available) {
        property->SetAttribute(text.substr(0, mark).c_str());
    }
}

// ---------------------------------------------------------------------------
// Counters

bool OperationEvx_t::IsCounter()
{
    PLATFORM_LOG_ENTRY("EvxTrace::OperationEvx_t::IsCounter");
    return root_ && IsCounterKind(RootKind());
}

bool OperationEvx_t::GetCounter(std::uint64_t* value)
{
    PLATFORM_LOG_ENTRY("EvxTrace::OperationEvx_t::GetCounter");
    bool read = false;
    if (root_) {
        if (jobManager_ != nullptr) {
            jobManager_->UpdateJobCounter(jobId_, root_.get(), &errorCallback_);
            ApplyCountBase();
        }
        IProperty* current = FindProperty(root_.get(), "Current Count");
        if (current == nullptr) {
            ReportError(0, false, kNoCurrentCount);
        } else if (const Held<IIntegerProperty> view{CastIInteger(current)}) {
            // Reading re-arms the hardware counter; the count base carries
            // the total, so the host sees one growing count.
            const std::uint64_t count = view->GetValue();
            if (value != nullptr) {
                *value = count;
            }
            // SetCounter zeroes the property and countBase_ and may add the job anew, so the count
            // is read out before it and put back after it; the other order would lose the total.
            // If the hardware counts 40 and then 15 more, two reads give 40 and 55.
            SetCounter(0);
            SetCurrentCount(root_.get(), count);
            countBase_ = count;
            read = true;
        }
    }
    // AddEnabledJob stores the snapshot and a removal drops it, so its absence stands for an
    // operation that is not enabled. The error is queued in addition to any value read above.
    if (!snapshot_) {
        ReportError(0, false, "Unable to get the counter: The operation is not enabled");
    }
    return read;
}

bool OperationEvx_t::SetCounter(std::uint64_t value)
{
    PLATFORM_LOG_ENTRY("EvxTrace::OperationEvx_t::SetCounter");
    if (!root_) {
        return false;
    }
    if (value != 0) {
        ReportError(0, false, "Error: Cannot set a non-zero counter value");
        return false;
    }
    countBase_ = 0;
    bool set = false;
    IProperty* current = FindProperty(root_.get(), "Current Count");
    if (current == nullptr) {
        ReportError(0, false, kNoCurrentCount);
    } else if (const Held<IIntegerProperty> view{CastIInteger(current)}) {
        view->SetValue(0);
        set = true;
    }
    const std::int32_t kind = RootKind();
    // A kProfileCountersJob is not restarted here, only its property is zeroed. For the kinds
    // listed, a failed removal leaves the job as it is, and no second one is added.
    if ((kind == kCountEventJob || kind == kDataAccessCountJob || kind == kProfileCyclesJob) && jobId_ >= 0) {
        // Adding the job anew restarts the hardware count.
        const bool removed = Enable(false);
        if (removed) {
            Enable(true);
        }
        return removed;
    }
    return set;
}

bool OperationEvx_t::HasSkipCount()
{
    PLATFORM_LOG_ENTRY("EvxTrace::OperationEvx_t::HasSkipCount");
    return root_ && (FindProperty(root_.get(), "Skip Count") != nullptr ||
                     FindProperty(root_.get(), "Trigger Skip/Delay") != nullptr);
}

// ---------------------------------------------------------------------------
// Errors for the host

void OperationEvx_t::ReportError(std::int32_t code, bool flag, const char* text)
{
    errors_.push_back({text != nullptr ? text : "", flag, code});
}

void OperationEvx_t::ReportErrorCallback(void* context, std::int32_t code, bool flag, const char* text)
{
    // The context is the operation whose queue takes the error; without one the error is dropped.
    if (context != nullptr) {
        static_cast<OperationEvx_t*>(context)->ReportError(code, flag, text);
    }
}

const char* OperationEvx_t::GetLastError(bool* flag)
{
    PLATFORM_LOG_ENTRY("EvxTrace::OperationEvx_t::GetLastError");
    if (!errors_.empty()) {
        const ErrorEntry& newest = errors_.back();
        // One byte stays free for the terminator, so a longer message is cut. The text has to be
        // copied because the queue that owns it is cleared next, and the older errors go with it
        // unread. The returned buffer is overwritten by the next call.
        const std::size_t length = std::min(newest.message.size(), sizeof(lastError_) - 1);
        std::memcpy(lastError_, newest.message.data(), length);
        lastError_[length] = '\0';
        lastErrorFlag_ = newest.flag;
        errors_.clear();
    } else {
        // The flag keeps its value from the last error fetched, so callers have to tell "no error"
        // by the empty text.
        lastError_[0] = '\0';
    }
    if (flag != nullptr) {
        *flag = lastErrorFlag_;
    }
    return lastError_;
}

// ---------------------------------------------------------------------------
// Dump

void OperationEvx_t::DumpPropTree(IProperty* const* properties, unsigned count, unsigned depth)
{
    // The qualifier is needed: without it the name would find this member and not the namespace
    // function.
    EvxTrace::DumpPropTree(kDumpStyle, properties, count, depth);
}

void OperationEvx_t::DumpPropValue(IProperty* property, unsigned depth)
{
    EvxTrace::DumpPropValue(kDumpStyle, property, depth);
}

void OperationEvx_t::DumpPropAllowedValues(IProperty* property, unsigned depth)
{
    EvxTrace::DumpPropAllowedValues(kDumpStyle, property, depth);
}

void OperationEvx_t::DumpRoot()
{
    IProperty* root = root_.get();
    DumpPropTree(&root, 1, 0);
}

}  // namespace EvxTrace
