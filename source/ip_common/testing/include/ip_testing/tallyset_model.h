// The face of the TallySet v2 counter block's model ("tallyset"): per
// counter its control CTCRn, ownership CTOWNn and count CTCNTRn, as plain
// memory the test presets (the overflow flag is CTCR bit 6). An ownership
// register reads as the test sets it: free, this debugger's, another
// owner's, or another owner's marked as given up. Another owner may take a
// counter between the driver's look at it and its claim
// (ClaimedFirstByAnother); Stick a CTOWN for a release write that does not
// take.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "ip_testing/cell_model.h"

namespace IpTesting {

class TallySetModel : public CellModel {
public:
    static constexpr uint32_t kFree = 0x00000000;
    static constexpr uint32_t kOurs = 0x40000000;
    static constexpr uint32_t kAnotherOwner = 0x80000000;
    static constexpr uint32_t kAnotherOwnerGaveUp = 0x50000000;

    static constexpr uint32_t Ctcr(uint32_t counter) { return 0xA00 + 4 * counter; }
    static constexpr uint32_t Ctown(uint32_t counter) { return 0xA80 + 4 * counter; }
    static constexpr uint32_t Ctcntr(uint32_t counter) { return 0xB80 + 4 * counter; }

    // Every counter free and stopped.
    TallySetModel(std::string processor, uint16_t page, uint64_t base)
        : CellModel(std::move(processor), page, base, "tallyset", "")
    {
    }

    void SetOwnership(uint32_t counter, uint32_t value) { SetWord(Ctown(counter), value); }
    uint32_t Ownership(uint32_t counter) const { return Word(Ctown(counter)); }
    uint32_t Control(uint32_t counter) const { return Word(Ctcr(counter)); }
    void SetControl(uint32_t counter, uint32_t value) { SetWord(Ctcr(counter), value); }
    void SetCount(uint32_t counter, uint32_t value) { SetWord(Ctcntr(counter), value); }

    // The next claim written to the counter finds it taken by another owner,
    // marked as given up.
    void ClaimedFirstByAnother(uint32_t counter) { SetValue("claimedFirstByAnother", counter); }
};

}  // namespace IpTesting
