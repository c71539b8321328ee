#include "ip_testing/system_trace_source_models.h"

#include <utility>

#include "ip_testing/ownership_model.h"
#include "ip_testing/stp_nibble_writer.h"

namespace IpTesting {

namespace {

constexpr uint32_t kTcsrEnable = 0x1;
constexpr uint8_t kTimestampFormat = 3;
constexpr uint32_t kTimestampNibbles = 4;
constexpr uint64_t kClockStep = 0x10;
constexpr std::size_t kNibblesPerWord = 8;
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
        if ((value & kTcsrEnable) == 0) {
            synchronised_ = false;
            lastMaster_ = -1;
            lastChannel_ = -1;
        }
    }
}

bool Stm500Model::Message(uint8_t master, uint16_t channel, const std::vector<uint8_t>& payload)
{
    if ((Control() & kTcsrEnable) == 0 || !output_ || payload.empty()) {
        return false;
    }
    StpNibbleWriter stream;
    if (!synchronised_) {
        stream.Sync().Version(kTimestampFormat);
        synchronised_ = true;
    }
    if (lastMaster_ != master) {
        stream.Master8(master);
        lastMaster_ = master;
        lastChannel_ = -1;
    }
    if (lastChannel_ != channel) {
        channel > 0xFF ? stream.Channel16(channel) : stream.Channel8(static_cast<uint8_t>(channel));
        lastChannel_ = channel;
    }
    for (std::size_t index = 0; index + 1 < payload.size(); ++index) {
        stream.Data(1, payload[index], StpNibbleWriter::DataForm::kPlain);
    }
    clock_ += kClockStep;
    stream.Data(1, payload.back(), StpNibbleWriter::DataForm::kTimestamp).Timestamp(kTimestampNibbles, clock_);
    while (stream.nibbles().size() % kNibblesPerWord != 0) {
        stream.Nibble(0);
    }
    output_(stream.Packed());
    return true;
}

}  // namespace IpTesting
