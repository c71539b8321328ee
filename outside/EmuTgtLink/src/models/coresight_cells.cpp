#include "models/coresight_cells.h"

#include <stdexcept>

namespace EmuTgtLinkSimulation {

namespace {

constexpr uint32_t kManagementFirst = 0xF00;
constexpr uint32_t kLockImplemented = 0x1;
constexpr uint32_t kLockImplementedAndSet = 0x3;
constexpr uint32_t kCtiEnable = 0x1;

constexpr uint32_t kAtbReplicatorDevType = 0x22;
constexpr uint32_t kTraceFunnelDevType = 0x12;
constexpr uint32_t kCrossTriggerDevType = 0x14;
// IDFILTER0 and IDFILTER1 of a replicator; CTRL and PRIORITY of a funnel.
constexpr uint32_t kRoutingWords = 2;

// CTICONTROL; CTIINTACK, the application triggers, CTIINEN and CTIOUTEN;
// the status registers, CTIGATE and ASICCTL.
constexpr WordRange kCrossTriggerWords[] = {{0x000, 0x000}, {0x010, 0x11C}, {0x130, 0x144}};

}  // namespace

CoreSightCell::CoreSightCell(const ModelPlacement& placement, const CoreSightIdentity& identity, Lock lock,
                             uint32_t ownWords)
    : Model(placement, kBlockSize), ownWords_(ownWords), lock_(lock)
{
    SetWord(kDevType, identity.devType);
    SetWord(kDevId, identity.devId);
    SetWord(kPidr0, identity.pidr0);
    SetWord(kPidr1, identity.pidr1);
    SetLock(lock);
}

bool CoreSightCell::SetValue(const std::string& name, uint64_t value)
{
    uint32_t word = 0;
    if (name == "lock" && AsWord(value, word, static_cast<uint64_t>(Lock::kStaysLocked))) {
        SetLock(static_cast<Lock>(word));
        return true;
    }
    if (name == "claimTags" && AsWord(value, word)) {
        claimTags_ = word;
        return true;
    }
    if (name == "implementedClaimTags" && AsWord(value, word)) {
        implementedClaimTags_ = word;
        return true;
    }
    return Model::SetValue(name, value);
}

bool CoreSightCell::GetValue(const std::string& name, uint64_t& value)
{
    if (name == "lock") {
        value = static_cast<uint64_t>(lock_);
    } else if (name == "claimTags") {
        value = claimTags_;
    } else if (name == "implementedClaimTags") {
        value = implementedClaimTags_;
    } else {
        return Model::GetValue(name, value);
    }
    return true;
}

void CoreSightCell::SetLock(Lock lock)
{
    lock_ = lock;
    switch (lock) {
    case Lock::kNotImplemented:
        SetWord(kLockStatus, 0);
        break;
    case Lock::kOpen:
        SetWord(kLockStatus, kLockImplemented);
        break;
    case Lock::kLockedUntilKey:
    case Lock::kStaysLocked:
        SetWord(kLockStatus, kLockImplementedAndSet);
        break;
    }
}

void CoreSightCell::OnRead(uint32_t offset, uint32_t& value)
{
    if (offset == kClaimSet) {
        value = implementedClaimTags_;
    } else if (offset == kClaimClr) {
        value = claimTags_;
    }
}

void CoreSightCell::OnWrite(uint32_t offset, uint32_t& value)
{
    if (offset == kClaimSet) {
        claimTags_ |= value & implementedClaimTags_;
    } else if (offset == kClaimClr) {
        claimTags_ &= ~value;
    } else if (offset == kLockAccess && (lock_ == Lock::kOpen || lock_ == Lock::kLockedUntilKey)) {
        SetWord(kLockStatus, value == kLockKey ? kLockImplemented : kLockImplementedAndSet);
    }
}

bool CoreSightCell::HasWord(uint32_t offset) const
{
    return offset >= kManagementFirst || HasOwnWord(offset);
}

bool CoreSightCell::HasOwnWord(uint32_t offset) const
{
    return offset / 4 < ownWords_;
}

CrossTrigger::CrossTrigger(const ModelPlacement& placement, uint32_t channels, uint32_t triggers)
    : CoreSightCell(placement, {kCrossTriggerDevType, (channels << 16) | (triggers << 8), 0, 0},
                    Lock::kLockedUntilKey)
{
}

uint32_t CrossTrigger::ChannelsRaisedBy(uint32_t triggerIn) const
{
    return triggerIn < kTriggers && (Word(kCtiControl) & kCtiEnable) != 0 ? Word(kCtiInEn0 + 4 * triggerIn) : 0;
}

uint32_t CrossTrigger::ChannelsReaching(uint32_t triggerOut) const
{
    return triggerOut < kTriggers && (Word(kCtiControl) & kCtiEnable) != 0 ? Word(kCtiOutEn0 + 4 * triggerOut) : 0;
}

bool CrossTrigger::SetValue(const std::string& name, uint64_t value)
{
    if (name == "trigger" && AsWord(value, trigger_, kTriggers - 1)) {
        return true;
    }
    return CoreSightCell::SetValue(name, value);
}

bool CrossTrigger::GetValue(const std::string& name, uint64_t& value)
{
    if (name == "trigger") {
        value = trigger_;
    } else if (name == "channelsRaised") {
        value = ChannelsRaisedBy(trigger_);
    } else if (name == "channelsReaching") {
        value = ChannelsReaching(trigger_);
    } else {
        return CoreSightCell::GetValue(name, value);
    }
    return true;
}

bool CrossTrigger::HasOwnWord(uint32_t offset) const
{
    return InRanges(offset, kCrossTriggerWords);
}

std::unique_ptr<Model> MakeCoreSightCell(const ModelPlacement& placement, const ModelParameters& parameters)
{
    const CoreSightIdentity identity{parameters.GetWord("devType", 0), parameters.GetWord("devId", 0),
                                     parameters.GetWord("pidr0", 0), parameters.GetWord("pidr1", 0)};
    const uint32_t ownWords = parameters.GetWord("ownWords", 0);
    if (ownWords > kManagementFirst / 4) {
        throw std::invalid_argument("a CoreSight cell's own words end below its management registers");
    }
    return std::make_unique<CoreSightCell>(placement, identity, CoreSightCell::Lock::kLockedUntilKey, ownWords);
}

std::unique_ptr<Model> MakeAtbReplicator(const ModelPlacement& placement, const ModelParameters& parameters)
{
    return std::make_unique<CoreSightCell>(placement, CoreSightIdentity{kAtbReplicatorDevType, parameters.GetWord("ports", 2), 0, 0},
                                           CoreSightCell::Lock::kLockedUntilKey, kRoutingWords);
}

std::unique_ptr<Model> MakeTraceFunnel(const ModelPlacement& placement, const ModelParameters& parameters)
{
    return std::make_unique<CoreSightCell>(placement, CoreSightIdentity{kTraceFunnelDevType, parameters.GetWord("ports", 8), 0, 0},
                                           CoreSightCell::Lock::kLockedUntilKey, kRoutingWords);
}

std::unique_ptr<Model> MakeCrossTrigger(const ModelPlacement& placement, const ModelParameters& parameters)
{
    const uint32_t channels = parameters.GetWord("channels", 4);
    const uint32_t triggers = parameters.GetWord("triggers", 8);
    if (channels > 0xF || triggers > CrossTrigger::kTriggers) {
        throw std::invalid_argument("a CTI has up to 15 channels and 32 triggers");
    }
    return std::make_unique<CrossTrigger>(placement, channels, triggers);
}

}  // namespace EmuTgtLinkSimulation
