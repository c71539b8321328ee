// The face of the trace buffer router's model ("tbr", described in
// EmuTgtLinkTesting.h): the CoreSight management registers and a RAM buffer
// behind its pointers, which a test preloads, captures into (Capture writes
// at RAMWPTR the way the router does, setting STAT bit 0 when the buffer
// wraps) and reads back. CTRL bit 0 follows a write after a number of reads
// (SetEnableDelay); Stick(kCtrl) keeps it. OPCTRL's flush requests read
// clear after the write unless StickFlush.
//
// AttachByName makes the same model answer on a simulated processor named
// for the router: every register by its name (LOCKACC and LOCKSTAT for the
// software lock), and the buffer as memory on page 0.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ip_testing/coresight_cell_model.h"

namespace IpTesting {

// count words first, first + 1, ...: trace whose every word tells where it
// came from.
inline std::vector<uint32_t> CountingWords(uint32_t count, uint32_t first = 1)
{
    std::vector<uint32_t> words(count);
    for (uint32_t index = 0; index < count; ++index) {
        words[index] = first + index;
    }
    return words;
}

class TbrModel : public CoreSightCellModel {
public:
    static constexpr uint32_t kRamSz = 0x004;
    static constexpr uint32_t kStat = 0x00C;
    static constexpr uint32_t kRamRDat = 0x010;
    static constexpr uint32_t kRamRPtr = 0x014;
    static constexpr uint32_t kRamWPtr = 0x018;
    static constexpr uint32_t kTrgCnt = 0x01C;
    static constexpr uint32_t kCtrl = 0x020;
    static constexpr uint32_t kOutLvl = 0x100;
    static constexpr uint32_t kSiCtrl = 0x104;
    static constexpr uint32_t kIdPeriod = 0x108;
    static constexpr uint32_t kSeqCntl = 0x10C;
    static constexpr uint32_t kIrqStatus = 0x128;
    static constexpr uint32_t kIrqEnableSet = 0x12C;
    static constexpr uint32_t kIrqEnableClr = 0x130;
    static constexpr uint32_t kOpStat = 0x300;
    static constexpr uint32_t kOpCtrl = 0x304;
    static constexpr uint32_t kDevTypeValue = 0x21;

    // A router ("tbr") with the part number, whose RAMSZ reads the size code,
    // at rest: capture disabled, pointers 0, all claim tags clear.
    TbrModel(std::string processor, uint16_t page, uint64_t base, uint32_t partNumber, uint32_t ramSizeCode = 3)
        : CoreSightCellModel(std::move(processor), page, base, "tbr",
                             EmuTgtLinkTesting::ModelParameterText(
                                 {{"partNumber", partNumber}, {"ramSizeCode", ramSizeCode}}))
    {
    }

    // The buffer's size in words.
    uint32_t Size() const { return static_cast<uint32_t>(Value("size")); }
    // The buffer's words from word 0 on, and one word of it.
    void Preload(const std::vector<uint32_t>& words) { EmuTgtLinkTesting::WriteModelWords(Id(), "preload", words); }
    uint32_t RamWord(uint32_t index) const { return EmuTgtLinkTesting::ReadModelWords(Id(), "ram").at(index); }
    // Writes the words at the write pointer, wrapping (and setting STAT
    // bit 0) at the end.
    void Capture(const std::vector<uint32_t>& words) { EmuTgtLinkTesting::WriteModelWords(Id(), "capture", words); }
    // The same for a byte stream, four bytes a word, the first in the low
    // byte; a last part word is filled with zeros.
    void CaptureBytes(const std::vector<uint8_t>& bytes)
    {
        EmuTgtLinkTesting::WriteModelData(Id(), "captureBytes", bytes);
    }

    uint32_t Stat() const { return Word(kStat); }
    void SetStat(uint32_t value) { SetWord(kStat, value); }
    uint32_t Ctrl() const { return Word(kCtrl); }
    uint32_t OpCtrl() const { return Word(kOpCtrl); }

    // CTRL bit 0 takes the written value only after that many reads of
    // CTRL.
    void SetEnableDelay(unsigned reads) { SetValue("enableDelay", reads); }
    void StickFlush(bool stuck = true) { SetValue("flushStuck", stuck ? 1 : 0); }

    // Also answers by register name on the processor; false when it is not
    // simulated.
    bool AttachByName(const std::string& processor)
    {
        return EmuTgtLinkTesting::WriteModelData(Id(), "attachByName",
                                                 std::vector<uint8_t>(processor.begin(), processor.end()));
    }
};

}  // namespace IpTesting
