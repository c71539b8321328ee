// The faces of the DSP cores' data trace formatter models (described in
// EmuTgtLinkTesting.h): "dtf", whose DTFCR grants ownership (bit 0) a number
// of reads after the request, or never; "vell5-dtf", the 16-bit IP_SYS_CNTL
// in the low half of its word, the next halfword register in the high half;
// "radtf", a CoreSight cell (lock, claim tags TAGSET/TAGCLR) with DTFCR,
// ATBID and the version in ID.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "ip_testing/coresight_cell_model.h"

namespace IpTesting {

class DtfModel : public CellModel {
public:
    static constexpr uint32_t kDtfcr = 0x000;
    static constexpr unsigned kNever = ~0u;

    // Ownership granted at the first read after the request.
    DtfModel(std::string processor, uint16_t page, uint64_t base)
        : CellModel(std::move(processor), page, base, "dtf", "")
    {
    }

    // Bit 0 reads clear for that many DTFCR reads after a request, then set;
    // kNever: never granted.
    void SetGrantReads(unsigned reads) { SetValue("grantReads", reads); }
    unsigned DtfcrReads() const { return static_cast<unsigned>(Value("dtfcrReads")); }
    uint32_t Dtfcr() const { return Word(kDtfcr); }
};

class Vell5DtfModel : public CellModel {
public:
    static constexpr uint32_t kIpSysCntl = 0x000;

    // IP_SYS_CNTL and the next halfword register at their values.
    Vell5DtfModel(std::string processor, uint16_t page, uint64_t base, uint16_t control = 0, uint16_t next = 0)
        : CellModel(std::move(processor), page, base, "vell5-dtf",
                    EmuTgtLinkTesting::ModelParameterText({{"ipSysCntl", control}, {"next", next}}))
    {
    }

    uint16_t IpSysCntl() const { return static_cast<uint16_t>(Value("ipSysCntl")); }
    // The next halfword register, which a 2-byte access of IP_SYS_CNTL
    // leaves alone.
    uint16_t Next() const { return static_cast<uint16_t>(Value("next")); }
};

class RadtfModel : public CoreSightCellModel {
public:
    static constexpr uint32_t kDtfcr = 0x000;
    static constexpr uint32_t kAtbId = 0x004;
    static constexpr uint32_t kId = 0x008;
    static constexpr uint32_t kTagSet = kClaimSet;
    static constexpr uint32_t kTagClr = kClaimClr;

    // A cell whose ID reads id (bits 7..4 the version), locked until the
    // key, no claim tag set.
    RadtfModel(std::string processor, uint16_t page, uint64_t base, uint32_t id = 0x21)
        : CoreSightCellModel(std::move(processor), page, base, "radtf",
                             EmuTgtLinkTesting::ModelParameterText({{"id", id}}))
    {
    }

    uint32_t Dtfcr() const { return Word(kDtfcr); }
    void SetDtfcr(uint32_t value) { SetWord(kDtfcr, value); }
    uint32_t AtbId() const { return Word(kAtbId); }
};

}  // namespace IpTesting
