// Reading an operation's job tree: the comparison of two trees, a named
// value as text, whether the tree is a counting job, the system-trace module
// it names and the operation's own sub-operation of a module, and the marks
// of the trace event levels.
#include <string>

#include "evx_job_manager_interface.h"
#include "operation.h"
#include "operation_server.h"
#include "property_tree_helpers.h"
#include "setup_services.h"
#include "sub_operation.h"

namespace TargetOperations {

namespace {

using ReferenceCounting::Held;

// The first kind b offers, in the order boolean, integer, location, string,
// compared with a's value of that kind; true when b offers none.
bool ValuesEqual(IProperty& a, IProperty& b)
{
    // b alone picks the kind. If b is a boolean and a only a string, ours is null and the two
    // count as different.
    if (const Held<IBooleanProperty> theirs{CastIBoolean(&b)}) {
        const Held<IBooleanProperty> ours{CastIBoolean(&a)};
        return ours != nullptr && ours->GetValue() == theirs->GetValue();
    }
    if (const Held<IIntegerProperty> theirs{CastIInteger(&b)}) {
        const Held<IIntegerProperty> ours{CastIInteger(&a)};
        return ours != nullptr && ours->GetValue() == theirs->GetValue();
    }
    if (const Held<ILocationProperty> theirs{CastILocation(&b)}) {
        const Held<ILocationProperty> ours{CastILocation(&a)};
        if (ours == nullptr) {
            return false;
        }
        unsigned ourSecond = 0;
        unsigned theirSecond = 0;
        // Both calls fill their second value before && lets the seconds be compared, so the order
        // of the two tests matters.
        return ours->GetValue(&ourSecond) == theirs->GetValue(&theirSecond) && ourSecond == theirSecond;
    }
    if (const Held<IStringProperty> theirs{CastIString(&b)}) {
        const Held<IStringProperty> ours{CastIString(&a)};
        return ours != nullptr && std::string(ours->GetValue()) == theirs->GetValue();
    }
    return true;
}

}  // namespace

// Names, values and sub-properties have to agree, and sub-properties are compared by position: the
// same ones in another order make the trees unequal. Two null trees are equal, one null is not.
bool PropertyTreesEqual(IProperty* a, IProperty* b)
{
    if (a == nullptr || b == nullptr) {
        return a == b;
    }
    if (std::string(a->GetName()) != b->GetName() || !ValuesEqual(*a, *b) ||
        a->GetNumSubProperties() != b->GetNumSubProperties()) {
        return false;
    }
    const auto ours = EvxTrace::SubPropertiesOf(*a);
    const auto theirs = EvxTrace::SubPropertiesOf(*b);
    // Keeps theirs[index] in range below, even if a list is not as long as the count its property
    // gave.
    if (ours.size() != theirs.size()) {
        return false;
    }
    for (std::size_t index = 0; index < ours.size(); ++index) {
        if (!PropertyTreesEqual(ours[index].get(), theirs[index].get())) {
            return false;
        }
    }
    return true;
}

// Cross-trigger modules are reached through the server's host target, all others through the
// system profiling target. The result may be null in both cases.
IHostTarget* Operation::SystemTraceTarget(std::uint32_t code) const
{
    if (IsCrossTriggerFamily(code)) {
        return server_ != nullptr ? server_->HostTarget() : nullptr;
    }
    return ServerSetupState().systemProfilingTarget;
}

// Looks first in the operation's own list or among the shared ones, as the code's own bit says,
// and makes a sub-operation only when none is found. made is true only for a new one, which tells
// EnableSystemTraceModule to set it up.
SubOperation* Operation::SystemTraceSubOperation(std::uint32_t code, bool& made)
{
    const bool own = (code & kOwnSubOperationBit) != 0;
    made = false;
    SubOperation* subOperation = own ? FindOwnSubOperation(code) : FindSubOperation(code);
    if (subOperation == nullptr) {
        subOperation = ObtainSubOperation(code, SystemTraceTarget(code), server_);
        made = subOperation != nullptr;
        // Kept in the own list, so that the operation finds it again.
        if (made && own) {
            // This reference belongs to the list.
            subOperation->AddRef();
            subOperations_.push_back(subOperation);
        }
    }
    return subOperation;
}

// True means that the tree belongs to a system-trace module and SetProperties has nothing left to
// do. False, for no module or no sub-operation, sends the tree on to be handled as an ordinary
// job.
bool Operation::SetSystemTraceProperties(IProperty* handedBack)
{
    const std::int32_t found = GetSystemTraceModuleCode(handedBack);
    if (found == -1) {
        return false;
    }
    const auto code = static_cast<std::uint32_t>(found);
    const bool crossTrigger = IsCrossTriggerFamily(code);
    bool made = false;
    SubOperation* subOperation = SystemTraceSubOperation(code, made);
    if (subOperation == nullptr) {
        return false;
    }
    // Done on each call, for a sub-operation found as well as for a new one.
    subOperation->SetOperationServer(server_);
    subOperation->AttachAdapter(SystemTraceTarget(code));
    const std::int32_t database = server_ != nullptr ? server_->PropertyDatabase() : -1;
    // Still true after a throw: the tree is a module's and must not be converted a second time as
    // a job's.
    if (!KitCall([&] { ConvertBack(database, handedBack, rootProperty_, nullptr, nullptr); })) {
        return true;
    }
    subOperation->ApplyProperties(handedBack, rootProperty_);
    // Cross-trigger trees keep all their sub-properties; the others are cut down to the "System"
    // ones.
    if (!crossTrigger) {
        KeepSystemChoicesOnly(rootProperty_);
    }
    if (const Held<IStringProperty> type{CastIString(rootProperty_)}) {
        jobTypeText_ = type->GetValue();
    }
    return true;
}

// Brings the tree up to date and hands it out with a reference that the caller has to release. XTM
// and system-trace trees return early; only ordinary jobs get the counter update, the precise
// status and the event levels.
void Operation::GetProperties(IProperty** properties)
{
    if (properties == nullptr) {
        return;
    }
    // Reads rootProperty_ when it is called, so it has to run after GetSystemTraceTree, which may
    // put another tree in its place.
    const auto handOut = [&] {
        if (rootProperty_ != nullptr) {
            rootProperty_->AddRef();
        }
        properties[0] = rootProperty_;
    };
    if (rootProperty_ != nullptr) {
        if (ServerSetupState().systemProfilingTarget != nullptr && !systemTraceTypeRefreshed_) {
            if (IProperty* type = EvxTrace::FindProperty(rootProperty_, "Type")) {
                const std::int32_t database = server_ != nullptr ? server_->PropertyDatabase() : -1;
                KitCall([&] { UpdateSTMType(type, database); });
                // Set even if the refresh threw, so it is tried once for an operation whose tree
                // has a "Type".
                systemTraceTypeRefreshed_ = true;
            }
        }
        if (std::string(EvxTrace::GetStringProperty(rootProperty_, "Type")) == "XTM Function") {
            handOut();
            return;
        }
        if (const std::uint32_t code = FindSystemTraceModule(rootProperty_)) {
            GetSystemTraceTree(code);
            handOut();
            // Comes after the hand-out but still reaches the caller, who holds the same tree and
            // not a copy. UpdateEventLevels below relies on the same.
            if ((code & kOwnSubOperationBit) == 0) {
                LockTraceTypeWhileShared(code);
            }
            return;
        }
        // registered_ holds from a successful AddJob to RemoveJob, so jobNumber_ is a live job
        // here.
        if (registered_ && jobManager_ != nullptr) {
            const char* error = nullptr;
            jobManager_->UpdateCounter(jobNumber_, rootProperty_, &error);
        }
    }
    if (const Held<IStringProperty> status{CastIString(EvxTrace::FindProperty(rootProperty_, "Precise Status"))}) {
        status->SetValue(IsPreciseBreak() ? "Precise" : "Imprecise");
    }
    handOut();
    if (JobType() == kTraceJobType) {
        UpdateEventLevels();
    }
}

// Replaces the operation's tree with the one its sub-operation holds: first the shared
// cross-trigger tree if that is enabled, then the tree of an own sub-operation. If neither has
// one, the tree stays.
void Operation::GetSystemTraceTree(std::uint32_t code)
{
    if (IsCrossTriggerFamily(code)) {
        if (SubOperation* shared = FindSubOperation(kCrossTriggerFamily)) {
            if (IProperty* enabled = shared->CloneTreeIfEnabled()) {
                ReleaseTree(rootProperty_);
                rootProperty_ = enabled;
            }
        }
    }
    // Searched again instead of using code, because the tree may just have been replaced.
    const std::uint32_t ownCode = FindSystemTraceModule(rootProperty_);
    SubOperation* own = ownCode != 0 ? FindOwnSubOperation(ownCode) : nullptr;
    if (own != nullptr && dynamic_cast<Property*>(own->RootProperty()) != nullptr) {
        // Copied before the old tree is released, so a failed copy leaves the operation with the
        // tree it had.
        if (IProperty* copy = CloneTree(own->RootProperty())) {
            ReleaseTree(rootProperty_);
            rootProperty_ = copy;
        }
    }
}

// Keeps the host from changing the "Trace Type" while the shared sub-operation is in use for
// something else. Without a snapshot, IsEnabled alone decides.
void Operation::LockTraceTypeWhileShared(std::uint32_t code)
{
    SubOperation* shared = FindSubOperation(code);
    if (shared == nullptr) {
        return;
    }
    bool lock = shared->IsEnabled(code);
    if (lock && enabledSnapshot_ != nullptr) {
        // Locked while another module than the one the enabled tree names
        // holds the shared sub-operation.
        const std::uint32_t enabledCode = FindSystemTraceModule(enabledSnapshot_);
        // If the enabled tree names module A, asking for A leaves the type open and asking for B
        // locks it. An enabled tree with no module, or with an own one, doesn't lock either.
        lock = enabledCode != 0 && (enabledCode & kOwnSubOperationBit) == 0 && enabledCode != code;
    }
    const Held<StringProperty> traceType(CastString(EvxTrace::FindProperty(rootProperty_, "Trace Type")));
    if (traceType == nullptr) {
        return;
    }
    KitCall([&] {
        const std::string value = traceType->GetValue();
        // This call takes the opposite sense of lock from the next one. Both also run when lock is
        // false, which states the open case explicitly.
        traceType->LockValue(value.c_str(), !lock);
        DisableChildForDisabledAllowed(traceType.get(), lock);
    });
}

// -1 for no such property, 1 for locked, 0 for unavailable, 2 for neither. Locked is tested first,
// so a property that is both gives 1.
std::int32_t Operation::GetPropertyStatus(const char* name)
{
    IProperty* property = EvxTrace::FindProperty(rootProperty_, name);
    if (property == nullptr) {
        return -1;
    }
    if (property->IsLocked()) {
        return 1;
    }
    return property->IsUnavailable() ? 0 : 2;
}

// Takes the host's tree into the operation's own. A changed type first rebuilds the settings, then
// the values are converted into them, and last come the job name and the locks that depend on the
// type. Anything but exactly one root is ignored.
void Operation::SetProperties(IProperty** properties, int count)
{
    if (count != 1 || properties == nullptr) {
        return;
    }
    IProperty* handedBack = properties[0];
    if (SetSystemTraceProperties(handedBack) || server_ == nullptr) {
        return;
    }
    bool typeChanged = false;
    if (const Held<IStringProperty> handedType{CastIString(handedBack)}) {
        const std::string type = handedType->GetValue();
        if (type != jobTypeText_) {
            // The first type an operation gets is no change, so UpdateJobName leaves the name
            // alone for it.
            typeChanged = !jobTypeText_.empty();
            jobTypeText_ = type;
            // Back to the type it is enabled as: the enabled tree again.
            if (type == enabledJobTypeText_ && enabledSnapshot_ != nullptr) {
                // A copy, so that the snapshot remains for the next return to this type. The
                // values handed back are dropped on this way: the tree is again the one that was
                // enabled.
                IProperty* restored = CloneTree(enabledSnapshot_);
                if (restored != nullptr) {
                    ReleaseTree(rootProperty_);
                    rootProperty_ = restored;
                    return;
                }
            }
            // The root takes the new type and is made again for it, so that
            // the values handed back find their settings (the kit leaves the
            // roots' own values to the caller).
            if (const Held<IStringProperty> rootType{CastIString(rootProperty_)}) {
                rootType->SetValue(type.c_str());
            }
            if (auto* root = dynamic_cast<Property*>(rootProperty_)) {
                // The settings of the old type have to go before those of the new one are made.
                root->RemoveAllSubProperties();
                if (!KitCall([&] { UpdateSubProperties(server_->PropertyDatabase(), root); })) {
                    return;
                }
            }
        }
    }
    isCounter_ = IsCounterJobType();
    const std::int32_t type = JobType();
    if (rootProperty_ == nullptr) {
        lastError_ = kNullPropertyText;
        return;
    }
    const std::int32_t database = server_->PropertyDatabase();
    // The values go in first, then the settings are brought in line with them. If the first step
    // throws, the second is not run.
    if (!KitCall([&] { ConvertBack(database, handedBack, rootProperty_, nullptr, nullptr); }) ||
        !KitCall([&] { UpdateSubProperties(database, rootProperty_); })) {
        return;
    }
    if (const Held<IStringProperty> rootType{CastIString(rootProperty_)}) {
        jobTypeText_ = rootType->GetValue();
    }
    UpdateJobName(typeChanged);
    if (std::string(EvxTrace::GetStringProperty(rootProperty_, "Type")) == "XTM Function") {
        XtmOperationMaker maker = ServerSetupState().xtmOperationMaker;
        if (IXtmOperation* xtm = maker != nullptr ? maker(server_, jobManager_, true) : nullptr) {
            xtm->MarkUnavailableFunctions(rootProperty_);
            xtm->Release();
        }
        return;
    }
    if (type == kTraceJobType) {
        UpdateEventLevels();
    } else if (type == kCountEventJobType) {
        LockSignalTypeForCycles();
    }
}

// The job name follows the job type until it differs from the remembered one; from then on it is
// left alone. With "A" remembered, a host that sends "mine" sets jobNameEdited_, and later type
// changes keep "mine". While jobNameText_ is empty no edit is noticed.
void Operation::UpdateJobName(bool typeChanged)
{
    const std::string name = EvxTrace::GetStringProperty(rootProperty_, "Job Name");
    if (!jobNameText_.empty() && jobNameText_ != name) {
        jobNameEdited_ = true;
        jobNameText_ = name;
    }
    if (!jobNameEdited_ && typeChanged) {
        const Held<IStringProperty> jobName(CastIString(EvxTrace::FindProperty(rootProperty_, "Job Name")));
        if (jobName != nullptr) {
            jobName->SetValue(jobTypeText_.c_str());
            jobNameText_ = jobTypeText_;
        }
    }
}

void Operation::LockSignalTypeForCycles()
{
    const Held<StringProperty> signalType(CastString(EvxTrace::FindProperty(rootProperty_, "Signal Type")));
    if (signalType == nullptr) {
        return;
    }
    const bool cycles = EvxTrace::GetBooleanProperty(rootProperty_, "CPU execution clock cycles") ||
                        EvxTrace::GetBooleanProperty(rootProperty_, "CPU Cycles");
    // Lifted first, so that a job that no longer counts cycles gets a writable signal type again.
    // For cycles the value is set before the lock goes back on.
    signalType->SetReadOnly(false);
    if (cycles) {
        signalType->SetValue("Level High");
        signalType->SetReadOnly(true);
    }
}

// Answers 0 when text was written and 1 when not, in which case text is left alone. The first kind
// the property offers decides the form; a location of 0xFFFFFFF0 reads "-16".
std::int32_t Operation::GetPropertyValueText(const char* name, std::string& text)
{
    constexpr std::int32_t kWritten = 0;
    constexpr std::int32_t kNotWritten = 1;
    if (jobManager_ == nullptr) {
        return kNotWritten;
    }
    // Refreshes the tree before it is read. It also raises haltUpdates_, although no halt took
    // place.
    HaltUpdate();
    jobManager_->UpdateJobs();
    IProperty* property = EvxTrace::FindProperty(rootProperty_, name);
    if (property == nullptr) {
        return kNotWritten;
    }
    if (const Held<IBooleanProperty> value{CastIBoolean(property)}) {
        text = value->GetValue() ? "true" : "false";
    } else if (const Held<IIntegerProperty> integer{CastIInteger(property)}) {
        text = std::to_string(integer->GetValue());
    } else if (const Held<ILocationProperty> location{CastILocation(property)}) {
        // The address as the host always saw it: signed.
        text = std::to_string(static_cast<std::int32_t>(location->GetValue(nullptr)));
    } else if (const Held<IStringProperty> string{CastIString(property)}) {
        text = string->GetValue();
    } else {
        return kNotWritten;
    }
    return kWritten;
}

// Profile cycles jobs are not counted as counters here, though AddJob sets their count to 0 as
// well.
bool Operation::IsCounterJobType()
{
    if (jobManager_ == nullptr) {
        return false;
    }
    const Held<IStringProperty> type(CastIString(rootProperty_));
    if (type == nullptr) {
        return false;
    }
    const std::int32_t code = jobManager_->GetJobType(type->GetValue());
    return code == kCountEventJobType || code == kDataCountJobType;
}

// Searches the tree by number, not by name, and returns the first hit in table order. 0 means
// none, which lets callers use the result as a condition; the root record is passed over.
std::uint32_t Operation::FindSystemTraceModule(IProperty* tree)
{
    if (tree == nullptr || jobManager_ == nullptr) {
        return 0;
    }
    // Has to come before the loop, which reads the table from the shared set-up state.
    SelectFunctionTable();
    for (const FunctionRecord& record : ServerSetupState().functionTable) {
        if (record.number != kFunctionRoot && jobManager_->FindPropertyByKind(tree, record.number) != nullptr) {
            return record.number;
        }
    }
    return 0;
}

// Finds the module by the text of "STM Trace Type" or, only if that is absent, of "Type". Here
// none is -1, not the 0 of FindSystemTraceModule, and the root record is not passed over.
std::int32_t Operation::GetSystemTraceModuleCode(IProperty* tree)
{
    constexpr std::int32_t kNoModule = -1;
    IProperty* named = EvxTrace::FindProperty(tree, "STM Trace Type");
    if (named == nullptr) {
        named = EvxTrace::FindProperty(tree, "Type");
    }
    const Held<IStringProperty> text(CastIString(named));
    if (text == nullptr) {
        return kNoModule;
    }
    SelectFunctionTable();
    for (const FunctionRecord& record : ServerSetupState().functionTable) {
        if (record.functionName == text->GetValue()) {
            return static_cast<std::int32_t>(record.number);
        }
    }
    return kNoModule;
}

// With sub-properties "System" and "Other" only "System" is attached again. A root with fewer than
// two is left as it is, even if its only one is not "System".
void Operation::KeepSystemChoicesOnly(IProperty* root)
{
    auto* node = dynamic_cast<Property*>(root);
    if (node == nullptr || node->GetNumSubProperties() < 2) {
        return;
    }
    // Held while the root lets go of them.
    const auto subProperties = EvxTrace::SubPropertiesOf(*node);
    node->RemoveAllSubProperties();
    for (const Held<IProperty>& subProperty : subProperties) {
        const Held<IStringProperty> text(CastIString(subProperty.get()));
        if (text != nullptr && std::string(text->GetValue()) == "System") {
            node->AttachSubProperty(dynamic_cast<IAttachableProperty*>(subProperty.get()));
        }
    }
}

namespace {

// A boolean sub-property of the level is ticked.
bool AnyChoiceSelected(IProperty& level)
{
    // Looks at the direct sub-properties only, not at what lies below them.
    for (const Held<IProperty>& choice : EvxTrace::SubPropertiesOf(level)) {
        const Held<IBooleanProperty> value(CastIBoolean(choice.get()));
        if (value != nullptr && value->GetValue()) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Opens each event level only if every level before it has a choice ticked. With a choice in
// "Event 1" and none in "Event 2", level 2 is open and levels 3 and 4 are closed. The first
// missing level ends the walk.
void Operation::UpdateEventLevels()
{
    IProperty* category = EvxTrace::FindProperty(rootProperty_, "Global Category");
    IProperty* first = EvxTrace::FindProperty(category, "Event 1");
    if (first == nullptr) {
        return;
    }
    bool selected = AnyChoiceSelected(*first);
    for (const char* name : {"Event 2", "Event 3", "Event 4"}) {
        IProperty* level = EvxTrace::FindProperty(category, name);
        if (level == nullptr) {
            return;
        }
        MarkEventLevel(level, selected);
        // Once selected is false it stays false, which closes all later levels whatever is ticked
        // in them. "Event 4" is the last, so its choices decide nothing.
        if (selected && std::string(name) != "Event 4") {
            selected = AnyChoiceSelected(*level);
        }
    }
}

// The mark is the "=x" at the end of the description: closing turns "Event 3" into "Event 3=x",
// and opening cuts from the last '='. A level already in the wanted state is left alone, so
// repeated calls add no second mark.
void Operation::MarkEventLevel(IProperty* level, bool open)
{
    auto* property = dynamic_cast<Property*>(level);
    if (property == nullptr) {
        return;
    }
    const std::string description = property->GetDescription();
    const std::string::size_type mark = description.rfind('=');
    if (mark != std::string::npos && open) {
        property->SetDescription(description.substr(0, mark).c_str());
    } else if (mark == std::string::npos && !open) {
        property->SetDescription((description + "=x").c_str());
    }
}

// Adds no reference for the caller: the sub-operation stays held by the list.
SubOperation* Operation::FindOwnSubOperation(std::uint32_t moduleCode)
{
    for (SubOperation* subOperation : subOperations_) {
        if (subOperation->GetModuleId() == moduleCode) {
            return subOperation;
        }
    }
    return nullptr;
}

}  // namespace TargetOperations
