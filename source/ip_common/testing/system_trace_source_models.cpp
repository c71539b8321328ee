#include "ip_testing/system_trace_source_models.h"

#include <utility>

#include "ip_testing/ownership_model.h"

namespace IpTesting {

namespace {

constexpr uint32_t kTraceAggrSpan = 0x118;
constexpr uint32_t kStm500Span = 0xFE8;

}  // namespace

TraceAggrModel::TraceAggrModel(std::string processor, uint16_t page, uint64_t base, uint32_t moduleId)
    : CellModel(std::move(processor), page, base, kTraceAggrSpan)
{
    SetWord(kAggregatorId, (moduleId & 0xFFF) << 16);
    SetWord(kAggregatorCntl, 0);
    SetOwner(OwnershipModel::kFree);
}

void TraceAggrModel::OnWrite(uint32_t offset, uint32_t& value)
{
    if (offset == kAggregatorOwn) {
        value = OwnershipAfterWrite(Word(kAggregatorOwn), value);
    }
}

Stm500Model::Stm500Model(std::string processor, uint16_t page, uint64_t base)
    : CellModel(std::move(processor), page, base, kStm500Span)
{
    SetWord(kStmPidr0, 0x63);
    SetWord(kStmPidr1, 0xB9);
    SetWord(kStmTcsr, 0);
    SetSyncFeature(0);
}

void Stm500Model::SetBusyReads(unsigned reads)
{
    busyReads_ = reads;
    busyLeft_ = reads;
}

unsigned Stm500Model::Reads(uint32_t offset) const
{
    return offset == kStmTcsr ? tcsrReads_ : 0;
}

void Stm500Model::OnRead(uint32_t offset, uint32_t& value)
{
    if (offset != kStmTcsr) {
        return;
    }
    ++tcsrReads_;
    value &= ~kBusy;
    if (busyLeft_ > 0) {
        value |= kBusy;
        if (busyLeft_ != kBusyForever) {
            --busyLeft_;
        }
    }
}

void Stm500Model::OnWrite(uint32_t offset, uint32_t& value)
{
    if (offset == kStmTcsr) {
        value &= ~kBusy;
        busyLeft_ = busyReads_;
    }
}

}  // namespace IpTesting
