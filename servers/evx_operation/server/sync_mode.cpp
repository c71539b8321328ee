// The server's synchronous run and global breakpoints (SyncSetup): how the
// CPUs of a group halt together, run together, and let one step past a
// breakpoint. The SMP CPU name of the device's cross-triggering module
// chooses the way:
// - "": a "Global Breakpoint" job of lumen, added and removed through a job
//   manager interface made for the one call;
// - "XTRIG": the same job, with the server database's "Global Breakpoint"
//   template switched on (and locked) or off;
// - any other name: the process-wide cross-trigger sub-operation, whose
//   channels are claimed ("Channel <n>" of the unit-routes kind for global
//   breakpoints, of the cross-unit kind for sync run), whose route named
//   after the SMP CPU name is ticked, and whose units are programmed.
// A slot answers null on success, else a text that stays valid until the
// next call that writes it.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "cross_trigger_fun.h"
#include "evx_job_manager_interface.h"
#include "operation_server.h"
#include "property_tree_helpers.h"
#include "setup_services.h"
#include "sub_operation.h"

namespace TargetOperations {

namespace {

using ReferenceCounting::Held;

constexpr const char* kNoGroupText = "The CPU cannot participate in cross triggering for this group";
constexpr const char* kNoChannelsText = "Channels required for sync run or halt are not available";
constexpr const char* kSetFailedText = "Set global breakpoint failed";
constexpr const char* kXtrigName = "XTRIG";
constexpr const char* kClaimedText = "CTI TOP";
constexpr const char* kFreeText = "CTI TOP X";
constexpr std::uint32_t kFreeChannel = 0;
constexpr std::uint32_t kRouteKindMask = 0xFFFF0000;

// The process-wide texts: the step text (what the step, rearm and sync-run
// calls report) and the job text (what the job manager reported for the
// global-breakpoint job).
std::string& StepText()
{
    static std::string* text = new std::string;
    return *text;
}

std::string& JobText()
{
    static std::string* text = new std::string;
    return *text;
}

// The text as a slot answers it: null for "".
const char* Answer(const std::string& text)
{
    return text.empty() ? nullptr : text.c_str();
}

std::string ChannelName(std::int32_t channel)
{
    return "Channel " + std::to_string(channel);
}

bool Lists(const std::vector<std::int32_t>& channels, std::int32_t channel)
{
    return std::find(channels.begin(), channels.end(), channel) != channels.end();
}

// A job manager interface for the target's device name, for one call; null
// without a target or a device name, or when it cannot be made.
Held<JobManagerInterface> TemporaryJobManager(IHostTarget* target)
{
    if (target == nullptr) {
        return nullptr;
    }
    try {
        const std::optional<std::string> name = DeviceName(target);
        if (!name) {
            return nullptr;
        }
        return Held<JobManagerInterface>(new JobManagerInterface(name->c_str()));
    } catch (...) {
        return nullptr;
    }
}

// Adds lumen's "Global Breakpoint" job, its number into job, or removes the
// job of that number (job -1); the job manager's text becomes the job text,
// as the answer.
const char* SwitchGlobalBreakpointJob(JobManagerInterface& jobs, bool enable, std::int32_t& job)
{
    const char* error = nullptr;
    if (enable) {
        job = jobs.CreateGlobalBreakpointJob(&error);
    } else {
        jobs.KillJob(job, &error, false);
        job = -1;
    }
    JobText() = error != nullptr ? error : "";
    return Answer(JobText());
}

bool HasCrossTriggerRecord()
{
    SelectFunctionTable();
    for (const FunctionRecord& record : ServerSetupState().functionTable) {
        if (record.number == CROSS_TRIGGER_MODULE) {
            return true;
        }
    }
    return false;
}

// The number of sub-properties of the sub-operation's "Type": the channel
// numbers the searches go through.
std::int32_t ChannelCount(SubOperation& crossTrigger)
{
    auto* type = dynamic_cast<Property*>(crossTrigger.GetProperty("Type"));
    return type != nullptr ? static_cast<std::int32_t>(type->GetNumSubProperties()) : 0;
}

// The first channel below the count that the list holds and whose
// property's identifier word is the kind; the last name tried goes to name.
bool FindClaimedChannel(SubOperation& crossTrigger, const std::vector<std::int32_t>& channels, std::uint32_t kind,
                        std::string& name)
{
    const std::int32_t count = ChannelCount(crossTrigger);
    for (std::int32_t channel = 0; channel < count; ++channel) {
        if (!Lists(channels, channel)) {
            continue;
        }
        name = ChannelName(channel);
        if (crossTrigger.GetPropertyState(name.c_str()) == kind) {
            return true;
        }
    }
    return false;
}

// The first of the list's channels, in the list's order and below the
// count, that is free.
bool FindFreeChannel(SubOperation& crossTrigger, const std::vector<std::int32_t>& channels, std::string& name)
{
    const std::int32_t count = ChannelCount(crossTrigger);
    for (std::int32_t index = 0; index < count && static_cast<std::size_t>(index) < channels.size(); ++index) {
        const std::string candidate = ChannelName(channels[static_cast<std::size_t>(index)]);
        if (crossTrigger.GetPropertyState(candidate.c_str()) == kFreeChannel) {
            name = candidate;
            return true;
        }
    }
    return false;
}

void AllowOnly(Held<StringProperty> channel, const char* text)
{
    if (channel != nullptr) {
        channel->ClearAllowedValues();
        channel->AddAllowedValue(text);
    }
}

// The database's channel of that name and kind offers "CTI TOP" alone, its
// free one "CTI TOP X" (swapped: the other way round).
void ClaimChannel(SubOperation& crossTrigger, const std::string& name, std::uint32_t kind, bool swapped)
{
    const std::int32_t database = crossTrigger.PropertyDatabase();
    AllowOnly(Held<StringProperty>(CastString(GetPropertyFromDBByNameEnum_noClone(database, name.c_str(), kind))),
              swapped ? kFreeText : kClaimedText);
    AllowOnly(Held<StringProperty>(CastString(GetPropertyFromDBByNameEnum_noClone(database, name.c_str(), kFreeChannel))),
              swapped ? kClaimedText : kFreeText);
}

// The template keeps every sub-property but the channel of that name.
void NarrowTypeTemplate(IProperty* typeTemplate, const std::string& channelName)
{
    auto* type = dynamic_cast<Property*>(typeTemplate);
    if (type == nullptr) {
        return;
    }
    std::vector<Held<IProperty>> kept;
    for (Held<IProperty>& subProperty : EvxTrace::SubPropertiesOf(*type)) {
        if (channelName != subProperty->GetName()) {
            kept.push_back(std::move(subProperty));
        }
    }
    type->RemoveAllSubProperties();
    for (const Held<IProperty>& subProperty : kept) {
        if (auto* attachable = dynamic_cast<IAttachableProperty*>(subProperty.get())) {
            type->AttachSubProperty(attachable);
        }
    }
}

// The sub-operation's tree becomes the database's "Type" template without
// the channel.
void ApplyTypeTemplate(SubOperation& crossTrigger, const std::string& channelName)
{
    IProperty* typeTemplate = GetPropertyFromDB_noClone(crossTrigger.PropertyDatabase(), "Type");
    if (typeTemplate != nullptr) {
        NarrowTypeTemplate(typeTemplate, channelName);
        crossTrigger.UpdateProperties(typeTemplate);
    }
}

// A channel of the global breakpoints that no ticked unit route uses any
// more is given back.
void ReleaseChannel(SubOperation& crossTrigger, const std::string& name)
{
    IProperty* channel = crossTrigger.GetProperty(name.c_str());
    if (channel != nullptr) {
        bool used = false;
        for (const Held<IProperty>& subProperty : EvxTrace::SubPropertiesOf(*channel)) {
            const Held<IBooleanProperty> flag{CastIBoolean(subProperty.get())};
            auto* route = dynamic_cast<Property*>(subProperty.get());
            used = used || (flag != nullptr && route != nullptr && flag->GetValue() &&
                            (static_cast<std::uint32_t>(route->GetId()) & kRouteKindMask) == kUnitRoutesChannel);
        }
        if (used) {
            return;
        }
    }
    ClaimChannel(crossTrigger, name, kUnitRoutesChannel, true);
    NarrowTypeTemplate(GetPropertyFromDB_noClone(crossTrigger.PropertyDatabase(), "Type"), name);
}

// The database's property named after the SMP CPU name with that
// identifier word takes the value, when it is a boolean.
void SetDatabaseRoute(SubOperation& crossTrigger, const std::string& smpCpuName, std::uint32_t cpuId, bool value)
{
    const Held<BooleanProperty> route{CastBoolean(
        GetPropertyFromDBByNameEnum_noClone(crossTrigger.PropertyDatabase(), smpCpuName.c_str(), cpuId))};
    if (route != nullptr) {
        route->SetValue(value);
    }
}

}  // namespace

SubOperation* OperationServer::CrossTriggerSubOperation(bool make)
{
    if (SubOperation* found = FindSubOperation(CROSS_TRIGGER_MODULE)) {
        return found;
    }
    if (!make) {
        return nullptr;
    }
    try {
        return ObtainSubOperation(CROSS_TRIGGER_MODULE, target_, this);
    } catch (...) {
        return nullptr;
    }
}

const char* OperationServer::SetSyncHalt(bool enable, unsigned group)
{
    if (smpCpuName_.empty()) {
        const Held<JobManagerInterface> jobs = TemporaryJobManager(target_);
        if (jobs == nullptr) {
            return kSetFailedText;
        }
        return SwitchGlobalBreakpointJob(*jobs, enable, globalBreakpointJob_);
    }
    const ChannelGroupRecord* record = nullptr;
    for (const ChannelGroupRecord& candidate : globalBreakpointGroups_) {
        if (static_cast<unsigned>(candidate.group) == group) {
            record = &candidate;
            break;
        }
    }
    if (record == nullptr) {
        return kNoGroupText;
    }
    if (smpCpuName_ == kXtrigName) {
        return SetGlobalBreakpointTemplate(enable);
    }
    if (!HasCrossTriggerRecord()) {
        return kSetFailedText;
    }
    SubOperation* crossTrigger = CrossTriggerSubOperation(true);
    if (crossTrigger == nullptr) {
        return kNoSyncModeText;
    }
    std::string channel;
    const bool claimed = FindClaimedChannel(*crossTrigger, record->channels, kUnitRoutesChannel, channel);
    if (!claimed && enable) {
        if (!FindFreeChannel(*crossTrigger, record->channels, channel)) {
            return kNoChannelsText;
        }
        ClaimChannel(*crossTrigger, channel, kUnitRoutesChannel, false);
    }
    SetDatabaseRoute(*crossTrigger, smpCpuName_, globalBreakpointCpuId_, enable);
    if (!enable) {
        crossTrigger->SetBooleanProperty(smpCpuName_.c_str(), globalBreakpointCpuId_, false);
        ReleaseChannel(*crossTrigger, channel);
    }
    ApplyTypeTemplate(*crossTrigger, channel);
    crossTrigger->SetBooleanProperty(smpCpuName_.c_str(), globalBreakpointCpuId_, enable);
    crossTrigger->SetActive(enable);
    crossTrigger->Program(enable, nullptr, StepText());
    globalBreakpointJob_ = enable ? 0 : -1;
    return nullptr;
}

const char* OperationServer::SetGlobalBreakpointTemplate(bool enable)
{
    const Held<BooleanProperty> flag{CastBoolean(GetPropertyFromDB_noClone(database_, "Global Breakpoint"))};
    if (flag == nullptr || target_ == nullptr) {
        return nullptr;
    }
    const Held<JobManagerInterface> jobs = TemporaryJobManager(target_);
    if (jobs == nullptr) {
        return nullptr;
    }
    if (enable) {
        flag->SetValue(true);
        flag->SetReadOnly(true);
    } else {
        // Unlocked first: a locked template refuses its new value.
        flag->SetReadOnly(false);
        flag->SetValue(false);
    }
    return SwitchGlobalBreakpointJob(*jobs, enable, globalBreakpointJob_);
}

bool OperationServer::QuerySyncFlag()
{
    return false;
}

const char* OperationServer::SetSyncRun()
{
    return SetGlobalBreakpoint(1);
}

const char* OperationServer::SetGlobalBreakpoint(unsigned flag)
{
    if (smpCpuName_.empty() || smpCpuName_ == kXtrigName || syncGroups_.empty() || syncGroups_.front().channels.empty()) {
        return nullptr;
    }
    SubOperation* crossTrigger = CrossTriggerSubOperation(true);
    if (crossTrigger == nullptr) {
        return kNoSyncModeText;
    }
    crossTrigger->SetModuleId(flag == 1 ? SYNC_SET_CODE : SYNC_CLEAR_CODE);
    const std::vector<std::int32_t>& channels = syncGroups_.front().channels;
    std::string channel;
    if (!FindClaimedChannel(*crossTrigger, channels, kCrossUnitRoutesChannel, channel)) {
        if (!FindFreeChannel(*crossTrigger, channels, channel)) {
            return kNoChannelsText;
        }
        ClaimChannel(*crossTrigger, channel, kCrossUnitRoutesChannel, false);
    }
    SetDatabaseRoute(*crossTrigger, smpCpuName_, syncCpuId_, true);
    ApplyTypeTemplate(*crossTrigger, channel);
    crossTrigger->SetBooleanProperty(smpCpuName_.c_str(), syncCpuId_, true);
    // Marked for the programming sync run asks for; nothing is written yet.
    crossTrigger->SetActive(true);
    return nullptr;
}

const char* OperationServer::QuerySyncText()
{
    if (SubOperation* crossTrigger = CrossTriggerSubOperation(false)) {
        crossTrigger->Program(true, nullptr, StepText());
    }
    return Answer(StepText());
}

const char* OperationServer::ClearSyncRun()
{
    StepText().clear();
    if (globalBreakpointJob_ < 0) {
        return nullptr;
    }
    if (smpCpuName_ == kXtrigName) {
        if (const char* text = SetGlobalBreakpointTemplate(false)) {
            StepText() = text;
            return Answer(StepText());
        }
        return SetGlobalBreakpointTemplate(true);
    }
    if (SubOperation* crossTrigger = CrossTriggerSubOperation(false)) {
        crossTrigger->SyncHook();
    }
    return Answer(StepText());
}

const char* OperationServer::StepPastBreakpoint(bool finish)
{
    StepText().clear();
    if (globalBreakpointJob_ < 0) {
        return nullptr;
    }
    if (smpCpuName_.empty() && target_ != nullptr) {
        if (const Held<JobManagerInterface> jobs = TemporaryJobManager(target_)) {
            const char* error = nullptr;
            if (finish) {
                globalBreakpointJob_ = jobs->CreateGlobalBreakpointJob(&error);
            } else {
                // The number stays, for the finish to add the job again.
                jobs->KillJob(globalBreakpointJob_, &error, false);
            }
            if (error != nullptr) {
                StepText() = error;
            }
        }
    } else if (smpCpuName_ == kXtrigName) {
        const std::int32_t job = globalBreakpointJob_;
        if (const char* text = SetGlobalBreakpointTemplate(finish)) {
            StepText() = text;
            return Answer(StepText());
        }
        if (!finish) {
            globalBreakpointJob_ = job;
        }
        return nullptr;
    }
    if (SubOperation* crossTrigger = CrossTriggerSubOperation(false)) {
        crossTrigger->Program(finish, nullptr, StepText());
    }
    return Answer(StepText());
}

const char* OperationServer::BeginStepPastBp()
{
    return StepPastBreakpoint(false);
}

const char* OperationServer::EndStepPastBp()
{
    return StepPastBreakpoint(true);
}

}  // namespace TargetOperations
