// A SoC register partition's two lock registers, at the base and base + 4.
// Bit 0 of both reads 1 while the partition is unlocked. Writing the first
// unlock value to the first register and then the second to the second
// unlocks it; any other write locks it. StayLocked makes it ignore every
// write.
#pragma once

#include <cstdint>

#include "ip_testing/cell_model.h"

namespace IpTesting {

class PartitionModel : public CellModel {
public:
    static constexpr uint32_t kLock0 = 0x0;
    static constexpr uint32_t kLock1 = 0x4;

    // Locked.
    PartitionModel(std::string processor, uint16_t page, uint64_t base, uint32_t unlockValue0,
                   uint32_t unlockValue1);

    bool Unlocked() const { return unlocked_; }
    void SetUnlocked(bool unlocked) { unlocked_ = unlocked; }
    void StayLocked();

protected:
    void OnRead(uint32_t offset, uint32_t& value) override;
    void OnWrite(uint32_t offset, uint32_t& value) override;

private:
    const uint32_t unlockValues_[2];
    bool firstValueWritten_ = false;
    bool unlocked_ = false;
};

}  // namespace IpTesting
