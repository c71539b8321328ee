#include "models/word_models.h"

#include <stdexcept>

#include "simulated_target.h"

namespace EmuTgtLinkSimulation {

namespace {

constexpr uint32_t kCoreSightKey = 0xC5ACCE55;
constexpr uint32_t kLocked = 3;
constexpr uint32_t kUnlocked = 1;
constexpr uint32_t kOsLockedBit = 1u << 1;

// A model of the one word at its base that acts on its writes.
class WordModel : public Model {
public:
    explicit WordModel(const ModelPlacement& placement) : Model(placement, 4) {}

protected:
    // Another word of the page, by its address.
    uint32_t PageWord(uint64_t address) const { return Target().Peek(Page(), address); }
    void SetPageWord(uint64_t address, uint32_t value) { Target().Poke(Page(), address, value); }
};

// The given bits read as preset, whatever is written to them.
class ReadOnlyBits final : public WordModel {
public:
    ReadOnlyBits(const ModelPlacement& placement, uint32_t readOnly, uint32_t preset)
        : WordModel(placement), readOnly_(readOnly), preset_(preset)
    {
        SetWord(0, preset);
    }

private:
    void OnWrite(uint32_t, uint32_t& value) override { value = (value & ~readOnly_) | (preset_ & readOnly_); }

    const uint32_t readOnly_;
    const uint32_t preset_;
};

// Only the given bits take a written value; the others keep theirs.
class WriteMask final : public WordModel {
public:
    WriteMask(const ModelPlacement& placement, uint32_t writable) : WordModel(placement), writable_(writable) {}

private:
    void OnWrite(uint32_t, uint32_t& value) override { value = (value & writable_) | (Word(0) & ~writable_); }

    const uint32_t writable_;
};

// A CoreSight software lock on its lock access word: the lock status word
// reads 3 (present, locked) until the key is written, then 1; any other
// value locks it again.
class CoreSightLock final : public WordModel {
public:
    // Locked.
    CoreSightLock(const ModelPlacement& placement, uint64_t lockStatus) : WordModel(placement), lockStatus_(lockStatus)
    {
        SetPageWord(lockStatus_, kLocked);
    }

private:
    void OnWrite(uint32_t, uint32_t& value) override { SetPageWord(lockStatus_, value == kCoreSightKey ? kUnlocked : kLocked); }

    const uint64_t lockStatus_;
};

// A status bit that follows a bit of the control word: every write of the
// control word copies that bit (or its inverse) into the status word,
// unless the model is frozen. The status bit starts as the control word
// says.
class StatusFollowsControl final : public WordModel {
public:
    StatusFollowsControl(const ModelPlacement& placement, uint32_t controlBit, uint64_t status, uint32_t statusBit,
                         bool setWhileClear)
        : WordModel(placement), controlBit_(controlBit), status_(status), statusBit_(statusBit),
          setWhileClear_(setWhileClear)
    {
        Follow(Word(0));
    }

    // frozen: the status bit keeps its value whatever is written.
    bool SetValue(const std::string& name, uint64_t value) override
    {
        if (name != "frozen") {
            return WordModel::SetValue(name, value);
        }
        frozen_ = value != 0;
        return true;
    }

private:
    void OnWrite(uint32_t, uint32_t& value) override
    {
        if (!frozen_) {
            Follow(value);
        }
    }

    void Follow(uint32_t control)
    {
        const bool set = ((control & controlBit_) != 0) != setWhileClear_;
        const uint32_t status = PageWord(status_);
        SetPageWord(status_, set ? status | statusBit_ : status & ~statusBit_);
    }

    const uint32_t controlBit_;
    const uint64_t status_;
    const uint32_t statusBit_;
    const bool setWhileClear_;
    bool frozen_ = false;
};

// An OS lock on its lock access word: writing the locking value sets the
// locked bit (bit 1) of the lock status word, any other value clears it;
// the status word's other bits keep their preset.
class OsLock final : public WordModel {
public:
    OsLock(const ModelPlacement& placement, uint64_t lockStatus, uint32_t preset, uint32_t lockingValue)
        : WordModel(placement), lockStatus_(lockStatus), lockingValue_(lockingValue)
    {
        SetPageWord(lockStatus_, preset);
    }

private:
    void OnWrite(uint32_t, uint32_t& value) override
    {
        const uint32_t status = PageWord(lockStatus_);
        SetPageWord(lockStatus_, value == lockingValue_ ? status | kOsLockedBit : status & ~kOsLockedBit);
    }

    const uint64_t lockStatus_;
    const uint32_t lockingValue_;
};

}  // namespace

std::unique_ptr<Model> MakeReadOnlyBits(const ModelPlacement& placement, const ModelParameters& parameters)
{
    return std::make_unique<ReadOnlyBits>(placement, parameters.GetWord("readOnly", 0),
                                          parameters.GetWord("preset", 0));
}

std::unique_ptr<Model> MakeWriteMask(const ModelPlacement& placement, const ModelParameters& parameters)
{
    return std::make_unique<WriteMask>(placement, parameters.GetWord("writable", ~0u));
}

std::unique_ptr<Model> MakeCoreSightLock(const ModelPlacement& placement, const ModelParameters& parameters)
{
    return std::make_unique<CoreSightLock>(placement, parameters.Get("lockStatus", placement.base + 4));
}

std::unique_ptr<Model> MakeStatusFollowsControl(const ModelPlacement& placement, const ModelParameters& parameters)
{
    if (!parameters.Has("controlBit") || !parameters.Has("status") || !parameters.Has("statusBit")) {
        throw std::invalid_argument("a status that follows a control names the control bit, the status and its bit");
    }
    return std::make_unique<StatusFollowsControl>(placement, parameters.GetWord("controlBit", 0),
                                                  parameters.Get("status", 0), parameters.GetWord("statusBit", 0),
                                                  parameters.Get("setWhileClear", 0) != 0);
}

std::unique_ptr<Model> MakeOsLock(const ModelPlacement& placement, const ModelParameters& parameters)
{
    return std::make_unique<OsLock>(placement, parameters.Get("lockStatus", placement.base + 4),
                                    parameters.GetWord("preset", 0), parameters.GetWord("lockingValue", kCoreSightKey));
}

}  // namespace EmuTgtLinkSimulation
