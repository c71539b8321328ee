// The trace buffer router: the CoreSight management registers (claim tags,
// identity) and a RAM buffer behind its pointers. RAMSZ gives the size;
// RAMRDAT reads the word at RAMRPTR and moves the pointer on, wrapping at the
// end; Capture writes words at RAMWPTR the way the router does and sets STAT
// bit 0 when the buffer wraps. STAT bits 0-6 are the test's, but a write of
// CTRL bit 2 (buffer reset) empties the buffer and clears bit 6. CTRL bit 0
// follows a write after a number of reads (SetEnableDelay); Stick(kCtrl)
// keeps it. OPCTRL bits 6 and 16 (flush requests) read clear after the
// write unless StickFlush.
//
// AttachByName makes the same model answer on a simulated processor named
// for the router: every register by its name, and the buffer as memory on
// page 0, word p at address 4p (and again past the end, so that a block
// from the write pointer reads on into the oldest words).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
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

    // A router with the part number, whose RAMSZ reads the size code, at
    // rest: capture disabled, pointers 0, all claim tags clear.
    TbrModel(std::string processor, uint16_t page, uint64_t base, uint32_t partNumber, uint32_t ramSizeCode = 3);
    ~TbrModel() override;

    // The buffer's size in words.
    uint32_t Size() const { return static_cast<uint32_t>(ram_.size()); }
    // The buffer's words from word 0 on, and one word of it.
    void Preload(const std::vector<uint32_t>& words);
    uint32_t RamWord(uint32_t index) const { return ram_.at(index); }
    // Writes the words at the write pointer, wrapping (and setting STAT
    // bit 0) at the end.
    void Capture(const std::vector<uint32_t>& words);
    // The same for a byte stream, four bytes a word, the first in the low
    // byte; a last part word is filled with zeros.
    void CaptureBytes(const std::vector<uint8_t>& bytes);

    uint32_t Stat() const { return Word(kStat); }
    void SetStat(uint32_t value) { SetWord(kStat, value); }
    uint32_t Ctrl() const { return Word(kCtrl); }
    uint32_t OpCtrl() const { return Word(kOpCtrl); }

    // CTRL bit 0 takes the written value only after that many reads of
    // CTRL.
    void SetEnableDelay(unsigned reads) { enableDelay_ = reads; }
    void StickFlush(bool stuck = true) { flushStuck_ = stuck; }

    // Also answers by register name on the processor; false when the
    // simulation refuses a hook.
    bool AttachByName(const std::string& processor);

protected:
    void OnRead(uint32_t offset, uint32_t& value) override;
    void OnWrite(uint32_t offset, uint32_t& value) override;

private:
    struct NamedRegister {
        TbrModel* model;
        uint32_t offset;
    };
    static int ReadRegisterHook(void* context, const char* reg, uint64_t* value);
    static int WriteRegisterHook(void* context, const char* reg, uint64_t* value);
    static int ReadBufferHook(void* context, uint16_t page, uint64_t address, uint32_t* value);

    std::vector<uint32_t> ram_;
    unsigned enableDelay_ = 0;
    // CTRL bit 0 as last written, and the CTRL reads until it shows.
    uint32_t pendingEnable_ = 0;
    unsigned readsUntilEnable_ = 0;
    bool flushStuck_ = false;
    std::string byNameProcessor_;
    std::deque<NamedRegister> namedRegisters_;
    std::vector<int> byNameHooks_;
};

}  // namespace IpTesting
