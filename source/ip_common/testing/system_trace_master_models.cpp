#include "ip_testing/system_trace_master_models.h"

#include <utility>

#include "ip_testing/ownership_model.h"

namespace IpTesting {

namespace {

constexpr uint32_t kBwt2Span = 0x50;
constexpr uint32_t kRingAccSpan = 0x44;

}  // namespace

Bwt2Model::Bwt2Model(std::string processor, uint16_t page, uint64_t base, uint32_t moduleId)
    : CellModel(std::move(processor), page, base, kBwt2Span)
{
    SetWord(kProbeId, (moduleId & 0xFFF) << 16);
    SetOwner(OwnershipModel::kFree);
    SetWord(kProbeCntl, 0);
    SetRunning(false);
}

void Bwt2Model::OnWrite(uint32_t offset, uint32_t& value)
{
    if (offset == kProbeOwn) {
        value = OwnershipAfterWrite(Word(kProbeOwn), value);
    } else if (offset == kProbeCntl && !statusStuck_) {
        SetRunning((value & 1) != 0);
    }
}

RingAccModel::RingAccModel(std::string processor, uint16_t page, uint64_t base, uint32_t moduleId)
    : CellModel(std::move(processor), page, base, kRingAccSpan)
{
    SetWord(kRevision, (moduleId & 0xFFFF) << 16);
    SetWord(kGcfg, 0);
}

void RingAccModel::OnWrite(uint32_t offset, uint32_t& value)
{
    if (offset == kGcfg && enableStuck_) {
        value = (value & ~kTraceEnable) | (Gcfg() & kTraceEnable);
    }
}

}  // namespace IpTesting
