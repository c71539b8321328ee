// The face of the TPIU's model ("tpiu", described in EmuTgtLinkTesting.h):
// a CoreSight cell (DEVTYPE 0x11, part number 0x912) with its capability
// registers and its formatter, which starts and stops as FFCR and the
// flushes say and which a test makes stick or fail. The flush-in input can
// be wired to a trigger output of a CTI: a channel event that the CTI's
// programming routes there flushes the formatter when FFCR flushes on
// flush-in, and stops it when FFCR stops on flush.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "ip_testing/coresight_cell_model.h"

namespace IpTesting {

class TpiuModel : public CoreSightCellModel {
public:
    static constexpr uint32_t kSupportedPortSizes = 0x000;
    static constexpr uint32_t kCurrentPortSize = 0x004;
    static constexpr uint32_t kAcpr = 0x010;
    static constexpr uint32_t kSppr = 0x0F0;
    static constexpr uint32_t kSupportedTriggerModes = 0x100;
    static constexpr uint32_t kTriggerCounter = 0x104;
    static constexpr uint32_t kTriggerMultiplier = 0x108;
    static constexpr uint32_t kSupportedTestModes = 0x200;
    static constexpr uint32_t kTestMode = 0x204;
    static constexpr uint32_t kTestRepeat = 0x208;
    static constexpr uint32_t kFfsr = 0x300;
    static constexpr uint32_t kFfcr = 0x304;
    static constexpr uint32_t kFscr = 0x308;
    static constexpr uint32_t kExtCtlOutPort = 0x404;
    static constexpr uint32_t kDevTypeValue = 0x11;

    // Port sizes 1 to 32, every multiplier and the 8-bit counter, all four
    // patterns in both modes; DEVID without serial-wire protocols.
    TpiuModel(std::string processor, uint16_t page, uint64_t base)
        : CoreSightCellModel(std::move(processor), page, base, "tpiu", "")
    {
    }

    bool Running() const { return Value("running") != 0; }
    void SetRunning(bool running) { SetValue("running", running ? 1 : 0); }
    // The formatter never starts.
    void StuckStart() { SetValue("stuckStart", 1); }
    // A flush never completes.
    void StuckFlush() { SetValue("stuckFlush", 1); }
    // A formatter stopped by a flush shows stopped for that many FFSR
    // reads and runs again after them: a stop that does not hold.
    void RestartAfterStop(unsigned reads) { SetValue("restartAfterReads", reads); }
    // The FFCR writes after the next one that does not start the formatter
    // fail: the start of a configure fails.
    void FailStartWrite() { SetValue("failStartWrite", 1); }

    // Drives the flush-in input from the CTI's trigger output.
    void WireFlushIn(const CrossTriggerModel* cti, uint32_t triggerOut)
    {
        SetValue("flushInCti", cti != nullptr && cti->Attached() ? static_cast<uint64_t>(cti->Id()) : 0);
        SetValue("flushInTrigger", triggerOut);
    }
    // An event on the channels of the cross-trigger matrix; true when it
    // reached the flush-in and FFCR flushes on it.
    bool ChannelEvent(uint32_t channels)
    {
        SetValue("channelEvent", channels);
        return Value("flushedIn") != 0;
    }
};

}  // namespace IpTesting
