/*
 * Models a circular trace RAM: the registers stay in the simulated processor's memory, while the
 * captured words live in ram_. Register accesses come through OnRead and OnWrite, which move the
 * read pointer and run two countdowns, one delaying the capture bit and one the end of a flush;
 * offsets they do not treat go to CoreSightCell. The countdown lengths are set by name and must be
 * in place before the write that starts a countdown. Trace enters through Fill and leaves through
 * RRD, the ram data or an attached processor; RRD and attached reads share RRP, so reading one
 * shifts what the other sees.
 */
#include "models/embedded_trace_buffer.h"

#include <stdexcept>
#include <vector>

#include "models/coresight_cells.h"
#include "models/model_registry.h"

namespace EmuTgtLinkSimulation {

namespace {

constexpr uint32_t kRdp = 0x004;
constexpr uint32_t kSts = 0x00C;
constexpr uint32_t kRrd = 0x010;
constexpr uint32_t kRrp = 0x014;
constexpr uint32_t kRwp = 0x018;
constexpr uint32_t kTrg = 0x01C;
constexpr uint32_t kCtl = 0x020;
// The control word of the DSP cores' own buffer: bit 1 stops capture when
// the buffer is full.
constexpr uint32_t kQxetbCntl = 0x024;
constexpr uint32_t kFfsr = 0x300;
constexpr uint32_t kFfcr = 0x304;
constexpr uint32_t kTctl = 0xE20;
constexpr uint32_t kTraceSinkBuffer = 0x21;

// RDP; STS to QXETB_CNTL; FFSR and FFCR; TCTL. The management registers
// from 0xF00 on are the CoreSight cell's.
constexpr WordRange kXetbWords[] = {{kRdp, kRdp}, {kSts, kQxetbCntl}, {kFfsr, kFfcr}, {kTctl, kTctl}};

// The registers of a buffer attached by name.
constexpr ModelRegistry::NamedRegister kNames[] = {
    {kRdp, "RDP"},   {kSts, "STS"},   {kRrd, "RRD"},   {kRrp, "RRP"},
    {kRwp, "RWP"},   {kTrg, "TRG"},   {kCtl, "CTL"},   {kQxetbCntl, "QXETB_CNTL"},
    {kFfsr, "FFSR"}, {kFfcr, "FFCR"}, {kTctl, "TCTL"}, {CoreSightCell::kLockAccess, "LAR"},
    {CoreSightCell::kLockStatus, "LSR"},
};

constexpr uint32_t kCaptureEnable = 0x1;
constexpr uint32_t kFlushInProgress = 0x1;
constexpr uint32_t kFlushManual = 1u << 6;
constexpr uint32_t kRamFull = 0x1;
// A countdown set to this value is not decremented, so the change it delays does not show.
constexpr uint32_t kNever = ~0u;
// 2M words at the most (a million 64-bit samples): a depth is the test's
// number, not memory to spend.
constexpr uint32_t kLargestDepth = 1u << 21;

class EmbeddedTraceBuffer final : public CoreSightCell {
public:
    // Capture off, pointers 0, the RAM zeroed.
    EmbeddedTraceBuffer(const ModelPlacement& placement, uint32_t depth, uint32_t pid0, uint32_t pid1, Lock lock)
        : CoreSightCell(placement, {kTraceSinkBuffer, 0, pid0, pid1}, lock), ram_(depth)
    {
        // SetWord stores past OnWrite, which would keep the old word of RDP.
        SetWord(kRdp, depth);
        for (const uint32_t offset : {kSts, kRrp, kRwp, kCtl, kFfsr, kFfcr, kTctl}) {
            SetWord(offset, 0);
        }
    }

    // enableReads (after a CTL write, bit 0 shows the written value only
    // after that many CTL reads; 0xFFFFFFFF: never).
    bool SetValue(const std::string& name, uint64_t value) override
    {
        // A value wider than 32 bits fails AsWord and falls through to the cell's SetValue. A new
        // length counts from the next CTL or FFCR write; a countdown already running keeps its
        // own.
        if ((name == "enableReads" && AsWord(value, enableReads_)) || (name == "flushReads" && AsWord(value, flushReads_))) {
            return true;
        }
        return CoreSightCell::SetValue(name, value);
    }

    // depth; ctlReads (CTL reads so far).
    bool GetValue(const std::string& name, uint64_t& value) override
    {
        if (name == "depth") {
            value = ram_.size();
        } else if (name == "ctlReads") {
            value = ctlReads_;
        } else if (name == "enableReads") {
            value = enableReads_;
        } else if (name == "flushReads") {
            value = flushReads_;
        } else if (name == "ffsrReads") {
            value = ffsrReads_;
        } else {
            return CoreSightCell::GetValue(name, value);
        }
        return true;
    }

    // fill (words written at RWP, wrapping); attachByName (the processor's
    // name).
    bool WriteData(const std::string& name, const std::vector<uint8_t>& data) override
    {
        if (name == "fill") {
            // The words go in whether or not CTL has capture enabled.
            Fill(EmuTgtLinkTesting::WordsOfBytes(data));
            return true;
        }
        if (name == "attachByName") {
            return AttachByName(std::string(data.begin(), data.end()));
        }
        return CoreSightCell::WriteData(name, data);
    }

    // ram.
    bool ReadData(const std::string& name, std::vector<uint8_t>& data) override
    {
        if (name != "ram") {
            return CoreSightCell::ReadData(name, data);
        }
        // The RAM from index 0, not from RRP: once fills have wrapped, the oldest word lies at
        // RWP.
        data = EmuTgtLinkTesting::BytesOfWords(ram_);
        return true;
    }

    // Page-0 memory of the processor attached by name: word k is the RAM
    // word k after RRP, wrapping, as a block read from the read pointer sees
    // the buffer.
    int ReadAttached(uint16_t, uint64_t address, uint32_t& value) override
    {
        // Leaves RRP where it is, unlike a read of RRD. With 8 words and RRP 6, address 12 is word
        // 3 and gives index (6 + 3) % 8 = 1. The test for an empty RAM keeps the modulo from
        // dividing by zero.
        value = ram_.empty() ? 0 : ram_[(Word(kRrp) + address / 4) % ram_.size()];
        return 0;
    }

protected:
    void OnRead(uint32_t offset, uint32_t& value) override
    {
        if (offset == kRrd) {
            // OnWrite does not reduce a written RRP to the depth, so it is reduced at use. With
            // depth 4 and RRP 3, the read answers word 3 and leaves RRP at 0.
            const uint32_t pointer = Word(kRrp);
            value = ram_.empty() ? 0 : ram_[pointer % ram_.size()];
            SetWord(kRrp, ram_.empty() ? 0 : static_cast<uint32_t>((pointer + 1) % ram_.size()));
        } else if (offset == kCtl) {
            ++ctlReads_;
            // The read that brings the count to 0 already shows the new bit: with enableReads 2,
            // the first read after the write shows the old bit and the second the new one. A count
            // of 0 means nothing is pending.
            if (readsUntilEnable_ != kNever && readsUntilEnable_ > 0 && --readsUntilEnable_ == 0) {
                SetWord(kCtl, (Word(kCtl) & ~kCaptureEnable) | pendingEnable_);
            }
            // value was loaded before SetWord changed the word, so it has to be fetched again.
            value = Word(kCtl);
        } else if (offset == kFfsr) {
            ++ffsrReads_;
            // Only FFSR reads advance a flush; polling FFCR does not. When the count runs out, the
            // busy bit and the request bit clear together.
            if (flushReadsLeft_ != kNever && flushReadsLeft_ > 0 && --flushReadsLeft_ == 0) {
                SetWord(kFfsr, Word(kFfsr) & ~kFlushInProgress);
                SetWord(kFfcr, Word(kFfcr) & ~kFlushManual);
            }
            value = Word(kFfsr);
        } else {
            CoreSightCell::OnRead(offset, value);
        }
    }

    void OnWrite(uint32_t offset, uint32_t& value) override
    {
        if (offset == kRdp || offset == kDevType || offset == kPidr0 || offset == kPidr1 || offset == kDevId ||
            offset == kLockStatus) {
            // These words are read-only: the store that follows puts back what is there.
            value = Word(offset);
        } else if (offset == kCtl && enableReads_ != 0) {
            // Only bit 0 is held back; the other bits take at once. With CTL 0, writing 0x3 stores
            // 0x2 and keeps 1 pending. Another write before the count ends replaces the pending
            // bit and starts the count again.
            pendingEnable_ = value & kCaptureEnable;
            readsUntilEnable_ = enableReads_;
            value = (value & ~kCaptureEnable) | (Word(kCtl) & kCaptureEnable);
        } else if (offset == kFfcr && (value & kFlushManual) != 0 && flushReads_ != 0) {
            // value is left alone, so FFCR keeps the request bit until OnRead ends the flush.
            SetWord(kFfsr, Word(kFfsr) | kFlushInProgress);
            flushReadsLeft_ = flushReads_;
        } else {
            CoreSightCell::OnWrite(offset, value);
        }
    }

    bool HasOwnWord(uint32_t offset) const override { return InRanges(offset, kXetbWords); }

private:
    void Fill(const std::vector<uint32_t>& words)
    {
        if (ram_.empty()) {
            return;
        }
        uint32_t pointer = Word(kRwp) % ram_.size();
        for (const uint32_t word : words) {
            ram_[pointer] = word;
            // The full bit is set as the last RAM word is written, not when an older word is first
            // overwritten. With depth 4 and RWP 2, three words go to 2, 3 and 0, the bit is set
            // and RWP ends at 1. Fill does not clear the bit.
            if (++pointer == ram_.size()) {
                pointer = 0;
                SetWord(kSts, Word(kSts) | kRamFull);
            }
        }
        SetWord(kRwp, pointer);
    }

    bool AttachByName(const std::string& processor)
    {
        // Byte address of the last RAM word: 4096 words give 0x3FFC. An empty RAM needs its own
        // case, as 0 - 4 would wrap to a huge address.
        const uint64_t last = ram_.empty() ? 0 : 4ull * ram_.size() - 4;
        return ModelRegistry::Instance().AttachByName(*this, processor, kNames, last);
    }

    // Its size is fixed at construction; RDP and the pointer arithmetic rely on that.
    std::vector<uint32_t> ram_;
    uint32_t enableReads_ = 0;
    uint32_t flushReads_ = 0;
    uint32_t flushReadsLeft_ = 0;
    uint32_t ffsrReads_ = 0;
    // Holds bit 0 alone, so OnRead can OR it straight into CTL.
    uint32_t pendingEnable_ = 0;
    uint32_t readsUntilEnable_ = 0;
    uint32_t ctlReads_ = 0;
};

}  // namespace

std::unique_ptr<Model> MakeEmbeddedTraceBuffer(const ModelPlacement& placement, const ModelParameters& parameters)
{
    const uint32_t depth = parameters.GetWord("depth", 4096);
    // Checked before the constructor allocates the RAM. A depth of 0 passes and gives an empty
    // RAM, which the methods above allow for.
    if (depth > kLargestDepth) {
        throw std::invalid_argument("an XETB's depth is at most 2M words");
    }
    const uint32_t lock = parameters.GetWord("lock", 0);
    // Checked before the cast, so that no number beyond the last enumerator becomes a Lock.
    if (lock > static_cast<uint32_t>(CoreSightCell::Lock::kStaysLocked)) {
        throw std::invalid_argument("an XETB's lock is 0 to 3");
    }
    return std::make_unique<EmbeddedTraceBuffer>(placement, depth, parameters.GetWord("pid0", 0),
                                                 parameters.GetWord("pid1", 0), static_cast<CoreSightCell::Lock>(lock));
}

}  // namespace EmuTgtLinkSimulation
