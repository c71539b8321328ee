#include "models/ownership.h"

#include <set>

namespace EmuTgtLinkSimulation {

namespace {

constexpr uint32_t kRequest = 0x1;
constexpr uint32_t kFree = 0;
constexpr uint32_t kThisDebugger = 1;
constexpr uint32_t kLastOwner = 3;

// A partition's two lock registers.
constexpr uint32_t kLock0 = 0x0;
constexpr uint32_t kLock1 = 0x4;

constexpr uint32_t kCounters = 8;
constexpr uint32_t kAnotherOwnerGaveUp = 0x50000000;

constexpr uint32_t Ctcr(uint32_t counter)
{
    return 0xA00 + 4 * counter;
}

constexpr uint32_t Ctown(uint32_t counter)
{
    return 0xA80 + 4 * counter;
}

constexpr uint32_t Ctcntr(uint32_t counter)
{
    return 0xB80 + 4 * counter;
}

// CTCRn, CTOWNn and CTCNTRn.
constexpr WordRange kTallySetWords[] = {
    {Ctcr(0), Ctcr(kCounters - 1)}, {Ctown(0), Ctown(kCounters - 1)}, {Ctcntr(0), Ctcntr(kCounters - 1)}};

// Both registers' bit 0 reads 1 while the partition is unlocked. Writing
// the first unlock value to the first register and then the second to the
// second unlocks it; any other write locks it. A partition that stays
// locked ignores every write.
class Partition final : public Model {
public:
    // Locked.
    Partition(const ModelPlacement& placement, uint32_t unlockValue0, uint32_t unlockValue1)
        : Model(placement, 8), unlockValues_{unlockValue0, unlockValue1}
    {
    }

    // unlocked, stayLocked.
    bool SetValue(const std::string& name, uint64_t value) override
    {
        if (name == "unlocked") {
            unlocked_ = value != 0;
        } else if (name == "stayLocked") {
            const uint32_t writes = value != 0 ? ~0u : 0;
            unlocked_ = unlocked_ && writes == 0;
            FailWord(kLock0, kEmuTgtLinkModelStick, writes);
            FailWord(kLock1, kEmuTgtLinkModelStick, writes);
        } else {
            return Model::SetValue(name, value);
        }
        return true;
    }

    bool GetValue(const std::string& name, uint64_t& value) override
    {
        if (name != "unlocked") {
            return Model::GetValue(name, value);
        }
        value = unlocked_ ? 1 : 0;
        return true;
    }

protected:
    void OnRead(uint32_t, uint32_t& value) override { value = unlocked_ ? 1 : 0; }

    void OnWrite(uint32_t offset, uint32_t& value) override
    {
        if (offset == kLock0) {
            firstValueWritten_ = value == unlockValues_[0];
            unlocked_ = unlocked_ && firstValueWritten_;
        } else {
            unlocked_ = firstValueWritten_ && value == unlockValues_[1];
            firstValueWritten_ = false;
        }
    }

private:
    const uint32_t unlockValues_[2];
    bool firstValueWritten_ = false;
    bool unlocked_ = false;
};

// Per counter its control CTCRn, ownership CTOWNn and count CTCNTRn, as plain
// memory (the overflow flag is CTCR bit 6). Another owner may take a counter
// between the driver's look at it and its claim.
class TallySet final : public Model {
public:
    // Every counter free and stopped.
    explicit TallySet(const ModelPlacement& placement) : Model(placement, Ctcntr(kCounters))
    {
        for (uint32_t counter = 0; counter < kCounters; ++counter) {
            SetWord(Ctown(counter), kFree);
            SetWord(Ctcr(counter), 0);
            SetWord(Ctcntr(counter), 0);
        }
    }

    // claimedFirstByAnother: the next claim written to that counter finds it
    // taken by another owner, marked as given up.
    bool SetValue(const std::string& name, uint64_t value) override
    {
        if (name != "claimedFirstByAnother" || value >= kCounters) {
            return Model::SetValue(name, value);
        }
        claimedFirst_.insert(static_cast<uint32_t>(value));
        return true;
    }

protected:
    void OnWrite(uint32_t offset, uint32_t& value) override
    {
        for (const uint32_t counter : claimedFirst_) {
            if (offset == Ctown(counter) && value != kFree) {
                value = kAnotherOwnerGaveUp;
                claimedFirst_.erase(counter);
                return;
            }
        }
    }

    bool HasWord(uint32_t offset) const override { return InRanges(offset, kTallySetWords); }

private:
    std::set<uint32_t> claimedFirst_;
};

}  // namespace

OwnedCell::OwnedCell(const ModelPlacement& placement, uint32_t span, uint32_t ownership)
    : Model(placement, span), ownership_(ownership)
{
    SetWord(ownership_, kFree);
}

bool OwnedCell::SetValue(const std::string& name, uint64_t value)
{
    uint32_t owner = 0;
    if (name != "owner" || !AsWord(value, owner, kLastOwner)) {
        return Model::SetValue(name, value);
    }
    SetWord(ownership_, owner << 1);
    return true;
}

bool OwnedCell::GetValue(const std::string& name, uint64_t& value)
{
    if (name != "owner") {
        return Model::GetValue(name, value);
    }
    value = (Word(ownership_) >> 1) & kLastOwner;
    return true;
}

void OwnedCell::OnWrite(uint32_t offset, uint32_t& value)
{
    if (offset != ownership_) {
        return;
    }
    uint32_t owner = (Word(ownership_) >> 1) & kLastOwner;
    if ((value & kRequest) == 0) {
        owner = kFree;
    } else if (owner == kFree) {
        owner = kThisDebugger;
    }
    value = (owner << 1) | (value & kRequest);
}

std::unique_ptr<Model> MakeOwnership(const ModelPlacement& placement, const ModelParameters&)
{
    return std::make_unique<OwnedCell>(placement, 4, 0);
}

std::unique_ptr<Model> MakePartition(const ModelPlacement& placement, const ModelParameters& parameters)
{
    return std::make_unique<Partition>(placement, parameters.GetWord("unlock0", 0), parameters.GetWord("unlock1", 0));
}

std::unique_ptr<Model> MakeTallySet(const ModelPlacement& placement, const ModelParameters&)
{
    return std::make_unique<TallySet>(placement);
}

}  // namespace EmuTgtLinkSimulation
