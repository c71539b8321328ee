#include "models/tpiu.h"

#include <climits>

#include "models/coresight_cells.h"
#include "models/model_registry.h"

namespace EmuTgtLinkSimulation {

namespace {

constexpr uint32_t kSupportedPortSizes = 0x000;
constexpr uint32_t kSupportedTriggerModes = 0x100;
constexpr uint32_t kSupportedTestModes = 0x200;
constexpr uint32_t kFfsr = 0x300;
constexpr uint32_t kFfcr = 0x304;

// DEVTYPE 0x11 above part number 0x912.
constexpr CoreSightIdentity kTpiuIdentity{0x11, 0, 0x12, 0x09};

// Port sizes 1 to 32, every multiplier and the 8-bit counter, all four
// patterns in both modes.
constexpr uint32_t kAllPortSizes = 0xFFFFFFFF;
constexpr uint32_t kAllTriggerModes = 0x11F;
constexpr uint32_t kAllTestModes = 0x3000F;

constexpr uint32_t kEnFtc = 0x1;
constexpr uint32_t kFlushOnFlushIn = 0x10;
constexpr uint32_t kManualFlush = 0x40;
constexpr uint32_t kStopOnFlush = 0x1000;
constexpr uint32_t kFfsrStopped = 0x2;
constexpr uint32_t kFfsrFlushing = 0x1;

// The port sizes, the asynchronous clock prescaler and the pin protocol;
// the trigger, test pattern and formatter registers; the external control
// ports.
constexpr WordRange kTpiuWords[] = {{0x000, 0x004}, {0x010, 0x010}, {0x0F0, 0x0F0}, {0x100, 0x108},
                                    {0x200, 0x208}, {0x300, 0x308}, {0x400, 0x404}};

class Tpiu final : public CoreSightCell {
public:
    explicit Tpiu(const ModelPlacement& placement) : CoreSightCell(placement, kTpiuIdentity, Lock::kLockedUntilKey)
    {
        SetWord(kSupportedPortSizes, kAllPortSizes);
        SetWord(kSupportedTriggerModes, kAllTriggerModes);
        SetWord(kSupportedTestModes, kAllTestModes);
    }

    // running; stuckStart (the formatter never starts), stuckFlush (a flush
    // never completes), restartAfterReads (a formatter stopped by a flush
    // runs again after that many FFSR reads), failStartWrite (the FFCR
    // writes after the next one that does not start the formatter fail);
    // flushInCti and flushInTrigger; channelEvent (an event on those
    // channels) and flushedIn (whether the last one reached the flush-in).
    bool SetValue(const std::string& name, uint64_t value) override
    {
        uint32_t word = 0;
        if (name == "channelEvent" && AsWord(value, word)) {
            flushedIn_ = ChannelEvent(word);
            return true;
        }
        if (name == "flushInCti" && AsWord(value, word, INT_MAX)) {
            flushInCti_ = static_cast<int>(word);
            return true;
        }
        if (name == "flushInTrigger" && AsWord(value, flushInTrigger_)) {
            return true;
        }
        if (name == "restartAfterReads" && AsWord(value, restartAfterReads_)) {
            return true;
        }
        if (bool* flag = Flag(name)) {
            *flag = value != 0;
            return true;
        }
        return CoreSightCell::SetValue(name, value);
    }

    bool GetValue(const std::string& name, uint64_t& value) override
    {
        if (name == "flushInCti") {
            value = static_cast<uint64_t>(flushInCti_);
        } else if (name == "flushInTrigger") {
            value = flushInTrigger_;
        } else if (name == "restartAfterReads") {
            value = restartAfterReads_;
        } else if (name == "flushedIn") {
            value = flushedIn_ ? 1 : 0;
        } else if (const bool* flag = Flag(name)) {
            value = *flag ? 1 : 0;
        } else {
            return CoreSightCell::GetValue(name, value);
        }
        return true;
    }

protected:
    void OnRead(uint32_t offset, uint32_t& value) override
    {
        if (offset != kFfsr) {
            CoreSightCell::OnRead(offset, value);
            return;
        }
        value = (running_ ? 0 : kFfsrStopped) | (flushing_ ? kFfsrFlushing : 0);
        if (stoppedReadsLeft_ > 0 && --stoppedReadsLeft_ == 0) {
            running_ = true;
        }
    }

    void OnWrite(uint32_t offset, uint32_t& value) override
    {
        if (offset != kFfcr) {
            CoreSightCell::OnWrite(offset, value);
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
            FailWord(kFfcr, kEmuTgtLinkModelFailWrite, kEmuTgtLinkModelFault);
        }
    }

    bool HasOwnWord(uint32_t offset) const override { return InRanges(offset, kTpiuWords); }

private:
    bool* Flag(const std::string& name)
    {
        if (name == "running") {
            return &running_;
        }
        if (name == "stuckStart") {
            return &stuckStart_;
        }
        if (name == "stuckFlush") {
            return &stuckFlush_;
        }
        return name == "failStartWrite" ? &failStartWrite_ : nullptr;
    }

    // An event on the channels of the cross-trigger matrix: whether it
    // reached the flush-in through the wired CTI, which may be gone, and
    // FFCR flushes on it.
    bool ChannelEvent(uint32_t channels)
    {
        const auto* cti = dynamic_cast<const CrossTrigger*>(ModelRegistry::Instance().FindLocked(flushInCti_));
        const uint32_t ffcr = Word(kFfcr);
        if (cti == nullptr || (cti->ChannelsReaching(flushInTrigger_) & channels) == 0 ||
            (ffcr & kFlushOnFlushIn) == 0) {
            return false;
        }
        if ((ffcr & kStopOnFlush) != 0 && !stuckFlush_) {
            running_ = false;
        }
        return true;
    }

    int flushInCti_ = 0;
    uint32_t flushInTrigger_ = 0;
    bool flushedIn_ = false;
    bool running_ = false;
    bool flushing_ = false;
    bool stuckStart_ = false;
    bool stuckFlush_ = false;
    bool failStartWrite_ = false;
    uint32_t restartAfterReads_ = 0;
    uint32_t stoppedReadsLeft_ = 0;
};

}  // namespace

std::unique_ptr<Model> MakeTpiu(const ModelPlacement& placement, const ModelParameters&)
{
    return std::make_unique<Tpiu>(placement);
}

}  // namespace EmuTgtLinkSimulation
