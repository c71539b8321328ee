#include "ip_testing/tpiu_model.h"

#include <utility>

namespace IpTesting {

namespace {

// DEVTYPE 0x11 above part number 0x912.
constexpr uint32_t kTpiuPidr0 = 0x12;
constexpr uint32_t kTpiuPidr1 = 0x09;

constexpr uint32_t kAllPortSizes = 0xFFFFFFFF;
constexpr uint32_t kAllTriggerModes = 0x11F;
constexpr uint32_t kAllTestModes = 0x3000F;

constexpr uint32_t kEnFtc = 0x1;
constexpr uint32_t kFlushOnFlushIn = 0x10;
constexpr uint32_t kManualFlush = 0x40;
constexpr uint32_t kStopOnFlush = 0x1000;

}  // namespace

TpiuModel::TpiuModel(std::string processor, uint16_t page, uint64_t base)
    : CoreSightCellModel(std::move(processor), page, base, {kDevTypeValue, 0, kTpiuPidr0, kTpiuPidr1})
{
    SetWord(kSupportedPortSizes, kAllPortSizes);
    SetWord(kSupportedTriggerModes, kAllTriggerModes);
    SetWord(kSupportedTestModes, kAllTestModes);
}

void TpiuModel::WireFlushIn(const CrossTriggerModel* cti, uint32_t triggerOut)
{
    flushInCti_ = cti;
    flushInTrigger_ = triggerOut;
}

bool TpiuModel::ChannelEvent(uint32_t channels)
{
    const uint32_t ffcr = Word(kFfcr);
    if (flushInCti_ == nullptr || !flushInCti_->Reaches(channels, flushInTrigger_) || (ffcr & kFlushOnFlushIn) == 0) {
        return false;
    }
    if ((ffcr & kStopOnFlush) != 0 && !stuckFlush_) {
        running_ = false;
    }
    return true;
}

void TpiuModel::OnRead(uint32_t offset, uint32_t& value)
{
    if (offset == kFfsr) {
        value = (running_ ? 0 : 0x2) | (flushing_ ? 0x1 : 0);
        if (stoppedReadsLeft_ > 0 && --stoppedReadsLeft_ == 0) {
            running_ = true;
        }
        return;
    }
    CoreSightCellModel::OnRead(offset, value);
}

void TpiuModel::OnWrite(uint32_t offset, uint32_t& value)
{
    if (offset != kFfcr) {
        CoreSightCellModel::OnWrite(offset, value);
        return;
    }
    if ((value & kManualFlush) != 0) {
        value &= ~kManualFlush;
        flushing_ = stuckFlush_;
        if (!flushing_ && (value & kStopOnFlush) != 0) {
            stoppedReadsLeft_ = running_ ? restartAfterReads_ : 0;
            running_ = false;
        }
    }
    if ((value & kEnFtc) != 0 && (value & kStopOnFlush) == 0 && !stuckStart_) {
        running_ = true;
    }
    if (failStartWrite_ && (value & kEnFtc) == 0) {
        FailWrites(kFfcr);
    }
}

}  // namespace IpTesting
