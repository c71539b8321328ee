// Models of debug-unit register behaviour on a processor of the simulated
// target (EmuTgtLinkTesting.h), each a hook on one word of a page. A model
// acts from its construction until it is destroyed; it must outlive the
// accesses it models and stays where it was made (the hook points at it).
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

namespace ArmDebugTesting {

// A hook on one word, removed with the model.
class WordHook {
public:
    WordHook(const WordHook&) = delete;
    WordHook& operator=(const WordHook&) = delete;

    // Whether the simulation took the hook.
    bool Attached() const { return id_ > 0; }

protected:
    WordHook(const char* processor, uint16_t page, uint64_t address);
    ~WordHook();

    // Hooks this object's OnWrite to the word.
    void Attach();
    virtual void OnWrite(uint32_t* value) = 0;

    std::string processor_;
    uint16_t page_;
    uint64_t address_;

private:
    static int WriteHook(void* context, uint16_t page, uint64_t address, uint32_t* value);

    int id_ = -1;
};

// The given bits of a word read as preset, whatever is written to them.
class ReadOnlyBits final : public WordHook {
public:
    // Sets the word to the preset.
    ReadOnlyBits(const char* processor, uint16_t page, uint64_t address, uint32_t readOnly, uint32_t preset);

private:
    void OnWrite(uint32_t* value) override;

    uint32_t readOnly_;
    uint32_t preset_;
};

// Only the given bits of a word take a written value; the others keep theirs.
class WriteMask final : public WordHook {
public:
    WriteMask(const char* processor, uint16_t page, uint64_t address, uint32_t writable);

private:
    void OnWrite(uint32_t* value) override;

    uint32_t writable_;
};

// A CoreSight software lock: the lock status word reads 3 (present, locked)
// until the key 0xC5ACCE55 is written to the lock access word, then 1; any
// other value written there locks it again.
class CoreSightLock final : public WordHook {
public:
    static constexpr uint32_t kKey = 0xC5ACCE55;
    static constexpr uint32_t kLocked = 3;
    static constexpr uint32_t kUnlocked = 1;

    // Locks it.
    CoreSightLock(const char* processor, uint16_t page, uint64_t lockAccess, uint64_t lockStatus);

private:
    void OnWrite(uint32_t* value) override;

    uint64_t lockStatus_;
};

// A status bit that follows a bit of a control word: every write of the
// control word copies that bit (or, with kSetWhileClear, its inverse) into
// the status word, unless the model is frozen. The other bits of the status
// word are left alone. The status bit starts as the control word says.
class StatusFollowsControl final : public WordHook {
public:
    enum Sense { kSetWhileSet, kSetWhileClear };

    StatusFollowsControl(const char* processor, uint16_t page, uint64_t control, uint32_t controlBit,
                         uint64_t status, uint32_t statusBit, Sense sense = kSetWhileSet);

    // A frozen status bit keeps its value whatever is written: a unit that
    // never reaches the state it is asked for.
    void Freeze(bool frozen) { frozen_ = frozen; }

private:
    void OnWrite(uint32_t* value) override;
    void Follow(uint32_t control);

    uint32_t controlBit_;
    uint64_t status_;
    uint32_t statusBit_;
    Sense sense_;
    bool frozen_ = false;
};

// An OS lock: writing the locking value to the lock access word sets the
// locked bit (bit 1) of the lock status word, any other value clears it; the
// status word's other bits keep their preset. A PTM locks with the key
// 0xC5ACCE55, an ETMv4 unit with 1.
class OsLock final : public WordHook {
public:
    static constexpr uint32_t kKey = 0xC5ACCE55;
    static constexpr uint32_t kLockedBit = 1u << 1;

    // Sets the lock status word to the preset.
    OsLock(const char* processor, uint16_t page, uint64_t lockAccess, uint64_t lockStatus, uint32_t preset,
           uint32_t lockingValue = kKey);

private:
    void OnWrite(uint32_t* value) override;

    uint64_t lockStatus_;
    uint32_t lockingValue_;
};

}  // namespace ArmDebugTesting
