// The module of a CoreSight trace buffer router: the buffer module's
// operations on the router's own registers. Its buffer size comes from the
// RAMSZ code, capture starts and stops through CTRL behind the router's
// software lock, the formatter is programmed through OPCTRL (stop on flush
// and formatting unless the device definition disables them) and flushed
// through OPCTRL and OPSTAT. The buffer is read through RAMRPTR and RAMRDAT,
// in one block transfer whenever the read pointer is a debugger register.
#pragma once

#include <cstdint>

#include "etb_module.h"

namespace Qx {
namespace Kel {
namespace Trace {

class TBRModule : public ETBModule {
public:
    TBRModule() : ETBModule(kTbrRegisters) {}

    // Takes the depth from RAMSZ at the first call (a code of 0 leaves it 0,
    // read again next time; above 6 throws "Invalid value for RAMSZ"),
    // programs TRGCNT from the trigger position, empties the cache and sets
    // CTRL; throws "Failed to enable TBR." when CTRL does not show it.
    /* 6 */ void Enable() override;
    // Opens the lock and clears CTRL; throws "Failed to disable TBR." when it
    // stays set.
    /* 7 */ void Disable() override;
    /* 8 */ void IsETBEnable(bool& enabled) override;
    // Once per module: the lock, Disable, OPCTRL and TRGCNT; at every call:
    // the stop on flush re-armed, IDPERIOD and SEQCNTL.
    /* 9 */ void SetupETB() override;
    // Disable, then the buffer reset (CTRL bit 2).
    /* 10 */ void Reset() override;
    /* 11 */ void SetCircularMode(bool circular) override;
    // A manual flush (OPCTRL bit 6); one that does not end is only logged.
    /* 17 */ void Flush() override;

protected:
    bool BlockReadable() override;

private:
    static constexpr BufferRegisters kTbrRegisters = {
        "STAT",    "ETB receiver: In TBR ReadStatus() - STAT=0x%x.",
        "RAMWPTR", "RAMRPTR",
        "RAMRDAT", "ETB receiver: After Reading buffer RAMRPTR =0x%x."};

    // Opens the software lock when it is present and locked; throws "Failed
    // to unlock TBR." when it stays locked.
    void Unlock();
    // Sets the bits in OPCTRL and waits up to 100 OPSTAT reads for the flush
    // to end.
    void FlushRouter(uint32_t bits);
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
