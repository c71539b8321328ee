#include "data_port.h"

#include <algorithm>
#include <cstring>

namespace PyllSim {

namespace {

// The stream time of a stream in free pace without a length of its own.
constexpr uint32_t kFreeDefaultLengthMs = 2000;
// Ticks made at a time while a read waits for bytes.
constexpr uint64_t kTicksPerBatch = 1024;

}  // namespace

void DataPort::Start(const StreamSettings& settings, const StreamSetup& setup, Clock::time_point now)
{
    settings_ = settings;
    generator_.reset();
    ready_.clear();
    readOffset_ = 0;
    start_ = now;
    stop_.reset();
    if (settings.fixedBytes) {
        // A fixed stream is all there from the start, whatever the pace.
        ready_ = *settings.fixedBytes;
    } else {
        generator_ = MakeStreamGenerator(settings, setup);
        if (generator_) {
            generator_->GenerateUntil(0, ready_);
        }
    }
    live_ = settings.fixedBytes || generator_;
}

void DataPort::Stop(Clock::time_point now)
{
    if (live_ && !stop_) {
        stop_ = now;
    }
}

std::optional<uint64_t> DataPort::LastTick() const
{
    const uint64_t ticksPerSecond = generator_->TicksPerSecond();
    if (settings_.freePace) {
        return (settings_.lengthMs != 0 ? settings_.lengthMs : kFreeDefaultLengthMs) * ticksPerSecond / 1000;
    }
    if (settings_.lengthMs != 0) {
        return settings_.lengthMs * ticksPerSecond / 1000;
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
    const uint64_t ticks =
        static_cast<uint64_t>(std::max<int64_t>(elapsed, 0)) / 1000 * generator_->TicksPerSecond() / 1000000;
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
    // Only a stream with the clock that has not stopped or ended gets more
    // ticks; the others have nothing left once a read finds nothing.
    if (!generator_ || settings_.freePace || stop_ || generator_->Ended()) {
        return Clock::duration::zero();
    }
    const std::optional<uint64_t> last = LastTick();
    return last && generator_->NextTick() >= *last ? Clock::duration::zero() : limit;
}

}  // namespace PyllSim
