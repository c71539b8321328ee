// The module of the DSP cores' own embedded trace buffer: the ETB11
// module's capture control and counting, a setup that only clears TRG, a
// circular or stop-when-full mode in QXETB_CNTL, a flush through FFCR, and
// a read of its own: a full buffer whose write pointer is odd is read from
// the even word before it (the buffer hands out words in pairs), and the
// buffer is moved in one block transfer on the device types that allow it.
#pragma once

#include <cstdint>

#include "etb_module.h"

namespace Qx {
namespace Kel {
namespace Trace {

class QXETBModule : public ETBModule {
public:
    /* 0 */ ~QXETBModule() override;

    // Once per module: TRG = 0.
    /* 9 */ void SetupETB() override;
    // QXETB_CNTL bit 1 clear for circular capture, set to stop when full.
    /* 11 */ void SetCircularMode(bool circular) override;
    // Up to count captured words; a failed block transfer gives 0 words and
    // is tried again at the next call, a failed word read throws.
    /* 14 */ void ReadBuffer(uint32_t* destination, uint32_t count, uint32_t& returned) override;
    // A manual flush with stop on flush (FFCR); one that does not end is
    // only logged.
    /* 17 */ void Flush() override;
    // Slots 18 to 21 hold their places and do nothing.
    /* 18 */ virtual void ReservedSlot18(bool) {}
    /* 19 */ virtual void ReservedSlot19(bool) {}
    /* 20 */ virtual void ReservedSlot20(bool) {}
    /* 21 */ virtual void ReservedSlot21() {}

private:
    // Moves n words from the write pointer p into the cache; false when the
    // block transfer failed.
    bool TransferPairedWords(uint32_t p, uint32_t n);
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
