// The module of a CoreSight embedded trace buffer: the ETB11 module's buffer
// operations, and a setup that opens the cell's software lock, programs the
// formatter to stop on a flush (unless the device definition disables it)
// and re-arms that stop at every call; a flush through the formatter; and,
// on reading, the repair of the end marker of the captured data.
#pragma once

#include <cstdint>

#include "etb_module.h"

namespace Qx {
namespace Kel {
namespace Trace {

class CSETBModule : public ETBModule {
public:
    /* 0 */ ~CSETBModule() override;

    /* 9 */ void SetupETB() override;
    /* 11 */ void SetCircularMode(bool circular) override;
    // A manual flush (FFCR bit 6).
    /* 17 */ void Flush() override;
    // Slots 18 to 21 and 23 hold their places and do nothing.
    /* 18 */ virtual void ReservedSlot18(bool) {}
    /* 19 */ virtual void ReservedSlot19(bool) {}
    /* 20 */ virtual void ReservedSlot20(bool) {}
    /* 21 */ virtual void ReservedSlot21() {}
    // Sets the bits in FFCR and waits up to 10 FFSR reads for the flush to
    // end; a flush that does not end is only logged.
    /* 22 */ virtual void FlushFmtr(uint32_t bits);
    /* 23 */ virtual void ReservedSlot23(void*) {}
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
