// Models of debug-unit register behaviour on a processor of the simulated
// target (EmuTgtLinkTesting.h), each a hook on one word of a page. A model
// acts from its construction until it is destroyed; it must outlive the
// accesses it models and stays where it was made (the hook points at it).
//
//     ReadOnlyBits control(kCpu, 0, kDwtBase, 0xFF000000, 0x40000000);  // DWT_CTRL with NUMCOMP 4
//     WriteMask function(kCpu, 0, kDwtBase + 0x28, ~0x100u);           // comparator 0 without DATAVMATCH
//     CoreSightLock lock(kCpu, 0, kItmBase + 0xFB0, kItmBase + 0xFB4);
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

}  // namespace ArmDebugTesting
