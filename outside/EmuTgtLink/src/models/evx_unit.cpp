#include "models/evx_unit.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace EmuTgtLinkSimulation {

namespace {

constexpr uint32_t kControlBits = 0xFFFF0000;
constexpr uint32_t kIarReset = 0x80000000;

// A write of IAR_ADD selects an internal register, IAR_DAT reads and writes
// the selected one (0 when never written). A write of a value with any of
// bits 31..16 set is a control write, kept in order and selecting nothing;
// 0x80000000 among them resets the indirect access (the selection returns
// to 0). IAR_ADD reads the counters' status flags. The ownership register
// reads back the state of the last request written to it, unless a value is
// scripted: the request itself (DP_PID of the DSP core), or with the state
// in bits 2..1 the request there and bit 0 echoed (EVX_OWN of the vector
// DSP: a claim, 1, reads 0b011); a module id the register carries too (the
// DSP core's trace unit's, 0x040C) reads in the bits above.
class EvxUnit final : public Model {
public:
    EvxUnit(const ModelPlacement& placement, uint32_t iarAdd, uint32_t iarDat, uint32_t ownership, uint32_t moduleId,
            bool stateInBits21)
        : Model(placement, 4),
          iarAdd_(iarAdd),
          iarDat_(iarDat),
          ownership_(ownership),
          moduleId_(moduleId),
          stateInBits21_(stateInBits21)
    {
        for (const uint32_t offset : {iarAdd, iarDat, ownership}) {
            AnswerAlso(offset);
        }
    }

    // counterStatus; ownership (read: as the register reads now);
    // scriptedOwnership (set: what it answers from now on, whatever is
    // written); ownershipScripted (flag; 0 returns it to answering the last
    // request); resets (read: the control writes that reset).
    bool SetValue(const std::string& name, uint64_t value) override
    {
        uint32_t word = 0;
        if (name == "counterStatus" && AsWord(value, counterStatus_)) {
            return true;
        }
        if (name == "scriptedOwnership" && AsWord(value, word)) {
            scriptedOwnership_ = word;
            return true;
        }
        if (name == "ownershipScripted") {
            scriptedOwnership_ = value != 0 ? std::optional<uint32_t>(Ownership()) : std::nullopt;
            return true;
        }
        return Model::SetValue(name, value);
    }

    bool GetValue(const std::string& name, uint64_t& value) override
    {
        if (name == "counterStatus") {
            value = counterStatus_;
        } else if (name == "ownership") {
            value = Ownership();
        } else if (name == "ownershipScripted") {
            value = scriptedOwnership_ ? 1 : 0;
        } else if (name == "resets") {
            value = static_cast<uint64_t>(std::count(controlWrites_.begin(), controlWrites_.end(), kIarReset));
        } else {
            return Model::GetValue(name, value);
        }
        return true;
    }

    // registers: (index, value) word pairs to set.
    bool WriteData(const std::string& name, const std::vector<uint8_t>& data) override
    {
        if (name != "registers" || data.size() % 8 != 0) {
            return Model::WriteData(name, data);
        }
        const std::vector<uint32_t> words = EmuTgtLinkTesting::WordsOfBytes(data);
        for (std::size_t index = 0; index < words.size(); index += 2) {
            registers_[words[index]] = words[index + 1];
        }
        return true;
    }

    // registers: every index ever written and its value, as word pairs in
    // the order of the indices; indirectWrites: every write through IAR_DAT
    // in order, as (index, value) pairs; controlWrites: the control writes
    // of IAR_ADD in order.
    bool ReadData(const std::string& name, std::vector<uint8_t>& data) override
    {
        std::vector<uint32_t> words;
        if (name == "registers") {
            for (const auto& [index, value] : registers_) {
                words.insert(words.end(), {index, value});
            }
        } else if (name == "indirectWrites") {
            for (const auto& [index, value] : indirectWrites_) {
                words.insert(words.end(), {index, value});
            }
        } else if (name == "controlWrites") {
            words = controlWrites_;
        } else {
            return Model::ReadData(name, data);
        }
        data = EmuTgtLinkTesting::BytesOfWords(words);
        return true;
    }

protected:
    void OnRead(uint32_t offset, uint32_t& value) override
    {
        if (offset == iarAdd_) {
            value = counterStatus_;
        } else if (offset == iarDat_) {
            const auto found = registers_.find(selected_);
            value = found != registers_.end() ? found->second : 0;
        } else if (offset == ownership_) {
            value = Ownership();
        }
    }

    void OnWrite(uint32_t offset, uint32_t& value) override
    {
        if (offset == iarAdd_) {
            if ((value & kControlBits) == 0) {
                selected_ = value;
                return;
            }
            controlWrites_.push_back(value);
            if (value == kIarReset) {
                selected_ = 0;
            }
        } else if (offset == iarDat_) {
            registers_[selected_] = value;
            indirectWrites_.emplace_back(selected_, value);
        } else if (offset == ownership_) {
            ownershipRequest_ = value;
        }
    }

    bool HasWord(uint32_t offset) const override
    {
        return offset == iarAdd_ || offset == iarDat_ || offset == ownership_;
    }

private:
    uint32_t Ownership() const
    {
        if (scriptedOwnership_) {
            return *scriptedOwnership_;
        }
        // The unit's module id, where it shares the register, stays in the
        // bits above the state.
        if (stateInBits21_) {
            return moduleId_ | ((ownershipRequest_ & 0x3) << 1) | (ownershipRequest_ & 0x1);
        }
        return moduleId_ | ownershipRequest_;
    }

    const uint32_t iarAdd_;
    const uint32_t iarDat_;
    const uint32_t ownership_;
    const uint32_t moduleId_;
    const bool stateInBits21_;
    std::map<uint32_t, uint32_t> registers_;
    uint32_t selected_ = 0;
    std::vector<std::pair<uint32_t, uint32_t>> indirectWrites_;
    std::vector<uint32_t> controlWrites_;
    uint32_t counterStatus_ = 0;
    uint32_t ownershipRequest_ = 0;
    std::optional<uint32_t> scriptedOwnership_;
};

}  // namespace

std::unique_ptr<Model> MakeEvxUnit(const ModelPlacement& placement, const ModelParameters& parameters)
{
    return std::make_unique<EvxUnit>(placement, parameters.GetWord("iarAdd", 0x20), parameters.GetWord("iarDat", 0x24),
                                     parameters.GetWord("ownership", 0x2C), parameters.GetWord("moduleId", 0),
                                     parameters.Get("stateInBits21", 0) != 0);
}

}  // namespace EmuTgtLinkSimulation
