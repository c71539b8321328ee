// The face of the DSP cores' embedded trace buffer model ("xetb", described
// in EmuTgtLinkTesting.h): RDP reads the depth; STS bit 0 RAM full, bit 1
// triggered, bit 2 acquisition complete; RRD reads the word at RRP and
// moves RRP on; RWP, TRG, FFSR, FFCR and TCTL are plain words; DEVTYPE reads
// 0x21 and PID0 and PID1 the identity the face is made with; QXETB_CNTL (the
// DSP buffer's control, bit 1 stop when full) is a plain word. CTL bit 0
// follows a write after a number of CTL reads (SetEnableReads), or never.
// Fill writes words at RWP the way the buffer captures them, wrapping and
// setting STS bit 0 at the end of the RAM. RWP takes any value, also one past
// the depth. The CoreSight management registers come with the cell, the
// software lock not implemented until SetLock. A manual flush (FFCR bit 6)
// shows FFSR bit 0 for a number of FFSR reads (SetFlushReads; 0, the
// default: FFCR and FFSR are plain words).
//
// AttachByName makes the same model answer on a simulated processor named
// for the buffer: every register by its name (RDP, STS, RRD, RRP, RWP, TRG,
// CTL, QXETB_CNTL, FFSR, FFCR, TCTL, LAR, LSR), and the buffer as memory on
// page 0 from the read pointer on: word k at address 4k is the RAM word k
// after RRP, wrapping.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ip_testing/coresight_cell_model.h"

namespace IpTesting {

class XetbModel : public CoreSightCellModel {
public:
    static constexpr uint32_t kRdp = 0x004;
    static constexpr uint32_t kSts = 0x00C;
    static constexpr uint32_t kRrd = 0x010;
    static constexpr uint32_t kRrp = 0x014;
    static constexpr uint32_t kRwp = 0x018;
    static constexpr uint32_t kTrg = 0x01C;
    static constexpr uint32_t kCtl = 0x020;
    static constexpr uint32_t kQxetbCntl = 0x024;
    static constexpr uint32_t kFfsr = 0x300;
    static constexpr uint32_t kFfcr = 0x304;
    static constexpr uint32_t kTctl = 0xE20;
    static constexpr uint32_t kPid0 = kPidr0;
    static constexpr uint32_t kPid1 = kPidr1;
    static constexpr uint32_t kRamFull = 0x1;
    static constexpr uint32_t kTriggered = 0x2;
    static constexpr uint32_t kAcquisitionComplete = 0x4;
    static constexpr unsigned kNever = ~0u;

    // A buffer of depth words with the 12-bit part number in PID0's low
    // byte and PID1's low four bits, at rest: capture off, pointers 0.
    XetbModel(std::string processor, uint16_t page, uint64_t base, uint32_t partNumber, uint32_t depth = 4096)
        : CoreSightCellModel(std::move(processor), page, base, "xetb",
                    EmuTgtLinkTesting::ModelParameterText(
                        {{"depth", depth}, {"pid0", partNumber & 0xFF}, {"pid1", (partNumber >> 8) & 0xF}}))
    {
    }

    uint32_t Depth() const { return static_cast<uint32_t>(Value("depth")); }
    // Writes the words at RWP, wrapping (and setting STS bit 0) at the end.
    void Fill(const std::vector<uint32_t>& words) { EmuTgtLinkTesting::WriteModelWords(Id(), "fill", words); }
    std::vector<uint32_t> Ram() const { return EmuTgtLinkTesting::ReadModelWords(Id(), "ram"); }

    uint32_t Ctl() const { return Word(kCtl); }
    void SetSts(uint32_t value) { SetWord(kSts, value); }

    // CTL bit 0 takes a written value only after that many CTL reads, or
    // never (kNever).
    void SetEnableReads(unsigned reads) { SetValue("enableReads", reads); }
    unsigned CtlReads() const { return static_cast<unsigned>(Value("ctlReads")); }

    // After a write of FFCR bit 6, FFSR bit 0 reads set until that many FFSR
    // reads have been made (the last of them reads it clear, and FFCR bit 6
    // clears with it), or for ever (kNever).
    void SetFlushReads(unsigned reads) { SetValue("flushReads", reads); }
    unsigned FfsrReads() const { return static_cast<unsigned>(Value("ffsrReads")); }

    // Also answers by register name on the processor; false when it is not
    // simulated.
    bool AttachByName(const std::string& processor)
    {
        return EmuTgtLinkTesting::WriteModelData(Id(), "attachByName",
                                                 std::vector<uint8_t>(processor.begin(), processor.end()));
    }
};

}  // namespace IpTesting
