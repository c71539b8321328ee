#include "ip_testing/partition_model.h"

#include <utility>

namespace IpTesting {

PartitionModel::PartitionModel(std::string processor, uint16_t page, uint64_t base, uint32_t unlockValue0,
                               uint32_t unlockValue1)
    : CellModel(std::move(processor), page, base, 8), unlockValues_{unlockValue0, unlockValue1}
{
}

void PartitionModel::StayLocked()
{
    unlocked_ = false;
    Stick(kLock0);
    Stick(kLock1);
}

void PartitionModel::OnRead(uint32_t, uint32_t& value)
{
    value = unlocked_ ? 1 : 0;
}

void PartitionModel::OnWrite(uint32_t offset, uint32_t& value)
{
    if (offset == kLock0) {
        firstValueWritten_ = value == unlockValues_[0];
        unlocked_ = unlocked_ && firstValueWritten_;
    } else {
        unlocked_ = firstValueWritten_ && value == unlockValues_[1];
        firstValueWritten_ = false;
    }
}

}  // namespace IpTesting
