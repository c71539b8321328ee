// The face of the global timestamp counter's model ("gtc"): its control
// register CNTCR (bit 0 enable, bit 1 halt on debug) as plain memory,
// preset by the test.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "ip_testing/cell_model.h"

namespace IpTesting {

class GtcModel : public CellModel {
public:
    static constexpr uint32_t kCntcr = 0x000;

    GtcModel(std::string processor, uint16_t page, uint64_t base, uint32_t cntcr = 0)
        : CellModel(std::move(processor), page, base, "gtc", EmuTgtLinkTesting::ModelParameterText({{"cntcr", cntcr}}))
    {
    }

    uint32_t Cntcr() const { return Word(kCntcr); }
};

}  // namespace IpTesting
