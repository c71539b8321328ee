#include "models/system_trace_modules.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "models/model_registry.h"
#include "models/system_trace_sources.h"

namespace EmuTgtLinkSimulation {

namespace {

// The CoreSight lock-access word that the OCP watch-point is unlocked by.
constexpr uint32_t kLockAccess = 0xFB0;
constexpr uint32_t kMostMaster = 0xFF;
constexpr uint16_t kMessageChannel = 0;

// The bus-traffic monitor's counter word: counter type (4, the first
// counter) in bits 31:29, the module's source id in 28:24, the count in
// 23:0.
constexpr uint32_t kFirstCounterType = 4;
constexpr uint32_t kSidMask = 0x1F;
constexpr uint32_t kCountMask = 0xFFFFFF;
constexpr uint32_t kDefaultCount = 1000;

// The statistics collector in the layout whose counters lie at fixed
// offsets from the unit's base: eight counter slots, counter c's enable
// register at 0xAC + 0x158 c and its configuration block ending 0x150 past
// it.
constexpr uint32_t kCounterSlots = 8;
constexpr uint32_t kCounterEnable = 0xAC;
constexpr uint32_t kCounterStride = 0x158;
constexpr uint32_t kDefaultCounterValue = 100;

// What a module's message carries.
enum class Payload {
    kStartWord,        // the start word as written
    kCounterWord,      // one counter word of the bus-traffic monitor
    kCollectorValues,  // the unit index, then a value per programmed counter
};

// A module's register block, the word whose write starts it and stops it
// (it runs while any of the running bits is set), and its message.
struct ModuleLayout {
    const char* kind;
    uint32_t span;
    uint32_t startOffset;
    uint32_t runningBits;
    bool lockAccess;
    Payload payload;
};

const ModuleLayout kModules[] = {
    // Destination Address Reg: 0x20000800 starts it, 0 stops it.
    {"bus-watch", 0x50, 0x44, 0xFFFFFFFF, false, Payload::kCounterWord},
    // Configuration Reg: bit 31 runs the profiler, 0 stops it.
    {"clock-profiler", 0x34, 0x24, 0x80000000, false, Payload::kStartWord},
    {"power-profiler", 0x34, 0x24, 0x80000000, false, Payload::kStartWord},
    // The global start register at +8: 1 starts the collector, 0 stops it.
    {"statistics-collector", kCounterEnable + kCounterSlots * kCounterStride, 0x08, 0x1, false,
     Payload::kCollectorValues},
    // OCP WP Configuration Reg: bits 31:29 011 while it is programmed, 100
    // while it runs; up to the sampling window at 0x4C, or at 0x68 in the
    // VELL5 layout.
    {"ocp-watchpoint", 0x50, 0x24, 0x80000000, true, Payload::kStartWord},
    {"ocp-watchpoint-vell5", 0x6C, 0x24, 0x80000000, true, Payload::kStartWord},
};

const ModuleLayout* FindLayout(const std::string& kind)
{
    for (const ModuleLayout& layout : kModules) {
        if (kind == layout.kind) {
            return &layout;
        }
    }
    return nullptr;
}

// The board of a simulated processor: its global name up to the first '/'.
std::string BoardOf(const std::string& processor)
{
    return processor.substr(0, processor.find('/'));
}

// The stream of the board's STM: the "stm500" model placed first on any of
// its processors; null when there is none.
SystemTraceStream* BoardStream(const std::string& processor)
{
    const std::string board = BoardOf(processor);
    Model* stm = ModelRegistry::Instance().FirstOfKindLocked(
        "stm500", [&](const Model& model) { return BoardOf(model.Processor()) == board; });
    return dynamic_cast<SystemTraceStream*>(stm);
}

// Plain words but for the start word: a write that sets a running bit while
// the module is stopped starts it, and it sends its message; a write that
// clears them all stops it.
class SystraceModule final : public Model {
public:
    SystraceModule(const ModelPlacement& placement, const ModuleLayout& layout, uint8_t masterId)
        : Model(placement, layout.span), layout_(layout), masterId_(masterId)
    {
        if (layout.lockAccess) {
            AnswerAlso(kLockAccess);
        }
    }

    // count (the bus-traffic monitor's, 24 bits), unit and counterValue
    // (the statistics collector's); masterId and running (read).
    bool SetValue(const std::string& name, uint64_t value) override
    {
        if (name == "count" && layout_.payload == Payload::kCounterWord) {
            return AsWord(value, count_, kCountMask);
        }
        if (name == "unit" && layout_.payload == Payload::kCollectorValues) {
            return AsWord(value, unit_);
        }
        if (name == "counterValue" && layout_.payload == Payload::kCollectorValues) {
            return AsWord(value, counterValue_);
        }
        return Model::SetValue(name, value);
    }

    bool GetValue(const std::string& name, uint64_t& value) override
    {
        if (name == "count" && layout_.payload == Payload::kCounterWord) {
            value = count_;
        } else if (name == "unit" && layout_.payload == Payload::kCollectorValues) {
            value = unit_;
        } else if (name == "counterValue" && layout_.payload == Payload::kCollectorValues) {
            value = counterValue_;
        } else if (name == "masterId") {
            value = masterId_;
        } else if (name == "running") {
            value = running_ ? 1 : 0;
        } else {
            return Model::GetValue(name, value);
        }
        return true;
    }

protected:
    void OnWrite(uint32_t offset, uint32_t& value) override
    {
        if (offset != layout_.startOffset) {
            return;
        }
        const bool runs = (value & layout_.runningBits) != 0;
        if (runs && !running_) {
            // Without an STM, or with its trace off, the message goes nowhere.
            if (SystemTraceStream* stream = BoardStream(Processor())) {
                stream->MessageWords(masterId_, kMessageChannel, Message(value));
            }
        }
        running_ = runs;
    }

    bool HasWord(uint32_t offset) const override { return offset < layout_.span || offset == kLockAccess; }

private:
    std::vector<uint32_t> Message(uint32_t startWord) const
    {
        switch (layout_.payload) {
        case Payload::kCounterWord:
            return {kFirstCounterType << 29 | (masterId_ & kSidMask) << 24 | count_};
        case Payload::kCollectorValues: {
            // Counter c, whose enable register is set, counts counterValue
            // times c + 1.
            std::vector<uint32_t> words{unit_};
            for (uint32_t counter = 0; counter < kCounterSlots; ++counter) {
                if ((Word(kCounterEnable + counter * kCounterStride) & 1) != 0) {
                    words.push_back(counterValue_ * (counter + 1));
                }
            }
            return words;
        }
        case Payload::kStartWord:
            break;
        }
        return {startWord};
    }

    const ModuleLayout& layout_;
    const uint8_t masterId_;
    bool running_ = false;
    uint32_t count_ = kDefaultCount;
    uint32_t unit_ = 0;
    uint32_t counterValue_ = kDefaultCounterValue;
};

}  // namespace

bool IsSystraceModuleKind(const std::string& kind)
{
    return FindLayout(kind) != nullptr;
}

std::unique_ptr<Model> MakeSystraceModule(const std::string& kind, const ModelPlacement& placement,
                                          const ModelParameters& parameters)
{
    const ModuleLayout* layout = FindLayout(kind);
    if (layout == nullptr) {
        return nullptr;
    }
    const uint32_t masterId = parameters.GetWord("masterId", 0);
    if (masterId > kMostMaster) {
        throw std::invalid_argument("a module's master id is 0 to 0xFF");
    }
    return std::make_unique<SystraceModule>(placement, *layout, static_cast<uint8_t>(masterId));
}

}  // namespace EmuTgtLinkSimulation
