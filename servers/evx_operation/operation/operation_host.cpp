// The operation's host questions (precise breakpoints, counters, watch
// points, halts, changes while running), the setters of single values of the
// job tree and the addition and removal of its job.
#include <cstring>

#include "cpu_roles.h"
#include "disabled_item.h"
#include "evx_job_manager_interface.h"
#include "operation.h"
#include "operation_server.h"
#include "processor_family.h"
#include "property_tree_helpers.h"

namespace TargetOperations {

namespace {

using ReferenceCounting::Held;

constexpr const char* kBreakpointText = "Breakpoint";
constexpr const char* kNonZeroCounterText = "Error: Can not set a non-zero counter value";

// The boolean value of the property; none when it is absent or no boolean.
enum class Flag { kAbsent, kNotBoolean, kFalse, kTrue };

// Absent and not boolean are kept apart from false because IsPreciseProgramBreak draws different
// conclusions from them.
Flag ReadFlag(IProperty* root, const char* name)
{
    IProperty* property = EvxTrace::FindProperty(root, name);
    if (property == nullptr) {
        return Flag::kAbsent;
    }
    const Held<IBooleanProperty> value(CastIBoolean(property));
    if (value == nullptr) {
        return Flag::kNotBoolean;
    }
    return value->GetValue() ? Flag::kTrue : Flag::kFalse;
}

}  // namespace

// The cast decides the width: CastILocation serves the 32-bit address and CastILocation2 the
// 64-bit one. Without a location, or with a null address, nothing is written, and the callers
// still answer true.
template <typename Location, typename Address>
void Operation::ReadLocation(Location* (*cast)(IProperty*), Address* address) const
{
    const Held<Location> location(cast(EvxTrace::FindProperty(rootProperty_, "Location")));
    if (location != nullptr && address != nullptr) {
        *address = location->GetValue(nullptr);
    }
}

// Compares by content with PropertyTreesEqual. An operation has one root, so two or more
// properties on the other side can't be equal, and a side without a tree equals only another
// without one.
bool Operation::IsEqual(IPropertyDescribed* other)
{
    if (other == nullptr) {
        return false;
    }
    const unsigned count = other->GetNumProperties();
    if (count >= 2) {
        return false;
    }
    IProperty* theirs = nullptr;
    if (count == 1) {
        other->GetProperties(&theirs);
    }
    // Takes over the reference that GetProperties handed out, so it is given back on each return
    // below.
    const Held<IProperty> held(theirs);
    if (rootProperty_ == nullptr || theirs == nullptr) {
        return rootProperty_ == theirs;
    }
    return PropertyTreesEqual(rootProperty_, theirs);
}

// Judged from the tree alone, without the job manager, unlike IsPreciseBreak. outputTrigger adds
// the test of "Generate Output Trigger", which only the 32-bit query asks for.
bool Operation::IsPreciseProgramBreak(bool outputTrigger) const
{
    if (rootProperty_ == nullptr || JobType() != kBreakpointJobType) {
        return false;
    }
    // A breakpoint without "Halt CPU" is precise whatever else it sets.
    const Flag halt = ReadFlag(rootProperty_, "Halt CPU");
    if (halt == Flag::kAbsent) {
        return true;
    }
    // "Drive EMU Pin" has to be there and be false: a tree that lacks it is not precise once it
    // has "Halt CPU".
    bool precise = halt == Flag::kTrue && ReadFlag(rootProperty_, "Drive EMU Pin") == Flag::kFalse;
    if (precise && outputTrigger) {
        const Flag trigger = ReadFlag(rootProperty_, "Generate Output Trigger");
        // Only a boolean trigger counts. If it is absent or of another kind, the answer found so
        // far stands.
        if (trigger == Flag::kTrue || trigger == Flag::kFalse) {
            precise = trigger == Flag::kFalse;
        }
    }
    return precise;
}

bool Operation::IsPrecisePCBreak(std::uint32_t* address)
{
    if (!IsPreciseProgramBreak(true)) {
        return false;
    }
    ReadLocation(CastILocation, address);
    return true;
}

bool Operation::IsPrecisePCBreak(std::uint64_t* address)
{
    if (!IsPreciseProgramBreak(false)) {
        return false;
    }
    ReadLocation(CastILocation2, address);
    return true;
}

// Makes the tree a breakpoint, if it isn't one yet, and tells whether a precise break can be set
// in it. An existing breakpoint is left as it is and gives the answer of IsPreciseBreak.
bool Operation::MakePreciseBreakTree()
{
    if (rootProperty_ == nullptr) {
        return false;
    }
    if (JobType() == kBreakpointJobType) {
        return IsPreciseBreak();
    }
    const std::int32_t database = server_ != nullptr ? server_->PropertyDatabase() : -1;
    IProperty* breakpoint = nullptr;
    if (!KitCall([&] { breakpoint = GetPropertyFromDB(database, "Breakpoint"); }) || breakpoint == nullptr) {
        return false;
    }
    // Only proves that the database has breakpoints.
    breakpoint->Release();
    const Held<StringProperty> root(CastString(rootProperty_));
    if (root == nullptr) {
        return false;
    }
    root->SetValue(kBreakpointText);
    root->NotifyChanged();
    // The operation's own type follows its tree, so that it is asked and
    // enabled as the breakpoint it now is.
    jobTypeText_ = root->GetValue();
    // Gives the root the settings of a breakpoint, among them the "Location" that
    // SetPreciseBreakAt looks for next. A throw here does not change the answer.
    KitCall([&] { UpdateSubProperties(database, rootProperty_); });
    return true;
}

// The tree has to be a breakpoint before "Location" is looked up, since another job type may not
// have one. A false answer can therefore come after the tree has already changed its type.
template <typename Location, typename Address>
bool Operation::SetPreciseBreakAt(Location* (*cast)(IProperty*), Address address)
{
    if (!MakePreciseBreakTree()) {
        return false;
    }
    IProperty* location = EvxTrace::FindProperty(rootProperty_, "Location");
    if (location == nullptr) {
        return false;
    }
    if (const Held<Location> value{cast(location)}) {
        value->SetValue(address, 0);
    }
    // Reaches each location in the tree, not just the one named "Location", and sets its second
    // value to 0.
    ApplyLocationToTree(rootProperty_, static_cast<std::uint32_t>(address), 0);
    precisePcAddress_ = address;
    return true;
}

bool Operation::SetPrecisePCBreak(std::uint32_t address)
{
    return SetPreciseBreakAt(CastILocation, address);
}

bool Operation::SetPrecisePCBreak(std::uint64_t address)
{
    return SetPreciseBreakAt(CastILocation2, address);
}

// A counter can only be reset. A live counting job is killed and made again; the answer itself
// comes only from writing 0 to "Current Count", so a tree without that value gives false.
bool Operation::SetCounter(std::uint64_t value)
{
    if (value != 0) {
        lastError_ = kNonZeroCounterText;
        return false;
    }
    if (jobManager_ == nullptr) {
        return false;
    }
    const std::int32_t type = JobType();
    if ((type == kCountEventJobType || type == kDataCountJobType) && jobNumber_ >= 0) {
        // Kept because the kill sets jobNumber_ to -2. For job 4, SubmitJob(false) kills it and
        // SubmitJob(true) passes 4 back to CreateJob.
        const std::int32_t remembered = jobNumber_;
        if (SubmitJob(false, true, -1)) {
            SubmitJob(true, false, remembered);
        }
    }
    const Held<IIntegerProperty> count(CastIInteger(EvxTrace::FindProperty(rootProperty_, "Current Count")));
    return count != nullptr && count->SetValue(0);
}

// Depends on the target and the job type only, so an operation that is not enabled gets the same
// answer as an enabled one.
bool Operation::CanDetectHalt()
{
    if (server_ == nullptr || server_->HostTarget() == nullptr ||
        !IsLumenToolsFamily(server_->HostTarget(), InstalledCpuRoles())) {
        return false;
    }
    const std::int32_t type = JobType();
    return type == kBreakpointJobType || type == kChainedBreakpointJobType || type == kWatchpointJobType;
}

bool Operation::IsModifiableWhileRunning()
{
    // A system-trace tree is modifiable without asking the job manager, and so even when there is
    // none.
    if (EvxTrace::FindProperty(rootProperty_, "STM Trace Type") != nullptr) {
        return true;
    }
    return jobManager_ != nullptr && jobManager_->IsModifiableWhileRunning();
}

bool Operation::IsModifiableRegardlessOfExecution()
{
    // The qualified name keeps to this class's own answer, even where a derived class overrides
    // the method.
    return Operation::IsModifiableWhileRunning();
}

// The flags are only ever set to true, never cleared, so the caller has to start them at false.
// Either may be null.
bool Operation::IsWatchpoint(bool* read, bool* write)
{
    if (JobType() != kWatchpointJobType) {
        return false;
    }
    const auto set = [](bool* flag) {
        if (flag != nullptr) {
            *flag = true;
        }
    };
    const std::string memory = EvxTrace::GetStringProperty(rootProperty_, "Memory");
    // A "Memory" text outranks the two booleans. "Read" sets read, and each other text sets write;
    // only without a text can both flags be set, from "Memory Read" and "Memory Write".
    if (memory.empty()) {
        if (EvxTrace::GetBooleanProperty(rootProperty_, "Memory Read")) {
            set(read);
        }
        if (EvxTrace::GetBooleanProperty(rootProperty_, "Memory Write")) {
            set(write);
        }
    } else if (memory == "Read") {
        set(read);
    } else {
        set(write);
    }
    return true;
}

// Walks the whole tree below node, node included, and passes over properties that are no location.
void Operation::ApplyLocationToTree(IProperty* node, std::uint32_t address, std::uint32_t second)
{
    if (node == nullptr) {
        return;
    }
    if (const Held<ILocationProperty> location{CastILocation(node)}) {
        location->SetValue(address, second);
    }
    for (const Held<IProperty>& subProperty : EvxTrace::SubPropertiesOf(*node)) {
        ApplyLocationToTree(subProperty.get(), address, second);
    }
}

// Writes the type into the root and then hands that same root to SetProperties as a host would.
// There the text differs from jobTypeText_, which makes the settings anew for the type.
void Operation::ChangeJobType(const char* jobType)
{
    const Held<IStringProperty> type(CastIString(rootProperty_));
    if (type == nullptr || jobType == nullptr) {
        return;
    }
    type->SetValue(jobType);
    IProperty* root = rootProperty_;
    SetProperties(&root, 1);
}

bool Operation::SetStringValue(const char* name, const char* text)
{
    const Held<IStringProperty> value(CastIString(EvxTrace::FindProperty(rootProperty_, name)));
    return value != nullptr && value->SetValue(text);
}

bool Operation::SetLocationValue(const char* name, std::uint32_t address)
{
    const Held<ILocationProperty> value(CastILocation(EvxTrace::FindProperty(rootProperty_, name)));
    if (value == nullptr) {
        return false;
    }
    unsigned page = 0;
    // Read only for the page, which is written back with the new address so that it is not lost.
    value->GetValue(&page);
    return value->SetValue(address, page);
}

bool Operation::SetIntegerValue(const char* name, std::uint64_t value)
{
    return EvxTrace::SetIntegerValue(EvxTrace::FindProperty(rootProperty_, name), value);
}

bool Operation::SetBooleanValue(const char* name, bool value)
{
    return EvxTrace::SetBooleanValue(EvxTrace::FindProperty(rootProperty_, name), value);
}

// The bare way to the job manager: unlike AddJob and RemoveJob it checks no conflicts and records
// nothing with the server. Without a job manager, or when there is no job to remove, it succeeds.
bool Operation::SubmitJob(bool add, bool jobFlag, std::int32_t jobNumber)
{
    if (jobManager_ == nullptr) {
        return true;
    }
    const char* error = nullptr;
    if (!add) {
        if (jobNumber_ < 0) {
            return true;
        }
        jobManager_->KillJob(jobNumber_, &error, true);
        // Set whether or not the kill reported an error, whereas RemoveJob keeps the number in
        // that case.
        jobNumber_ = -2;
        if (error != nullptr) {
            // With the enabled type and snapshot gone, SetProperties can no longer bring back the
            // enabled tree.
            enabledJobTypeText_.clear();
            if (enabledSnapshot_ != nullptr) {
                enabledSnapshot_->Release();
                enabledSnapshot_ = nullptr;
            }
            return false;
        }
        return true;
    }
    DisabledItem* item = nullptr;
    const std::int32_t job = jobManager_->CreateJob(rootProperty_, &item, &error, jobFlag, jobNumber);
    // The operation keeps no item: the job is taken off it, and an item that
    // still holds a job (or came with a failure) goes all the same.
    if (item != nullptr && item->RemoveJob(job) != 0) {
        delete item;
    }
    if (job < 0 || error != nullptr) {
        jobNumber_ = -1;
        return false;
    }
    // A job made with jobFlag set leaves no number behind, so the operation does not count as
    // having a live job.
    jobNumber_ = jobFlag ? -1 : job;
    return true;
}

bool Operation::IsWithData()
{
    return jobManager_ != nullptr && std::strcmp(EvxTrace::GetStringProperty(rootProperty_, "With Data"), "Yes") == 0;
}

// Goes by the type the job was enabled with, not by the tree's present type. Only the text "No"
// counts, so a "With Data" that is neither "Yes" nor "No" makes this and IsWithData both false.
bool Operation::IsWatchpointWithoutData()
{
    return (enabledJobTypeText_ == "Watch Point" || enabledJobTypeText_ == "Watchpoint") &&
           std::strcmp(EvxTrace::GetStringProperty(rootProperty_, "With Data"), "No") == 0;
}

}  // namespace TargetOperations
