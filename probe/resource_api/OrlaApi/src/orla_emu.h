// The vision accelerator's emulation trigger unit: its two trigger channels
// perform two of the host's actions, EnableGlobalBreakpoints on channel 0
// and DrivePin0 towards eInputET0 (channel 0) or eInputET1 (channel 1),
// through bits of DBG_CNTL (the system's cached value) and of
// EMU_INPUT_TRIG_EN_REG. The unit covers no condition itself: it takes a
// drive action only once the comparator units, offered every tree before
// it, have covered the tree's condition. Unlike theirs, a channel can hold
// several jobs: a DrivePin0 job joins a channel programmed with the same
// kind of condition (program address or data address).
#pragma once

#include <cstdint>
#include <vector>

#include "orla_component.h"

namespace Orla {

class action;
class node;

// A condition's kind, as a channel is programmed for it.
constexpr int kProgramAddressCondition = 0;
constexpr int kDataAddressCondition = 1;

class Orla_EMU : public OrlaComponent {
public:
    Orla_EMU(int unitNumber, Qx::Kel::Lumen::TgtAccess* targetAdapter, OrlaSystem* owner);

    void ForgetJob(int jobNumber) override;
    // After a halt: the first job of the channel that fired, channel 0
    // first; -1 when neither fired or holds a job.
    int GetStopCpuJobNumber() override;
    void Reset() override;
    bool ReleaseJob(int jobNumber) override;
    int Allocate(tree& offered) override;
    bool Program(int jobNumber, const char*& error) override;

    virtual void ResetChannel0();
    virtual void ResetChannel1();
    // index is the job's place in the channel's jobs, -1 when it is not
    // there.
    virtual bool FindChannel0Job(int jobNumber, int& index);
    virtual bool FindChannel1Job(int jobNumber, int& index);
    // Learns the condition's kind for the channel: the last address
    // comparison met depth-first decides it, one of another input changes
    // nothing. Marks nothing; answers 0.
    virtual int MatchCondition(node& condition, int channel);

private:
    // Free, with nothing programmed, as made.
    struct Channel {
        // Used while it holds a job.
        bool Used() const { return !jobs.empty(); }

        // The action its jobs perform: EnableGlobalBreakpoints or DrivePin0.
        int action = 0;
        std::vector<int> jobs;
        // The kind of the condition of the channel's latest job: one of the
        // two kinds, never another value.
        int conditionKind = kProgramAddressCondition;
        // The kind the channel was last programmed for; -1 when it was not.
        int programmedKind = -1;
    };

    Channel& ChannelOf(int channel) { return channel == 0 ? channel0 : channel1; }
    void ResetChannel(Channel& channel);
    // Whether the job could go on the channel: the channel is free, or was
    // programmed for the kind of the job's condition.
    bool Admits(const Channel& channel, const node* condition) const;
    // The drive action on the channel when the comparator units covered the
    // tree's condition; whether it was taken.
    bool TakeDrive(int channel, action& drive, node* condition, int jobNumber);
    bool ProgramChannel(int channel, const char*& error);
    bool ReleaseFromChannel(int channel, int index);
    // EMU_INPUT_TRIG_EN_REG read and written back with the bit set or clear.
    bool UpdateTriggerEnable(uint32_t bit, bool set, const char*& error);

    Channel channel0;
    Channel channel1;
};

}  // namespace Orla
