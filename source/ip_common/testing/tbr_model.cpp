#include "ip_testing/tbr_model.h"

#include <utility>

#include "EmuTgtLinkTesting.h"

namespace IpTesting {

namespace {

constexpr uint32_t kCtrlEnable = 1u << 0;
constexpr uint32_t kCtrlBufferReset = 1u << 2;
constexpr uint32_t kStatWrapped = 1u << 0;
constexpr uint32_t kStatResetInProgress = 1u << 6;
constexpr uint32_t kOpCtrlFlushRequests = (1u << 6) | (1u << 16);

uint32_t SizeOfCode(uint32_t code)
{
    return code == 0 ? 0 : (2u << code) << 8;
}

struct RegisterName {
    uint32_t offset;
    const char* name;
};

constexpr RegisterName kNames[] = {
    {TbrModel::kRamSz, "RAMSZ"},       {TbrModel::kStat, "STAT"},         {TbrModel::kRamRDat, "RAMRDAT"},
    {TbrModel::kRamRPtr, "RAMRPTR"},   {TbrModel::kRamWPtr, "RAMWPTR"},   {TbrModel::kTrgCnt, "TRGCNT"},
    {TbrModel::kCtrl, "CTRL"},         {TbrModel::kOutLvl, "OUTLVL"},     {TbrModel::kIdPeriod, "IDPERIOD"},
    {TbrModel::kSeqCntl, "SEQCNTL"},   {TbrModel::kOpStat, "OPSTAT"},     {TbrModel::kOpCtrl, "OPCTRL"},
    {TbrModel::kClaimSet, "CLAIMSET"}, {TbrModel::kClaimClr, "CLAIMCLR"}, {TbrModel::kLockAccess, "LOCKACC"},
};

}  // namespace

TbrModel::TbrModel(std::string processor, uint16_t page, uint64_t base, uint32_t partNumber, uint32_t ramSizeCode)
    : CoreSightCellModel(std::move(processor), page, base, {kDevTypeValue, 0, partNumber & 0xFF, partNumber >> 8}),
      ram_(SizeOfCode(ramSizeCode))
{
    SetLock(Lock::Open);
    SetWord(kRamSz, ramSizeCode);
}

TbrModel::~TbrModel()
{
    for (const int hook : byNameHooks_) {
        EmuTgtLinkTesting::RemoveHook(byNameProcessor_.c_str(), hook);
    }
}

void TbrModel::Preload(const std::vector<uint32_t>& words)
{
    for (std::size_t index = 0; index < words.size() && index < ram_.size(); ++index) {
        ram_[index] = words[index];
    }
}

void TbrModel::Capture(const std::vector<uint32_t>& words)
{
    if (ram_.empty()) {
        return;
    }
    uint32_t pointer = Word(kRamWPtr);
    for (const uint32_t word : words) {
        ram_[pointer % Size()] = word;
        if (++pointer == Size()) {
            pointer = 0;
            SetStat(Stat() | kStatWrapped);
        }
    }
    SetWord(kRamWPtr, pointer);
}

void TbrModel::CaptureBytes(const std::vector<uint8_t>& bytes)
{
    std::vector<uint32_t> words((bytes.size() + 3) / 4, 0);
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        words[index / 4] |= uint32_t{bytes[index]} << (8 * (index % 4));
    }
    Capture(words);
}

bool TbrModel::AttachByName(const std::string& processor)
{
    byNameProcessor_ = processor;
    for (const RegisterName& reg : kNames) {
        namedRegisters_.push_back({this, reg.offset});
        const int hook = EmuTgtLinkTesting::AddRegisterHook(processor.c_str(), reg.name, &ReadRegisterHook,
                                                            &WriteRegisterHook, &namedRegisters_.back());
        if (hook < 0) {
            return false;
        }
        byNameHooks_.push_back(hook);
    }
    // Twice the buffer, so that a block from any word reads one whole
    // buffer.
    const uint64_t last = ram_.empty() ? 0 : 2ull * 4 * ram_.size() - 4;
    const int hook = EmuTgtLinkTesting::AddHook(processor.c_str(), 0, 0, last, &ReadBufferHook, nullptr, this);
    if (hook < 0) {
        return false;
    }
    byNameHooks_.push_back(hook);
    return true;
}

void TbrModel::OnRead(uint32_t offset, uint32_t& value)
{
    if (offset == kRamRDat) {
        const uint32_t pointer = Word(kRamRPtr);
        value = ram_.empty() ? 0 : ram_[pointer % Size()];
        SetWord(kRamRPtr, ram_.empty() ? 0 : (pointer + 1) % Size());
    } else if (offset == kCtrl) {
        if (readsUntilEnable_ > 0 && --readsUntilEnable_ == 0) {
            SetWord(kCtrl, (Word(kCtrl) & ~kCtrlEnable) | pendingEnable_);
        }
        value = Word(kCtrl);
    } else if (offset == kOpCtrl && !flushStuck_) {
        value &= ~kOpCtrlFlushRequests;
        SetWord(kOpCtrl, value);
    } else {
        CoreSightCellModel::OnRead(offset, value);
    }
}

void TbrModel::OnWrite(uint32_t offset, uint32_t& value)
{
    if (offset == kCtrl) {
        if ((value & kCtrlBufferReset) != 0) {
            SetWord(kRamWPtr, 0);
            SetWord(kRamRPtr, 0);
            SetStat(Stat() & ~(kStatResetInProgress | kStatWrapped));
            value &= ~kCtrlBufferReset;
        }
        pendingEnable_ = value & kCtrlEnable;
        readsUntilEnable_ = enableDelay_;
        if (enableDelay_ > 0) {
            value = (value & ~kCtrlEnable) | (Word(kCtrl) & kCtrlEnable);
        }
    } else {
        CoreSightCellModel::OnWrite(offset, value);
    }
}

int TbrModel::ReadRegisterHook(void* context, const char*, uint64_t* value)
{
    const NamedRegister& reg = *static_cast<NamedRegister*>(context);
    uint32_t word = reg.model->Word(reg.offset);
    const int result = reg.model->ReadWord(reg.offset, word);
    *value = word;
    return result;
}

int TbrModel::WriteRegisterHook(void* context, const char*, uint64_t* value)
{
    const NamedRegister& reg = *static_cast<NamedRegister*>(context);
    auto word = static_cast<uint32_t>(*value);
    const int result = reg.model->WriteWord(reg.offset, word);
    if (result == 0) {
        reg.model->SetWord(reg.offset, word);
        *value = word;
    }
    return result;
}

int TbrModel::ReadBufferHook(void* context, uint16_t, uint64_t address, uint32_t* value)
{
    const auto& model = *static_cast<TbrModel*>(context);
    *value = model.ram_.empty() ? 0 : model.ram_[(address / 4) % model.Size()];
    return 0;
}

}  // namespace IpTesting
