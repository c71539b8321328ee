// The face of a SoC register partition's lock model ("partition"): two lock
// registers, at the base and base + 4, whose bit 0 reads 1 while the
// partition is unlocked. Writing the first unlock value to the first
// register and then the second to the second unlocks it; any other write
// locks it. StayLocked makes it ignore every write.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "ip_testing/cell_model.h"

namespace IpTesting {

class PartitionModel : public CellModel {
public:
    static constexpr uint32_t kLock0 = 0x0;
    static constexpr uint32_t kLock1 = 0x4;

    // Locked.
    PartitionModel(std::string processor, uint16_t page, uint64_t base, uint32_t unlockValue0,
                   uint32_t unlockValue1)
        : CellModel(std::move(processor), page, base, "partition",
                    EmuTgtLinkTesting::ModelParameterText({{"unlock0", unlockValue0}, {"unlock1", unlockValue1}}))
    {
    }

    bool Unlocked() const { return Value("unlocked") != 0; }
    void SetUnlocked(bool unlocked) { SetValue("unlocked", unlocked ? 1 : 0); }
    void StayLocked() { SetValue("stayLocked", 1); }
};

}  // namespace IpTesting
