#include "data_port.h"

#include <algorithm>
#include <cstring>

namespace PyllSim {

namespace {

// Header bytes: type << 5 | variant << 2 | subtype.
constexpr char kConfigurationHeader = 0x22;
constexpr char kHeartbeatHeader = 0x40;
constexpr char kPcStateHeader = 0x65;
constexpr char kDigitalWordHeader = 0x71;
constexpr char kPauseHeader = static_cast<char>(0xA0);

constexpr uint64_t kTicksPerHeartbeat = 256;
// The stream time of a stream in free pace without a length of its own.
constexpr uint32_t kFreeDefaultLengthMs = 2000;
// Ticks made at a time while a read waits for bytes.
constexpr uint64_t kTicksPerBatch = 1024;

void AppendLittleEndian(std::string& out, uint64_t value, std::size_t bytes)
{
    for (std::size_t index = 0; index < bytes; ++index) {
        out += static_cast<char>((value >> (8 * index)) & 0xFF);
    }
}

uint64_t TickAt(uint64_t milliseconds, uint32_t frequency)
{
    return milliseconds * frequency / 1000;
}

}  // namespace

PulseStreamGenerator::PulseStreamGenerator(const StreamSettings& settings, const StreamSetup& setup)
    : settings_(settings), setup_(setup)
{
    for (uint32_t milliseconds : settings.pauseAtMs) {
        pauseTicks_.push_back(TickAt(milliseconds, setup.frequency));
    }
    std::sort(pauseTicks_.begin(), pauseTicks_.end());
}

void PulseStreamGenerator::GenerateUntil(uint64_t endTick, std::string& out)
{
    if (!configured_) {
        out += kConfigurationHeader;
        AppendLittleEndian(out, setup_.frequency & 0xFFFF, 2);
        configured_ = true;
    }
    for (; nextTick_ < endTick; ++nextTick_) {
        GenerateTick(nextTick_, out);
    }
}

void PulseStreamGenerator::GenerateTick(uint64_t tick, std::string& out)
{
    const char time = static_cast<char>(tick % kTicksPerHeartbeat);
    if (tick > 0 && tick % kTicksPerHeartbeat == 0) {
        out += kHeartbeatHeader;
    }
    if (settings_.pcTicks != 0 && !settings_.pcStates.empty() && tick % settings_.pcTicks == 0) {
        const auto& [pc, state] = settings_.pcStates[nextPc_++ % settings_.pcStates.size()];
        if (setup_.digital == 1) {
            out += kDigitalWordHeader;
            out += time;
            AppendLittleEndian(out, 8, 2);
            AppendLittleEndian(out, (static_cast<uint64_t>(state) << 32) | pc, 8);
        } else {
            out += kPcStateHeader;
            out += time;
            AppendLittleEndian(out, pc, 4);
            out += static_cast<char>(state);
        }
    }
    for (; nextPause_ < pauseTicks_.size() && pauseTicks_[nextPause_] <= tick; ++nextPause_) {
        if (pauseTicks_[nextPause_] == tick) {
            out += kPauseHeader;
            out += time;
        }
    }
}

void DataPort::Start(const StreamSettings& settings, const StreamSetup& setup, Clock::time_point now)
{
    settings_ = settings;
    setup_ = setup;
    generator_.reset();
    ready_.clear();
    readOffset_ = 0;
    start_ = now;
    stop_.reset();
    live_ = settings.fixedBytes || setup.deviceKind == kPulseStreamKind;
    if (settings.fixedBytes) {
        // A fixed stream is all there from the start, whatever the pace.
        ready_ = *settings.fixedBytes;
    } else if (live_) {
        generator_.emplace(settings, setup);
        generator_->GenerateUntil(0, ready_);
    }
}

void DataPort::Stop(Clock::time_point now)
{
    if (live_ && !stop_) {
        stop_ = now;
    }
}

std::optional<uint64_t> DataPort::LastTick() const
{
    if (settings_.freePace) {
        return TickAt(settings_.lengthMs != 0 ? settings_.lengthMs : kFreeDefaultLengthMs, setup_.frequency);
    }
    if (settings_.lengthMs != 0) {
        return TickAt(settings_.lengthMs, setup_.frequency);
    }
    return std::nullopt;
}

uint64_t DataPort::TicksReady(Clock::time_point now) const
{
    const std::optional<uint64_t> last = LastTick();
    if (settings_.freePace) {
        return *last;
    }
    const Clock::time_point streamNow = stop_ ? std::min(*stop_, now) : now;
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(streamNow - start_).count();
    const uint64_t ticks = static_cast<uint64_t>(std::max<int64_t>(elapsed, 0)) / 1000 * setup_.frequency / 1000000;
    return last ? std::min(ticks, *last) : ticks;
}

uint32_t DataPort::Read(uint8_t* buffer, uint32_t capacity, Clock::time_point now)
{
    if (!live_) {
        return 0;
    }
    const std::size_t wanted = std::min(capacity, settings_.chunk);
    if (generator_ && ready_.size() - readOffset_ < wanted) {
        ready_.erase(0, readOffset_);
        readOffset_ = 0;
        const uint64_t ticks = TicksReady(now);
        while (ready_.size() < wanted && generator_->NextTick() < ticks) {
            generator_->GenerateUntil(std::min(ticks, generator_->NextTick() + kTicksPerBatch), ready_);
        }
    }
    const std::size_t count = std::min(wanted, ready_.size() - readOffset_);
    if (count > 0) {
        std::memcpy(buffer, ready_.data() + readOffset_, count);
        readOffset_ += count;
    }
    return static_cast<uint32_t>(count);
}

Clock::duration DataPort::WaitForMore(Clock::duration limit) const
{
    // Only a stream with the clock that has not stopped gets more ticks; the
    // others have nothing left once a read finds nothing.
    if (!generator_ || settings_.freePace || stop_) {
        return Clock::duration::zero();
    }
    const std::optional<uint64_t> last = LastTick();
    return last && generator_->NextTick() >= *last ? Clock::duration::zero() : limit;
}

}  // namespace PyllSim
