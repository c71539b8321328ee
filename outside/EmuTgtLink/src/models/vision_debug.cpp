/*
 * Models a debug block with four fixed registers followed by a row of breakpoint units and a row
 * of watchpoint units. The unit counts are fixed at construction, and the capability word, the
 * list of names and the test for existing offsets are all derived from them, so they agree. Tests
 * raise hits and trigger events through SetValue, which sets bits in the same words that register
 * accesses see. This code sets those bits but does not clear them itself.
 */
#include "models/vision_debug.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "models/ownership.h"

namespace EmuTgtLinkSimulation {

namespace {

// Where the registers lie in the model's block.
constexpr uint32_t kCapabilities = 0x000;  // DBG_CAP
constexpr uint32_t kOwnership = 0x004;     // DBG_OWN
constexpr uint32_t kControl = 0x008;       // DBG_CNTL
constexpr uint32_t kTriggerEnable = 0x00C; // EMU_INPUT_TRIG_EN_REG
constexpr uint32_t kFirstBreakpoint = 0x100;
constexpr uint32_t kFirstWatchpoint = 0x200;
constexpr uint32_t kUnitStride = 0x10;
constexpr uint32_t kSpan = 0x300;

// Each count has a 4-bit field in DBG_CAP, so 15 is the largest that does not spill into the next
// one. It also keeps the rows apart: 15 breakpoint units end at 0x1F0, below the watchpoints at
// 0x200, and 15 watchpoint units end at 0x2F0, inside the span.
constexpr uint32_t kMostUnits = 15;
constexpr uint32_t kBreakpointCountShift = 8;
constexpr uint32_t kWatchpointCountShift = 12;

// DBG_CNTL: a debug unit stopped the core; trigger channel 0 or 1 fired.
constexpr uint32_t kUnitHalted = 1u << 9;
constexpr uint32_t kChannelFired[] = {1u << 12, 1u << 13};
// A unit's _CNTL: the unit hit.
constexpr uint32_t kUnitHit = 1u << 2;

struct UnitRegister {
    const char* suffix;
    uint32_t offset;
};
// HasWord takes the length of these tables as the number of words in a unit, so the offsets must
// run from 0 without a gap. A breakpoint has no _DATA, which leaves offset 0xC of its unit without
// a register.
constexpr UnitRegister kBreakpointRegisters[] = {{"_CNTL", 0x0}, {"_ADDR", 0x4}, {"_AMASK", 0x8}};
constexpr UnitRegister kWatchpointRegisters[] = {{"_CNTL", 0x0}, {"_ADDR", 0x4}, {"_AMASK", 0x8}, {"_DATA", 0xC}};

uint32_t UnitBase(uint32_t first, uint32_t unit)
{
    return first + kUnitStride * unit;
}

uint32_t UnitCount(const ModelParameters& parameters, const char* name)
{
    // The count is checked at 64 bits, before the cast, so that 0x100000002 is refused and not cut
    // down to 2. A count that is not given is 2.
    const uint64_t count = parameters.Get(name, 2);
    if (count > kMostUnits) {
        throw std::invalid_argument(std::string("a vision debug logic has at most 15 ") + name);
    }
    return static_cast<uint32_t>(count);
}

// DBG_CAP reads the unit counts whatever is written; DBG_OWN is an ownership
// word (OwnedCell); the rest are plain words. Only the registers of the
// units it has are words of the logic.
class VisionDebug final : public OwnedCell {
public:
    // Two units of each kind make the capability word 0x2200: 2 << 8 is 0x200 and 2 << 12 is
    // 0x2000.
    VisionDebug(const ModelPlacement& placement, uint32_t breakpoints, uint32_t watchpoints)
        : OwnedCell(placement, kSpan, kOwnership),
          breakpoints_(breakpoints),
          watchpoints_(watchpoints),
          capabilities_(breakpoints << kBreakpointCountShift | watchpoints << kWatchpointCountShift)
    {
        SetWord(kCapabilities, capabilities_);
    }

    std::vector<RegisterWord> RegistersByName() const override
    {
        std::vector<RegisterWord> registers = {{kCapabilities, "DBG_CAP"},
                                               {kOwnership, "DBG_OWN"},
                                               {kControl, "DBG_CNTL"},
                                               {kTriggerEnable, "EMU_INPUT_TRIG_EN_REG"}};
        // The table parameter is generic because the two tables differ in length. Unit 1 of the
        // breakpoints yields, among others, DBG_HWBP_1_ADDR at 0x100 + 0x10 + 0x4 = 0x114.
        const auto addUnits = [&](const char* stem, uint32_t count, uint32_t first, const auto& unitRegisters) {
            for (uint32_t unit = 0; unit < count; ++unit) {
                for (const UnitRegister& unitRegister : unitRegisters) {
                    registers.push_back({UnitBase(first, unit) + unitRegister.offset,
                                         stem + std::to_string(unit) + unitRegister.suffix});
                }
            }
        };
        addUnits("DBG_HWBP_", breakpoints_, kFirstBreakpoint, kBreakpointRegisters);
        addUnits("DBG_HWWP_", watchpoints_, kFirstWatchpoint, kWatchpointRegisters);
        return registers;
    }

    // owner; breakpointHit, watchpointHit (set: that unit hit and stopped
    // the core); channelFired (set: that trigger channel fired).
    bool SetValue(const std::string& name, uint64_t value) override
    {
        // The range check comes before the cast, and an index past the last unit goes on to the
        // base class as a name not handled here.
        if (name == "breakpointHit" && value < breakpoints_) {
            Hit(UnitBase(kFirstBreakpoint, static_cast<uint32_t>(value)));
        } else if (name == "watchpointHit" && value < watchpoints_) {
            Hit(UnitBase(kFirstWatchpoint, static_cast<uint32_t>(value)));
        } else if (name == "channelFired" && value < 2) {
            SetWord(kControl, Word(kControl) | kChannelFired[value]);
        } else {
            return OwnedCell::SetValue(name, value);
        }
        return true;
    }

protected:
    void OnWrite(uint32_t offset, uint32_t& value) override
    {
        // The written value is replaced before the base class sees it, so the counts survive any
        // write.
        if (offset == kCapabilities) {
            value = capabilities_;
        }
        OwnedCell::OnWrite(offset, value);
    }

    bool HasWord(uint32_t offset) const override
    {
        if (offset <= kTriggerEnable) {
            return true;
        }
        const auto inUnits = [offset](uint32_t first, uint32_t count, std::size_t registers) {
            // The first comparison guards the unsigned subtraction. With two units of each kind,
            // 0x21C is a word (0x1C % 0x10 = 0xC, below 16), but 0x10C is not, since a
            // breakpoint's registers end at 12 bytes.
            return offset >= first && offset < UnitBase(first, count) && (offset - first) % kUnitStride < 4 * registers;
        };
        return inUnits(kFirstBreakpoint, breakpoints_, std::size(kBreakpointRegisters)) ||
               inUnits(kFirstWatchpoint, watchpoints_, std::size(kWatchpointRegisters));
    }

private:
    // A hit shows in two places, the unit's own control word and DBG_CNTL, and both must be set
    // for a reader to find out that the core stopped and which unit stopped it.
    void Hit(uint32_t unitControl)
    {
        SetWord(unitControl, Word(unitControl) | kUnitHit);
        SetWord(kControl, Word(kControl) | kUnitHalted);
    }

    const uint32_t breakpoints_;
    const uint32_t watchpoints_;
    const uint32_t capabilities_;
};

}  // namespace

std::unique_ptr<Model> MakeVisionDebug(const ModelPlacement& placement, const ModelParameters& parameters)
{
    return std::make_unique<VisionDebug>(placement, UnitCount(parameters, "breakpoints"),
                                         UnitCount(parameters, "watchpoints"));
}

}  // namespace EmuTgtLinkSimulation
