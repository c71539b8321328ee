// The TPIU: a CoreSight cell (DEVTYPE 0x11, part number 0x912) with its
// capability registers and its formatter. The formatter starts when FFCR is
// written with EnFTC set and StopFl clear, and stops when a flush completes
// while StopFl is set; a manual flush (FFCR bit 6) completes at once and the
// bit clears itself. FFSR shows the formatter stopped (bit 1) and a flush in
// progress (bit 0). The formatter stands stopped at first. The flush-in
// input can be wired to a trigger output of a CTI: a channel event that the
// CTI's programming routes there flushes the formatter when FFCR flushes on
// flush-in, and stops it when FFCR stops on flush.
#pragma once

#include <cstdint>
#include <string>

#include "ip_testing/coresight_cell_model.h"

namespace IpTesting {

class TpiuModel : public CoreSightCellModel {
public:
    static constexpr uint32_t kSupportedPortSizes = 0x000;
    static constexpr uint32_t kCurrentPortSize = 0x004;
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
    TpiuModel(std::string processor, uint16_t page, uint64_t base);

    bool Running() const { return running_; }
    void SetRunning(bool running) { running_ = running; }
    // The formatter never starts.
    void StuckStart() { stuckStart_ = true; }
    // A flush never completes.
    void StuckFlush() { stuckFlush_ = true; }
    // A formatter stopped by a flush shows stopped for that many FFSR
    // reads and runs again after them: a stop that does not hold.
    void RestartAfterStop(unsigned reads) { restartAfterReads_ = reads; }
    // The FFCR writes after the next one that does not start the formatter
    // fail: the start of a configure fails.
    void FailStartWrite() { failStartWrite_ = true; }

    // Drives the flush-in input from the CTI's trigger output.
    void WireFlushIn(const CrossTriggerModel* cti, uint32_t triggerOut);
    // An event on the channels of the cross-trigger matrix; true when it
    // reached the flush-in and FFCR flushes on it.
    bool ChannelEvent(uint32_t channels);

protected:
    void OnRead(uint32_t offset, uint32_t& value) override;
    void OnWrite(uint32_t offset, uint32_t& value) override;

private:
    const CrossTriggerModel* flushInCti_ = nullptr;
    uint32_t flushInTrigger_ = 0;
    bool running_ = false;
    bool flushing_ = false;
    bool stuckStart_ = false;
    bool stuckFlush_ = false;
    bool failStartWrite_ = false;
    unsigned restartAfterReads_ = 0;
    unsigned stoppedReadsLeft_ = 0;
};

}  // namespace IpTesting
