#include "stream_generators.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace PyllSim {

namespace {

// Header bytes: type << 5 | variant << 2 | subtype.
constexpr char kPulseConfigurationHeader = 0x22;
constexpr char kEnergyConfigurationHeader = 0x20;
constexpr char kRadioConfigurationHeader = 0x21;
constexpr char kHeartbeatHeader = 0x40;
constexpr char kPcStateHeader = 0x65;
constexpr char kDigitalWordHeader = 0x71;
constexpr char kEnergySampleHeader = 0x70;
constexpr char kAnalogPacketHeader = 0x60;
constexpr char kDigitalPacketHeader = 0x61;
constexpr char kMixedPacketHeader = 0x62;
constexpr char kOverCurrentHeader = static_cast<char>(0x80);
constexpr char kPauseHeader = static_cast<char>(0xA0);

constexpr uint64_t kTicksPerHeartbeat = 256;
constexpr uint32_t kRadioPacketsPerSecond = 1000;
constexpr uint32_t kAnalogRecordsPerPacket = 256;
constexpr int32_t kLowestReading = -0x800000;
constexpr int32_t kHighestReading = 0x7FFFFF;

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

// Ascending, for a walk along the stream.
std::vector<uint64_t> Sorted(std::vector<uint64_t> values)
{
    std::sort(values.begin(), values.end());
    return values;
}

// Whether a value of the ascending list equals the position, moving the
// list's cursor past the values below it.
bool ReachedIn(const std::vector<uint64_t>& values, std::size_t& next, uint64_t position)
{
    for (; next < values.size() && values[next] < position; ++next) {
    }
    return next < values.size() && values[next] == position;
}

// The pulse stream: the configuration record first, a heartbeat each time
// 256 more ticks have passed (before that tick's records), program-counter
// records, for kind 0 energy records and the over-current, and pauses.
class PulseStreamGenerator final : public StreamGenerator {
public:
    PulseStreamGenerator(const StreamSettings& settings, const StreamSetup& setup)
        : StreamGenerator(setup.frequency),
          settings_(settings),
          setup_(setup),
          energy_(setup.deviceKind == kEnergyPulseKind),
          msPerTick_(setup.frequency != 0 ? 1000.0 / setup.frequency : 0)
    {
        std::vector<uint64_t> pauses;
        for (uint32_t milliseconds : settings.pauseAtMs) {
            pauses.push_back(TickAt(milliseconds, setup.frequency));
        }
        pauseTicks_ = Sorted(std::move(pauses));
        if (energy_ && settings.model.overcurrentAtMs) {
            overCurrentTick_ = TickAt(*settings.model.overcurrentAtMs, setup.frequency);
        }
    }

protected:
    void Configuration(std::string& out) override
    {
        out += energy_ ? kEnergyConfigurationHeader : kPulseConfigurationHeader;
        AppendLittleEndian(out, setup_.frequency & 0xFFFF, 2);
    }

    void Tick(uint64_t tick, std::string& out) override
    {
        const char time = static_cast<char>(tick % kTicksPerHeartbeat);
        if (tick > 0 && tick % kTicksPerHeartbeat == 0) {
            out += kHeartbeatHeader;
        }
        if (overCurrentTick_ == tick) {
            out += kOverCurrentHeader;
            End();
            return;
        }
        if (ProgramCounters() && tick % settings_.pcTicks == 0) {
            ProgramCounter(time, out);
        }
        if (energy_ && tick > 0 && tick % settings_.model.energyTicks == 0) {
            EnergySample(tick, time, out);
        }
        for (; ReachedIn(pauseTicks_, nextPause_, tick); ++nextPause_) {
            out += kPauseHeader;
            out += time;
        }
    }

private:
    // Kind 2 always samples the program counter, kind 0 in mode 2.
    bool ProgramCounters() const
    {
        return settings_.pcTicks != 0 && !settings_.pcStates.empty() && (!energy_ || setup_.mode == 2);
    }

    void ProgramCounter(char time, std::string& out)
    {
        const auto& [pc, state] = settings_.pcStates[nextPc_++ % settings_.pcStates.size()];
        if (!energy_ && setup_.digital == 1) {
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

    // The whole pulses since the last energy record; the fraction of one
    // waits for the next.
    void EnergySample(uint64_t tick, char time, std::string& out)
    {
        const EnergyModel& model = settings_.model;
        const double fromMs = static_cast<double>(lastEnergyTick_) * msPerTick_;
        const double toMs = static_cast<double>(tick) * msPerTick_;
        pulses_ += model.noloadRate * (toMs - fromMs) + model.pulsesPerMa * model.load.Charge(fromMs, toMs) / 1e6;
        // The count is 16 bits: pulses beyond it are reported later.
        const double whole = std::min(std::floor(pulses_), 65535.0);
        pulses_ -= whole;
        lastEnergyTick_ = tick;
        out += kEnergySampleHeader;
        out += time;
        AppendLittleEndian(out, static_cast<uint64_t>(whole), 2);
    }

    const StreamSettings settings_;
    const StreamSetup setup_;
    const bool energy_;
    const double msPerTick_;
    std::vector<uint64_t> pauseTicks_;
    std::size_t nextPause_ = 0;
    std::size_t nextPc_ = 0;
    std::optional<uint64_t> overCurrentTick_;
    uint64_t lastEnergyTick_ = 0;
    double pulses_ = 0;
};

// The packet stream: the configuration packet first, then a packet each
// millisecond (a tick) in the set-up's mode, a pause in place of a packet,
// and the over-current that ends the stream.
class RadioPacketGenerator final : public StreamGenerator {
public:
    RadioPacketGenerator(const StreamSettings& settings, const StreamSetup& setup)
        : StreamGenerator(kRadioPacketsPerSecond),
          model_(settings.model),
          mode_(setup.mode),
          range_(setup.range),
          pauseMs_(Sorted(std::vector<uint64_t>(settings.pauseAtMs.begin(), settings.pauseAtMs.end())))
    {
    }

protected:
    void Configuration(std::string& out) override
    {
        out += kRadioConfigurationHeader;
        AppendLittleEndian(out, model_.digitalRate, 2);
    }

    void Tick(uint64_t ms, std::string& out) override
    {
        if (model_.overcurrentAtMs == ms) {
            out += kOverCurrentHeader;
            End();
            return;
        }
        if (ReachedIn(pauseMs_, nextPause_, ms)) {
            out += kPauseHeader;
            out += static_cast<char>(sequence_++);
            return;
        }
        const uint32_t analogBytes = mode_ == 1 ? 0 : 4 * kAnalogRecordsPerPacket;
        const uint32_t digitalBytes = mode_ == 0 ? 0 : 8 * model_.digitalRate;
        out += mode_ == 0 ? kAnalogPacketHeader : mode_ == 1 ? kDigitalPacketHeader : kMixedPacketHeader;
        out += static_cast<char>(sequence_++);
        if (mode_ == 1) {
            AppendLittleEndian(out, digitalBytes, 2);
        } else {
            AppendLittleEndian(out, analogBytes, 2);
            AppendLittleEndian(out, digitalBytes, 2);
        }
        for (uint32_t record = 0; record < analogBytes / 4; ++record) {
            AnalogRecord(static_cast<double>(ms) + record / 256.0, out);
        }
        for (uint32_t word = 0; word < digitalBytes / 8; ++word) {
            AppendLittleEndian(out, model_.words[nextWord_++ % model_.words.size()], 8);
        }
    }

private:
    // The 24-bit reading, most significant byte first, then the status.
    void AnalogRecord(double ms, std::string& out) const
    {
        const double reading = std::round(model_.Reading(model_.load.CurrentAt(ms), range_));
        const int32_t clamped = static_cast<int32_t>(
            std::clamp(reading, static_cast<double>(kLowestReading), static_cast<double>(kHighestReading)));
        const uint32_t raw = static_cast<uint32_t>(clamped) & 0xFFFFFF;
        out += static_cast<char>(raw >> 16);
        out += static_cast<char>((raw >> 8) & 0xFF);
        out += static_cast<char>(raw & 0xFF);
        out += '\0';
    }

    const EnergyModel model_;
    const uint32_t mode_;
    const uint32_t range_;
    const std::vector<uint64_t> pauseMs_;
    std::size_t nextPause_ = 0;
    std::size_t nextWord_ = 0;
    uint8_t sequence_ = 0;
};

}  // namespace

void StreamGenerator::GenerateUntil(uint64_t endTick, std::string& out)
{
    if (!configured_) {
        Configuration(out);
        configured_ = true;
    }
    for (; nextTick_ < endTick && !ended_; ++nextTick_) {
        Tick(nextTick_, out);
    }
    if (ended_) {
        // An ended stream passes its remaining ticks without a record.
        nextTick_ = std::max(nextTick_, endTick);
    }
}

std::unique_ptr<StreamGenerator> MakeStreamGenerator(const StreamSettings& settings, const StreamSetup& setup)
{
    switch (setup.deviceKind) {
        case kPulseStreamKind:
        case kEnergyPulseKind:
            return std::make_unique<PulseStreamGenerator>(settings, setup);
        case kRadioPacketKind:
            return std::make_unique<RadioPacketGenerator>(settings, setup);
        default:
            return nullptr;
    }
}

}  // namespace PyllSim
