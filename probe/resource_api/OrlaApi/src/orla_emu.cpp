#include "orla_emu.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "JobTreeNode.h"
#include "orla_system.h"
#include "orla_trees.h"

namespace Orla {

namespace {

constexpr const char* kTriggerEnable = "EMU_INPUT_TRIG_EN_REG";

// The APIs' own input code of a context-id comparison: a condition on the
// program side, like the program address.
constexpr int kContextIdInput = 114;

// What Allocate answers for a drive action it took.
constexpr int kTaken = 0;

// DBG_CNTL: channel 0 raises global breakpoints (bits 5 and 16).
constexpr uint32_t kGlobalBreakpoints = 0x10020;

// What each channel drives and sets, by channel.
struct ChannelBits {
    // The trigger input a DrivePin0 action names for the channel.
    int input;
    // DBG_CNTL for a drive on a program-address or a data-address
    // condition.
    uint32_t drive[2];
    // DBG_CNTL bits cleared with the channel's last job.
    uint32_t released;
    // DBG_CNTL: the channel fired.
    uint32_t fired;
    // EMU_INPUT_TRIG_EN_REG: the channel's input trigger.
    uint32_t triggerEnable;
};
constexpr ChannelBits kChannelBits[2] = {
    {eInputET0, {0x20000, 0x30000}, 0x20 | 0xF0000, 0x1000, 0x1},
    {eInputET1, {0x200000, 0x300000}, 0x40 | 0xF00000, 0x2000, 0x2},
};

bool IsDataAddressInput(int input)
{
    return input == eInputWriteAddressBus || input == eInputReadAddressBus || input == eInputDataAddressBus;
}

bool IsProgramAddressInput(int input)
{
    return input == eInputProgramAddressBus || input == kContextIdInput;
}

// The kind the last address comparison depth-first gives; kind when there
// is none.
int ConditionKind(const node& condition, int kind)
{
    if (condition.op == eOperatorEqual && IsDataAddressInput(condition.inputKind)) {
        return kDataAddressCondition;
    }
    if (condition.op == eOperatorEqual && IsProgramAddressInput(condition.inputKind)) {
        return kProgramAddressCondition;
    }
    for (const Held<node>& child : CopiedChildren(condition)) {
        kind = ConditionKind(*child, kind);
    }
    return kind;
}

bool Find(const std::vector<int>& jobs, int jobNumber, int& index)
{
    const auto found = std::find(jobs.begin(), jobs.end(), jobNumber);
    index = found != jobs.end() ? static_cast<int>(found - jobs.begin()) : -1;
    return found != jobs.end();
}

}  // namespace

Orla_EMU::Orla_EMU(int unitNumber, Qx::Kel::Lumen::TgtAccess* targetAdapter, OrlaSystem* owner)
    : OrlaComponent(unitNumber, targetAdapter, owner)
{
}

void Orla_EMU::ForgetJob(int jobNumber)
{
    // The kinds stay: no register is touched, so the hardware keeps what
    // the channel was programmed for.
    for (Channel* channel : {&channel0, &channel1}) {
        channel->jobs.erase(std::remove(channel->jobs.begin(), channel->jobs.end(), jobNumber), channel->jobs.end());
    }
}

int Orla_EMU::GetStopCpuJobNumber()
{
    if (system == nullptr || (!channel0.Used() && !channel1.Used())) {
        return -1;
    }
    const uint32_t debugControl = system->GetDebugControl();
    for (int channel : {0, 1}) {
        const Channel& checked = ChannelOf(channel);
        if (checked.Used() && (debugControl & kChannelBits[channel].fired) != 0) {
            return checked.jobs.front();
        }
    }
    return -1;
}

void Orla_EMU::Reset()
{
    ResetChannel0();
    ResetChannel1();
}

bool Orla_EMU::ReleaseJob(int jobNumber)
{
    int index = -1;
    bool failed = false;
    if (FindChannel0Job(jobNumber, index)) {
        failed = ReleaseFromChannel(0, index);
    }
    if (FindChannel1Job(jobNumber, index)) {
        failed = ReleaseFromChannel(1, index) || failed;
    }
    return failed;
}

int Orla_EMU::Allocate(tree& offered)
{
    if (channel0.Used() && channel1.Used()) {
        return kAllocateLookedAt;
    }
    const std::vector<Held<action>> actions = CopiedActions(offered);
    const Held<node> condition(offered.GetCondition());
    for (const Held<action>& candidate : actions) {
        if (candidate->consumed != 0) {
            continue;
        }
        if (candidate->type == eActionEnableGlobalBreakpoints) {
            // Global breakpoints need no condition, and a channel of their
            // own: its programmed kind stays -1, which no job's kind equals.
            if (channel0.Used()) {
                continue;
            }
            channel0.jobs.push_back(offered.job);
            channel0.action = eActionEnableGlobalBreakpoints;
            candidate->consumed = 1;
            return kAllocateLookedAt;
        }
        if (candidate->type != eActionDrivePin0) {
            continue;
        }
        for (int channel : {0, 1}) {
            if (Admits(ChannelOf(channel), condition.get()) && candidate->target == kChannelBits[channel].input) {
                ChannelOf(channel).action = eActionDrivePin0;
                return TakeDrive(channel, *candidate, condition.get(), offered.job) ? kTaken : kAllocateLookedAt;
            }
        }
    }
    return kAllocateLookedAt;
}

bool Orla_EMU::Program(int jobNumber, const char*& error)
{
    if (system == nullptr) {
        return false;
    }
    int index = -1;
    if (channel0.Used() && FindChannel0Job(jobNumber, index) && ProgramChannel(0, error)) {
        return true;
    }
    return channel1.Used() && FindChannel1Job(jobNumber, index) && ProgramChannel(1, error);
}

void Orla_EMU::ResetChannel0()
{
    ResetChannel(channel0);
}

void Orla_EMU::ResetChannel1()
{
    ResetChannel(channel1);
}

bool Orla_EMU::FindChannel0Job(int jobNumber, int& index)
{
    return Find(channel0.jobs, jobNumber, index);
}

bool Orla_EMU::FindChannel1Job(int jobNumber, int& index)
{
    return Find(channel1.jobs, jobNumber, index);
}

int Orla_EMU::MatchCondition(node& condition, int channel)
{
    Channel& matched = ChannelOf(channel);
    matched.conditionKind = ConditionKind(condition, matched.conditionKind);
    return 0;
}

void Orla_EMU::ResetChannel(Channel& channel)
{
    channel.jobs.clear();
    channel.conditionKind = kProgramAddressCondition;
    channel.programmedKind = -1;
}

bool Orla_EMU::Admits(const Channel& channel, const node* condition) const
{
    // The kind is learnt without recording it: a job that goes elsewhere
    // must not change the kind the channel's own jobs are programmed with.
    const int kind = condition != nullptr ? ConditionKind(*condition, channel.conditionKind) : channel.conditionKind;
    return !channel.Used() || kind == channel.programmedKind;
}

bool Orla_EMU::TakeDrive(int channel, action& drive, node* condition, int jobNumber)
{
    if (condition == nullptr || !condition->IsSatisfied()) {
        return false;
    }
    ChannelOf(channel).jobs.push_back(jobNumber);
    MatchCondition(*condition, channel);
    drive.consumed = 1;
    return true;
}

bool Orla_EMU::ProgramChannel(int channel, const char*& error)
{
    Channel& programmed = ChannelOf(channel);
    uint32_t debugControl = system->GetDebugControl();
    if (programmed.action == eActionEnableGlobalBreakpoints) {
        debugControl |= kGlobalBreakpoints;
        if (UpdateTriggerEnable(kChannelBits[channel].triggerEnable, true, error)) {
            return true;
        }
    } else if (programmed.action == eActionDrivePin0) {
        debugControl |= kChannelBits[channel].drive[programmed.conditionKind];
        programmed.programmedKind = programmed.conditionKind;
    }
    system->SetDebugControl(debugControl);
    return false;
}

bool Orla_EMU::ReleaseFromChannel(int channel, int index)
{
    Channel& released = ChannelOf(channel);
    released.jobs.erase(released.jobs.begin() + index);
    if (released.Used()) {
        return false;
    }
    if (system != nullptr) {
        system->SetDebugControl(system->GetDebugControl() & ~kChannelBits[channel].released);
    }
    ResetChannel(released);
    // The text is dropped: the caller reports its own.
    const char* dropped = nullptr;
    return UpdateTriggerEnable(kChannelBits[channel].triggerEnable, false, dropped);
}

bool Orla_EMU::UpdateTriggerEnable(uint32_t bit, bool set, const char*& error)
{
    uint32_t value = 0;
    if (ReadNamedRegister(kTriggerEnable, value, error)) {
        return true;
    }
    return WriteNamedRegister(kTriggerEnable, set ? value | bit : value & ~bit, error);
}

}  // namespace Orla
