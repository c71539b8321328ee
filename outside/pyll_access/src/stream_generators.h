// The generators of the data port's streams, one record format each, made
// tick by tick (README.md, "Data port"): the pulse stream of device kinds 2
// (digital state sampling) and 0 (with the energy controller's pulse
// counts), and the packet stream of device kind 1 (the low-power-radio
// front end's ADC readings and digital words, a packet a millisecond).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "stream_settings.h"

namespace PyllSim {

// The device kind whose stream is the pulse stream of digital state
// sampling.
constexpr uint32_t kPulseStreamKind = 2;

class StreamGenerator {
public:
    explicit StreamGenerator(uint32_t ticksPerSecond) : ticksPerSecond_(ticksPerSecond) {}
    virtual ~StreamGenerator() = default;
    StreamGenerator(const StreamGenerator&) = delete;
    StreamGenerator& operator=(const StreamGenerator&) = delete;

    // Appends the configuration record at the first call, then the records
    // of the ticks before endTick that are not out yet; nothing more once
    // the stream has ended itself.
    void GenerateUntil(uint64_t endTick, std::string& out);
    uint64_t NextTick() const { return nextTick_; }
    uint32_t TicksPerSecond() const { return ticksPerSecond_; }
    // An over-current ended the stream.
    bool Ended() const { return ended_; }

protected:
    virtual void Configuration(std::string& out) = 0;
    virtual void Tick(uint64_t tick, std::string& out) = 0;
    void End() { ended_ = true; }

private:
    const uint32_t ticksPerSecond_;
    uint64_t nextTick_ = 0;
    bool configured_ = false;
    bool ended_ = false;
};

// The generator of the set-up's device kind; null for a kind without a
// stream.
std::unique_ptr<StreamGenerator> MakeStreamGenerator(const StreamSettings& settings, const StreamSetup& setup);

}  // namespace PyllSim
