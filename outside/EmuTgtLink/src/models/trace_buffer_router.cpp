/*
 * Models a router as register words in front of a vector of RAM words. Trace enters through
 * Capture, whether a source sends it to ReceiveTrace or a test hands it to WriteData, and leaves
 * through reads of RAMRDAT, through ReadAttached or as the whole "ram" block. The pointers and the
 * wrapped flag live in the register words and not in members, so captures, register reads and
 * resets all work on the same state. Code that uses a pointer must therefore reduce it to the
 * buffer's size first.
 */
#include "models/trace_buffer_router.h"

#include <stdexcept>

#include "models/model_registry.h"

namespace EmuTgtLinkSimulation {

namespace {

constexpr uint32_t kRamSz = 0x004;
constexpr uint32_t kStat = 0x00C;
constexpr uint32_t kRamRDat = 0x010;
constexpr uint32_t kRamRPtr = 0x014;
constexpr uint32_t kRamWPtr = 0x018;
constexpr uint32_t kTrgCnt = 0x01C;
constexpr uint32_t kCtrl = 0x020;
constexpr uint32_t kOutLvl = 0x100;
constexpr uint32_t kIdPeriod = 0x108;
constexpr uint32_t kSeqCntl = 0x10C;
constexpr uint32_t kOpStat = 0x300;
constexpr uint32_t kOpCtrl = 0x304;
constexpr uint32_t kTbrDevType = 0x21;

constexpr uint32_t kCtrlEnable = 1u << 0;
constexpr uint32_t kCtrlBufferReset = 1u << 2;
constexpr uint32_t kStatWrapped = 1u << 0;
constexpr uint32_t kStatResetInProgress = 1u << 6;
constexpr uint32_t kOpCtrlFlushRequests = (1u << 6) | (1u << 16);
// 2M words at the most: a size code is the test's number, not memory to
// spend.
constexpr uint32_t kLargestRamSizeCode = 12;

// RAMSZ; STAT to CTRL; OUTLVL to SEQCNTL; the interrupt registers; OPSTAT
// and OPCTRL.
constexpr WordRange kRouterWords[] = {
    {kRamSz, kRamSz}, {kStat, kCtrl}, {kOutLvl, kSeqCntl}, {0x128, 0x130}, {kOpStat, kOpCtrl}};

// The registers of a router known by name.
constexpr ModelRegistry::NamedRegister kNames[] = {
    {kRamSz, "RAMSZ"},
    {kStat, "STAT"},
    {kRamRDat, "RAMRDAT"},
    {kRamRPtr, "RAMRPTR"},
    {kRamWPtr, "RAMWPTR"},
    {kTrgCnt, "TRGCNT"},
    {kCtrl, "CTRL"},
    {kOutLvl, "OUTLVL"},
    {kIdPeriod, "IDPERIOD"},
    {kSeqCntl, "SEQCNTL"},
    {kOpStat, "OPSTAT"},
    {kOpCtrl, "OPCTRL"},
    {CoreSightCell::kClaimSet, "CLAIMSET"},
    {CoreSightCell::kClaimClr, "CLAIMCLR"},
    {CoreSightCell::kLockAccess, "LOCKACC"},
    {CoreSightCell::kLockStatus, "LOCKSTAT"},
};

// The result counts 32-bit words, not bytes: code 3 gives (2 << 3) << 8 = 4096 words, and code 12
// gives 2097152. Code 0 means no RAM, which every reader of ram_ has to allow for.
uint32_t SizeOfCode(uint32_t code)
{
    return code == 0 ? 0 : (2u << code) << 8;
}

}  // namespace

// The part number is split into its low byte and the bits above it, so 0x123 is passed on as 0x23
// and 0x1. The size code is not checked here; MakeTraceBufferRouter does that before it constructs
// the model.
TraceBufferRouter::TraceBufferRouter(const ModelPlacement& placement, uint32_t partNumber, uint32_t ramSizeCode)
    : CoreSightCell(placement, {kTbrDevType, 0, partNumber & 0xFF, partNumber >> 8}, Lock::kOpen),
      ram_(SizeOfCode(ramSizeCode))
{
    SetWord(kRamSz, ramSizeCode);
}

void TraceBufferRouter::Capture(const std::vector<uint32_t>& words)
{
    // Without RAM the modulo below would divide by zero.
    if (ram_.empty()) {
        return;
    }
    uint32_t pointer = Word(kRamWPtr);
    for (const uint32_t word : words) {
        ram_[pointer % Size()] = word;
        // The flag is set as soon as the last word is filled, even if no word follows. With 4096
        // words and the pointer at 4095, two words go to 4095 and 0, and the pointer ends at 1.
        if (++pointer == Size()) {
            pointer = 0;
            SetWord(kStat, Word(kStat) | kStatWrapped);
        }
    }
    SetWord(kRamWPtr, pointer);
}

void TraceBufferRouter::CaptureBytes(const std::vector<uint8_t>& bytes)
{
    Capture(EmuTgtLinkTesting::WordsOfBytes(bytes));
}

bool TraceBufferRouter::ReceiveTrace(const std::vector<uint8_t>& bytes)
{
    // The test uses the stored CTRL word, so during an enable delay trace is still turned away
    // until enough CTRL reads have let the bit through. False tells the caller that the bytes were
    // not taken.
    if ((Word(kCtrl) & kCtrlEnable) == 0) {
        return false;
    }
    CaptureBytes(bytes);
    return true;
}

bool TraceBufferRouter::SetValue(const std::string& name, uint64_t value)
{
    if (name == "enableDelay" && AsWord(value, enableDelay_)) {
        return true;
    }
    uint32_t code = 0;
    // A size change is taken only while capture is disabled. Otherwise, or when AsWord turns the
    // value down, the name falls through to the base class.
    if (name == "ramSizeCode" && (Word(kCtrl) & kCtrlEnable) == 0 && AsWord(value, code, kLargestRamSizeCode)) {
        // Another RAM, as another build of the router would have: empty.
        ram_.assign(SizeOfCode(code), 0);
        SetWord(kRamSz, code);
        // Both pointers and the wrapped flag described the old buffer, and a pointer could lie
        // past the end of a smaller one.
        SetWord(kRamWPtr, 0);
        SetWord(kRamRPtr, 0);
        SetWord(kStat, Word(kStat) & ~kStatWrapped);
        return true;
    }
    if (name == "flushStuck") {
        flushStuck_ = value != 0;
        return true;
    }
    return CoreSightCell::SetValue(name, value);
}

bool TraceBufferRouter::GetValue(const std::string& name, uint64_t& value)
{
    if (name == "size") {
        value = Size();
    } else if (name == "ramSizeCode") {
        value = Word(kRamSz);
    } else if (name == "enableDelay") {
        value = enableDelay_;
    } else if (name == "flushStuck") {
        value = flushStuck_ ? 1 : 0;
    } else {
        return CoreSightCell::GetValue(name, value);
    }
    return true;
}

bool TraceBufferRouter::WriteData(const std::string& name, const std::vector<uint8_t>& data)
{
    if (name == "preload") {
        const std::vector<uint32_t> words = EmuTgtLinkTesting::WordsOfBytes(data);
        // Words beyond the end of the buffer are dropped, and neither the pointers nor STAT
        // change, unlike a capture.
        for (std::size_t index = 0; index < words.size() && index < ram_.size(); ++index) {
            ram_[index] = words[index];
        }
    } else if (name == "capture") {
        Capture(EmuTgtLinkTesting::WordsOfBytes(data));
    } else if (name == "captureBytes") {
        CaptureBytes(data);
    } else if (name == "attachByName") {
        return AttachByName(std::string(data.begin(), data.end()));
    } else {
        return CoreSightCell::WriteData(name, data);
    }
    return true;
}

bool TraceBufferRouter::ReadData(const std::string& name, std::vector<uint8_t>& data)
{
    if (name == "ram") {
        data = EmuTgtLinkTesting::BytesOfWords(ram_);
        return true;
    }
    return CoreSightCell::ReadData(name, data);
}

bool TraceBufferRouter::AttachByName(const std::string& processor)
{
    // Twice the buffer, so that a block from any word reads one whole
    // buffer.
    const uint64_t last = ram_.empty() ? 0 : 2ull * 4 * ram_.size() - 4;
    // With 4096 words the last address is 0x7FFC, the final word of the second pass. An empty
    // buffer still offers address 0, which ReadAttached answers with 0.
    return ModelRegistry::Instance().AttachByName(*this, processor, kNames, last);
}

int TraceBufferRouter::ReadAttached(uint16_t, uint64_t address, uint32_t& value)
{
    value = ram_.empty() ? 0 : ram_[(address / 4) % Size()];
    return 0;
}

void TraceBufferRouter::OnRead(uint32_t offset, uint32_t& value)
{
    if (offset == kRamRDat) {
        const uint32_t pointer = Word(kRamRPtr);
        value = ram_.empty() ? 0 : ram_[pointer % Size()];
        // Reading has a side effect: each read of RAMRDAT moves the pointer, from 4095 back to 0
        // with 4096 words.
        SetWord(kRamRPtr, ram_.empty() ? 0 : (pointer + 1) % Size());
    } else if (offset == kCtrl) {
        // With a delay of 2, the first read counts down to 1 and still shows the old bit, and the
        // second reaches 0 and shows the new one. A counter already at 0 leaves CTRL alone.
        if (readsUntilEnable_ > 0 && --readsUntilEnable_ == 0) {
            SetWord(kCtrl, (Word(kCtrl) & ~kCtrlEnable) | pendingEnable_);
        }
        value = Word(kCtrl);
    } else if (offset == kOpCtrl && !flushStuck_) {
        value &= ~kOpCtrlFlushRequests;
        SetWord(kOpCtrl, value);
    } else {
        CoreSightCell::OnRead(offset, value);
    }
}

void TraceBufferRouter::OnWrite(uint32_t offset, uint32_t& value)
{
    if (offset != kCtrl) {
        CoreSightCell::OnWrite(offset, value);
        return;
    }
    // The reset moves the pointers and clears flags but leaves the words in ram_ as they are. The
    // request bit is taken out of the value, so it does not stay set in CTRL.
    if ((value & kCtrlBufferReset) != 0) {
        SetWord(kRamWPtr, 0);
        SetWord(kRamRPtr, 0);
        SetWord(kStat, Word(kStat) & ~(kStatResetInProgress | kStatWrapped));
        value &= ~kCtrlBufferReset;
    }
    // The wanted bit has to be saved before the delay replaces it in the value with the current
    // one. Each CTRL write starts the count again.
    pendingEnable_ = value & kCtrlEnable;
    readsUntilEnable_ = enableDelay_;
    if (enableDelay_ > 0) {
        value = (value & ~kCtrlEnable) | (Word(kCtrl) & kCtrlEnable);
    }
}

bool TraceBufferRouter::HasOwnWord(uint32_t offset) const
{
    return InRanges(offset, kRouterWords);
}

std::unique_ptr<Model> MakeTraceBufferRouter(const ModelPlacement& placement, const ModelParameters& parameters)
{
    const uint32_t ramSizeCode = parameters.GetWord("ramSizeCode", 3);
    if (ramSizeCode > kLargestRamSizeCode) {
        throw std::invalid_argument("a router's RAM size code is 0 to 12");
    }
    return std::make_unique<TraceBufferRouter>(placement, parameters.GetWord("partNumber", 0), ramSizeCode);
}

}  // namespace EmuTgtLinkSimulation
