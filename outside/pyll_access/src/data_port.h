// The probe's data port in the stand-in: the byte stream JM_Start begins,
// made by a generator of the probe's record format for the device kind of
// the last JM_Setup, or a fixed stream of bytes, delivered in chunks as
// stream time passes (README.md, "Data port").
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace PyllSim {

using Clock = std::chrono::steady_clock;

// The device kind whose stream is the pulse stream of digital state
// sampling.
constexpr uint32_t kPulseStreamKind = 2;

// What a stream is made of, read from the probe's settings at JM_Start.
struct StreamSettings {
    bool freePace = false;   // "free": as fast as read; else with the clock
    uint32_t lengthMs = 0;   // stream time; 0: no limit with the clock, 2000 free
    uint32_t chunk = 4096;   // the most bytes one read gives
    std::optional<std::string> fixedBytes;  // replace the generator
    uint32_t pcTicks = 20;   // a program-counter record every so many ticks; 0: none
    std::vector<std::pair<uint32_t, uint8_t>> pcStates{{0x1f0, 1}, {0x2000, 3}};
    std::vector<uint32_t> pauseAtMs;
};

// What JM_Setup and JM_Setup_Dig chose.
struct StreamSetup {
    uint32_t deviceKind = 0;
    uint32_t frequency = 0;  // Hz: a tick is 1 / frequency
    uint32_t digital = 0;    // 1: digital-word records in place of program counters
};

// The pulse stream, tick by tick: the configuration record first, a
// heartbeat each time 256 more ticks have passed (before that tick's
// records), the program-counter records and the pauses.
class PulseStreamGenerator {
public:
    PulseStreamGenerator(const StreamSettings& settings, const StreamSetup& setup);

    // Appends the records of the ticks before endTick that are not out yet.
    void GenerateUntil(uint64_t endTick, std::string& out);
    uint64_t NextTick() const { return nextTick_; }

private:
    void GenerateTick(uint64_t tick, std::string& out);

    const StreamSettings settings_;
    const StreamSetup setup_;
    std::vector<uint64_t> pauseTicks_;  // ascending
    std::size_t nextPause_ = 0;
    std::size_t nextPc_ = 0;
    uint64_t nextTick_ = 0;
    bool configured_ = false;
};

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
    StreamSetup setup_;
    std::optional<PulseStreamGenerator> generator_;
    std::string ready_;  // made and not yet read, from readOffset_
    std::size_t readOffset_ = 0;
    Clock::time_point start_{};
    std::optional<Clock::time_point> stop_;
};

}  // namespace PyllSim
