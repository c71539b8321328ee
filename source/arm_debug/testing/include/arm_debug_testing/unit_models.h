// Faces of the simulated target's models of debug-unit register behaviour
// (EmuTgtLinkTesting.h), each over one word of a page of a processor. A
// model acts from the face's construction until the face is destroyed.
//
//     ReadOnlyBits control(kCpu, 0, kDwtBase, 0xFF000000, 0x40000000);  // DWT_CTRL with NUMCOMP 4
//     WriteMask function(kCpu, 0, kDwtBase + 0x28, ~0x100u);           // comparator 0 without DATAVMATCH
//     CoreSightLock lock(kCpu, 0, kItmBase + 0xFB0, kItmBase + 0xFB4);
//     StatusFollowsControl programming(kCpu, 0, kEtmBase, 1u << 10, kEtmBase + 0x10, 1u << 1);  // ETMSR bit 1
//     StatusFollowsControl stable(kCpu, 0, kTrcBase + 0x4, 1u << 0, kTrcBase + 0xC, 1u << 1,
//                                 StatusFollowsControl::kSetWhileClear);                    // TRCSTATR bit 1
//     OsLock osLock(kCpu, 0, kEtmBase + 0x300, kEtmBase + 0x304, 0x0A);
//     OsLock trcOsLock(kCpu, 0, kTrcBase + 0x300, kTrcBase + 0x304, 0x0A, 1);
#pragma once

#include <cstdint>
#include <string>

#include "EmuTgtLinkModels.h"

namespace ArmDebugTesting {

// A model on one word, removed with the face.
class WordHook {
public:
    WordHook(const WordHook&) = delete;
    WordHook& operator=(const WordHook&) = delete;

    // Whether the simulation placed the model.
    bool Attached() const { return model_.Placed(); }

protected:
    WordHook(const char* processor, uint16_t page, uint64_t address, const char* kind, const std::string& parameters)
        : model_(processor, kind, page, address, parameters)
    {
    }
    ~WordHook() = default;

    const EmuTgtLinkTesting::PlacedModel model_;
};

// The given bits of a word read as preset, whatever is written to them
// ("read-only-bits").
class ReadOnlyBits final : public WordHook {
public:
    // Sets the word to the preset.
    ReadOnlyBits(const char* processor, uint16_t page, uint64_t address, uint32_t readOnly, uint32_t preset)
        : WordHook(processor, page, address, "read-only-bits",
                   EmuTgtLinkTesting::ModelParameterText({{"readOnly", readOnly}, {"preset", preset}}))
    {
    }
};

// Only the given bits of a word take a written value; the others keep theirs
// ("write-mask").
class WriteMask final : public WordHook {
public:
    WriteMask(const char* processor, uint16_t page, uint64_t address, uint32_t writable)
        : WordHook(processor, page, address, "write-mask", EmuTgtLinkTesting::ModelParameterText({{"writable", writable}}))
    {
    }
};

// A CoreSight software lock ("coresight-lock"): the lock status word reads 3
// (present, locked) until the key 0xC5ACCE55 is written to the lock access
// word, then 1; any other value written there locks it again.
class CoreSightLock final : public WordHook {
public:
    static constexpr uint32_t kKey = 0xC5ACCE55;
    static constexpr uint32_t kLocked = 3;
    static constexpr uint32_t kUnlocked = 1;

    // Locks it.
    CoreSightLock(const char* processor, uint16_t page, uint64_t lockAccess, uint64_t lockStatus)
        : WordHook(processor, page, lockAccess, "coresight-lock",
                   EmuTgtLinkTesting::ModelParameterText({{"lockStatus", lockStatus}}))
    {
    }
};

// A status bit that follows a bit of a control word
// ("status-follows-control"): every write of the control word copies that
// bit (or, with kSetWhileClear, its inverse) into the status word, unless
// the model is frozen. The other bits of the status word are left alone.
// The status bit starts as the control word says.
class StatusFollowsControl final : public WordHook {
public:
    enum Sense { kSetWhileSet, kSetWhileClear };

    StatusFollowsControl(const char* processor, uint16_t page, uint64_t control, uint32_t controlBit,
                         uint64_t status, uint32_t statusBit, Sense sense = kSetWhileSet)
        : WordHook(processor, page, control, "status-follows-control",
                   EmuTgtLinkTesting::ModelParameterText({{"controlBit", controlBit},
                                                          {"status", status},
                                                          {"statusBit", statusBit},
                                                          {"setWhileClear", sense == kSetWhileClear ? 1 : 0}}))
    {
    }

    // A frozen status bit keeps its value whatever is written: a unit that
    // never reaches the state it is asked for.
    void Freeze(bool frozen) { model_.SetValue("frozen", frozen ? 1 : 0); }
};

// An OS lock ("os-lock"): writing the locking value to the lock access word
// sets the locked bit (bit 1) of the lock status word, any other value
// clears it; the status word's other bits keep their preset. A PTM locks
// with the key 0xC5ACCE55, an ETMv4 unit with 1.
class OsLock final : public WordHook {
public:
    static constexpr uint32_t kKey = 0xC5ACCE55;
    static constexpr uint32_t kLockedBit = 1u << 1;

    // Sets the lock status word to the preset.
    OsLock(const char* processor, uint16_t page, uint64_t lockAccess, uint64_t lockStatus, uint32_t preset,
           uint32_t lockingValue = kKey)
        : WordHook(processor, page, lockAccess, "os-lock",
                   EmuTgtLinkTesting::ModelParameterText(
                       {{"lockStatus", lockStatus}, {"preset", preset}, {"lockingValue", lockingValue}}))
    {
    }
};

}  // namespace ArmDebugTesting
