/*
 * Makes single words of the simulated target behave like debug-unit registers by hooking the
 * writes to them. A model's constructor sets up its fields and any starting values and then
 * attaches; from there each write reaches WriteHook, which passes the value to the model's
 * OnWrite. That either changes the value in place or updates a separate status word.
 */
#include "arm_debug_testing/unit_models.h"

#include "EmuTgtLinkTesting.h"

namespace ArmDebugTesting {

WordHook::WordHook(const char* processor, uint16_t page, uint64_t address)
    : processor_(processor), page_(page), address_(address)
{
}

// Without the removal the simulation would go on calling into a destroyed object.
WordHook::~WordHook()
{
    if (Attached()) {
        EmuTgtLinkTesting::RemoveHook(processor_.c_str(), id_);
    }
}

// Hooks the one word at address_. The simulation keeps this object's address as the context, so
// the object must not move while attached.
void WordHook::Attach()
{
    id_ = EmuTgtLinkTesting::AddHook(processor_.c_str(), page_, address_, address_, nullptr, &WordHook::WriteHook,
                                     this);
}

int WordHook::WriteHook(void* context, uint16_t, uint64_t, uint32_t* value)
{
    static_cast<WordHook*>(context)->OnWrite(value);
    return 0;
}

ReadOnlyBits::ReadOnlyBits(const char* processor, uint16_t page, uint64_t address, uint32_t readOnly,
                           uint32_t preset)
    : WordHook(processor, page, address), readOnly_(readOnly), preset_(preset)
{
    EmuTgtLinkTesting::Poke(processor, page, address, preset);
    Attach();
}

// With readOnly 0xF800 and preset 0x1800, a write of 0xFFFF becomes 0x1FFF.
void ReadOnlyBits::OnWrite(uint32_t* value)
{
    *value = (*value & ~readOnly_) | (preset_ & readOnly_);
}

WriteMask::WriteMask(const char* processor, uint16_t page, uint64_t address, uint32_t writable)
    : WordHook(processor, page, address), writable_(writable)
{
    Attach();
}

void WriteMask::OnWrite(uint32_t* value)
{
    // The word still holds its old value here. With writable 0x0F, stored 0xA5 and written 0x5A,
    // the result is 0xAA.
    uint32_t stored = 0;
    EmuTgtLinkTesting::Peek(processor_.c_str(), page_, address_, &stored);
    *value = (*value & writable_) | (stored & ~writable_);
}

CoreSightLock::CoreSightLock(const char* processor, uint16_t page, uint64_t lockAccess, uint64_t lockStatus)
    : WordHook(processor, page, lockAccess), lockStatus_(lockStatus)
{
    EmuTgtLinkTesting::Poke(processor, page, lockStatus, kLocked);
    Attach();
}

void CoreSightLock::OnWrite(uint32_t* value)
{
    EmuTgtLinkTesting::Poke(processor_.c_str(), page_, lockStatus_, *value == kKey ? kUnlocked : kLocked);
}

StatusFollowsControl::StatusFollowsControl(const char* processor, uint16_t page, uint64_t control,
                                           uint32_t controlBit, uint64_t status, uint32_t statusBit, Sense sense)
    : WordHook(processor, page, control), controlBit_(controlBit), status_(status), statusBit_(statusBit), sense_(sense)
{
    uint32_t value = 0;
    EmuTgtLinkTesting::Peek(processor, page, control, &value);
    Follow(value);
    Attach();
}

void StatusFollowsControl::OnWrite(uint32_t* value)
{
    // Only the status word is held back; the control word still takes the written value.
    if (!frozen_) {
        Follow(*value);
    }
}

void StatusFollowsControl::Follow(uint32_t control)
{
    uint32_t status = 0;
    EmuTgtLinkTesting::Peek(processor_.c_str(), page_, status_, &status);
    // With kSetWhileClear the right side is false, so a clear control bit sets the status bit.
    const bool set = ((control & controlBit_) != 0) == (sense_ == kSetWhileSet);
    status = set ? status | statusBit_ : status & ~statusBit_;
    EmuTgtLinkTesting::Poke(processor_.c_str(), page_, status_, status);
}

OsLock::OsLock(const char* processor, uint16_t page, uint64_t lockAccess, uint64_t lockStatus, uint32_t preset,
               uint32_t lockingValue)
    : WordHook(processor, page, lockAccess), lockStatus_(lockStatus), lockingValue_(lockingValue)
{
    EmuTgtLinkTesting::Poke(processor, page, lockStatus, preset);
    Attach();
}

void OsLock::OnWrite(uint32_t* value)
{
    // Read first to keep the other bits: a status of 0x0A becomes 0x08 when unlocked and 0x0A
    // again when locked.
    uint32_t status = 0;
    EmuTgtLinkTesting::Peek(processor_.c_str(), page_, lockStatus_, &status);
    status = *value == lockingValue_ ? status | kLockedBit : status & ~kLockedBit;
    EmuTgtLinkTesting::Poke(processor_.c_str(), page_, lockStatus_, status);
}

}  // namespace ArmDebugTesting

