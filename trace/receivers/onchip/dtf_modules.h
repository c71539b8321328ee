// The modules of the data trace formatters, which pack a DSP core's trace
// onto the trace bus: the debugger takes ownership of the formatter, enables,
// flushes and disables it.
//
// DTFModule: DTFCR, whose bit 0 reports ownership once it is requested.
// VELL5DTFModule: one bit each of the 16-bit IP_SYS_CNTL (bit 8 enable, bit
// 10 flush), always reached with 2-byte accesses.
// RADTFModule: a CoreSight formatter behind the software lock and the claim
// tags, with its trace-bus id in ATBID; only the second version of the cell
// (ID bits 7..4 equal 2) flushes and discards through DTFCR.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base_module.h"

namespace Qx {
namespace Kel {
namespace Trace {

class DTFModule : public BaseModule {
public:
    static constexpr uint32_t kAccessSize = 4;

    DTFModule() : BaseModule(kAccessSize) {}

    // Requests ownership (DTFCR = 1), waits up to 5 reads for bit 0, takes
    // ownership and enables; throws "DTF ownership failed." when bit 0 never
    // shows. Keeps the enabled value for Flush.
    /* 6 */ void Enable() override;
    /* 7 */ void Disable() override;
    // The value of the last Enable with the flush bit (0x10) set; 0x10 before
    // any Enable.
    /* 8 */ virtual void Flush();
    // Discard of the formatter's NOP frames; only the ADTF has it.
    /* 9 */ virtual void DISCARD_NOP(bool) {}

protected:
    explicit DTFModule(uint32_t accessSize) : BaseModule(accessSize) {}

private:
    uint32_t lastControl_ = 0;
};

class VELL5DTFModule : public DTFModule {
public:
    static constexpr uint32_t kAccessSize = 2;

    VELL5DTFModule() : DTFModule(kAccessSize) {}

    // Each reads IP_SYS_CNTL, changes its one bit and writes it back.
    /* 6 */ void Enable() override;
    /* 7 */ void Disable() override;
    /* 8 */ void Flush() override;

private:
    // IP_SYS_CNTL with the bits set and the bits cleared, written back; the
    // value written.
    uint32_t UpdateSystemControl(uint32_t set, uint32_t clear);
};

class RADTFModule : public DTFModule {
public:
    static constexpr uint32_t kAccessSize = 4;
    static constexpr uint32_t kDefaultAtbId = 0x60;

    RADTFModule() : DTFModule(kAccessSize) {}

    // Opens the lock (throws "Cannot unlock ADTF Module. Please check for
    // connection." when it stays locked), claims the cell, writes the ATB id
    // (a failing write is only logged), resets and enables through DTFCR.
    /* 6 */ void Enable() override;
    // Locks the cell, releases the claim and clears the enable bit.
    /* 7 */ void Disable() override;
    // Pulses the flush bit (7) on the second version of the cell; the first
    // has no flush.
    /* 8 */ void Flush() override;
    // Sets (discard) or clears bit 1 with bit 4 on the second version; the
    // first version only logs a warning.
    /* 9 */ void DISCARD_NOP(bool discard) override;

private:
    // Whether ID, read once, names the second version of the cell.
    bool SecondVersion();
    // The device's "DEV_CHAR_ATB_ID" (hexadecimal) when it has one.
    void RefreshAtbId();

    uint32_t cellId_ = 0;
    uint32_t atbId_ = kDefaultAtbId;
};

// The formatter module class of a type text, compared without regard to
// case: "DTF", "VELL5DTF" or "RADTF"; null for any other.
std::unique_ptr<DTFModule> MakeDTFModule(const std::string& type);

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
