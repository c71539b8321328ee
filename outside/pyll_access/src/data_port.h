// The probe's data port in the stand-in: the byte stream JM_Start begins,
// made by the generator of the device kind of the last JM_Setup, or a fixed
// stream of bytes, delivered in chunks as stream time passes (README.md,
// "Data port").
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "stream_generators.h"
#include "stream_settings.h"

namespace PyllSim {

using Clock = std::chrono::steady_clock;

class DataPort {
public:
    // Begins a stream, ending the one before; a device kind without a stream
    // gives none.
    void Start(const StreamSettings& settings, const StreamSetup& setup, Clock::time_point now);
    // Ends stream time with the clock; what was sampled before is still
    // delivered.
    void Stop(Clock::time_point now);
    // Up to capacity bytes (and the chunk) of what is ready; the count.
    uint32_t Read(uint8_t* buffer, uint32_t capacity, Clock::time_point now);
    // How long a reader that found nothing ready waits before it looks
    // again: the limit, or zero when no more bytes can come.
    Clock::duration WaitForMore(Clock::duration limit) const;

private:
    // The ticks whose records are ready at that time.
    uint64_t TicksReady(Clock::time_point now) const;
    // Every tick of the stream, none when it has no end of its own.
    std::optional<uint64_t> LastTick() const;

    bool live_ = false;
    StreamSettings settings_;
    std::unique_ptr<StreamGenerator> generator_;
    std::string ready_;  // made and not yet read, from readOffset_
    std::size_t readOffset_ = 0;
    Clock::time_point start_{};
    std::optional<Clock::time_point> stop_;
};

}  // namespace PyllSim
