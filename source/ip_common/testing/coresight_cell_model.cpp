#include "ip_testing/coresight_cell_model.h"

#include <utility>

namespace IpTesting {

namespace {

constexpr uint32_t kCoreSightBlockSize = 0x1000;

constexpr uint32_t kLockImplemented = 0x1;
constexpr uint32_t kLockImplementedAndSet = 0x3;

}  // namespace

CoreSightCellModel::CoreSightCellModel(std::string processor, uint16_t page, uint64_t base,
                                       const CoreSightIdentity& identity)
    : CellModel(std::move(processor), page, base, kCoreSightBlockSize)
{
    SetWord(kDevType, identity.devType);
    SetWord(kDevId, identity.devId);
    SetWord(kPidr0, identity.pidr0);
    SetWord(kPidr1, identity.pidr1);
    SetLock(Lock::LockedUntilKey);
}

void CoreSightCellModel::SetLock(Lock lock)
{
    lock_ = lock;
    switch (lock) {
    case Lock::NotImplemented:
        SetWord(kLockStatus, 0);
        break;
    case Lock::Open:
        SetWord(kLockStatus, kLockImplemented);
        break;
    case Lock::LockedUntilKey:
    case Lock::StaysLocked:
        SetWord(kLockStatus, kLockImplementedAndSet);
        break;
    }
}

void CoreSightCellModel::SetClaimTags(uint32_t set, uint32_t implemented)
{
    claimTags_ = set;
    implementedClaimTags_ = implemented;
}

void CoreSightCellModel::OnRead(uint32_t offset, uint32_t& value)
{
    if (offset == kClaimSet) {
        value = implementedClaimTags_;
    } else if (offset == kClaimClr) {
        value = claimTags_;
    }
}

void CoreSightCellModel::OnWrite(uint32_t offset, uint32_t& value)
{
    if (offset == kClaimSet) {
        claimTags_ |= value & implementedClaimTags_;
    } else if (offset == kClaimClr) {
        claimTags_ &= ~value;
    } else if (offset == kLockAccess && (lock_ == Lock::Open || lock_ == Lock::LockedUntilKey)) {
        SetWord(kLockStatus, value == kLockKey ? kLockImplemented : kLockImplementedAndSet);
    }
}

AtbReplicatorModel::AtbReplicatorModel(std::string processor, uint16_t page, uint64_t base, uint32_t ports)
    : CoreSightCellModel(std::move(processor), page, base, {kDevTypeValue, ports})
{
}

TraceFunnelModel::TraceFunnelModel(std::string processor, uint16_t page, uint64_t base, uint32_t ports)
    : CoreSightCellModel(std::move(processor), page, base, {kDevTypeValue, ports})
{
}

CrossTriggerModel::CrossTriggerModel(std::string processor, uint16_t page, uint64_t base, uint32_t channels,
                                     uint32_t triggers)
    : CoreSightCellModel(std::move(processor), page, base, {kDevTypeValue, (channels << 16) | (triggers << 8)})
{
}

uint32_t CrossTriggerModel::ChannelsRaisedBy(uint32_t triggerIn) const
{
    return (Control() & 1) != 0 ? Word(InEn(triggerIn)) : 0;
}

bool CrossTriggerModel::Reaches(uint32_t channels, uint32_t triggerOut) const
{
    return (Control() & 1) != 0 && (Word(OutEn(triggerOut)) & channels) != 0;
}

}  // namespace IpTesting
