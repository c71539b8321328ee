#include "ip_testing/cell_model.h"

#include <utility>

#include "EmuTgtLinkTesting.h"

namespace IpTesting {

CellModel::CellModel(std::string processor, uint16_t page, uint64_t base, uint32_t span)
    : processor_(std::move(processor)), page_(page), base_(base)
{
    hook_ = EmuTgtLinkTesting::AddHook(processor_.c_str(), page_, base_, base_ + span - 4, &CellModel::ReadHook,
                                       &CellModel::WriteHook, this);
}

CellModel::~CellModel()
{
    if (Attached()) {
        EmuTgtLinkTesting::RemoveHook(processor_.c_str(), hook_);
    }
}

uint32_t CellModel::Word(uint32_t offset) const
{
    uint32_t value = 0;
    EmuTgtLinkTesting::Peek(processor_.c_str(), page_, base_ + offset, &value);
    return value;
}

void CellModel::SetWord(uint32_t offset, uint32_t value)
{
    EmuTgtLinkTesting::Poke(processor_.c_str(), page_, base_ + offset, value);
}

void CellModel::FailReads(uint32_t offset, int result)
{
    failedReads_[offset] = result;
}

void CellModel::FailWrites(uint32_t offset, int result)
{
    failedWrites_[offset] = result;
}

void CellModel::Stick(uint32_t offset, unsigned count)
{
    stuckWrites_[offset] = count;
}

void CellModel::OnRead(uint32_t, uint32_t&) {}

void CellModel::OnWrite(uint32_t, uint32_t&) {}

int CellModel::ReadWord(uint32_t offset, uint32_t& value)
{
    const auto failed = failedReads_.find(offset);
    if (failed != failedReads_.end()) {
        return failed->second;
    }
    OnRead(offset, value);
    return 0;
}

int CellModel::WriteWord(uint32_t offset, uint32_t& value)
{
    const auto failed = failedWrites_.find(offset);
    if (failed != failedWrites_.end()) {
        return failed->second;
    }
    const auto stuck = stuckWrites_.find(offset);
    if (stuck != stuckWrites_.end() && stuck->second > 0) {
        if (stuck->second != kAlways) {
            --stuck->second;
        }
        value = Word(offset);
        return 0;
    }
    OnWrite(offset, value);
    return 0;
}

int CellModel::ReadHook(void* context, uint16_t, uint64_t address, uint32_t* value)
{
    auto& model = *static_cast<CellModel*>(context);
    return model.ReadWord(static_cast<uint32_t>(address - model.base_), *value);
}

int CellModel::WriteHook(void* context, uint16_t, uint64_t address, uint32_t* value)
{
    auto& model = *static_cast<CellModel*>(context);
    return model.WriteWord(static_cast<uint32_t>(address - model.base_), *value);
}

}  // namespace IpTesting
