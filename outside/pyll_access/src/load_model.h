// The load behind the probe's energy measurement and how the probe sees it:
// the current the load draws over stream time, the pulse rate of the energy
// controller (device kind 0) and the ADC reading of the low-power-radio
// front end (device kind 1), and the readings JM_Calibrate gives under the
// probe's calibration loads (README.md, "Energy measurement").
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace PyllSim {

// A current held from a stream time on.
struct LoadStep {
    uint32_t ms;
    uint32_t currentNa;
};

// A constant current, or a profile of steps each held until the next.
class Load {
public:
    explicit Load(uint32_t currentNa = 1000000);
    // Before the first step the load draws beforeNa; steps in any order.
    Load(std::vector<LoadStep> profile, uint32_t beforeNa);

    double CurrentAt(double ms) const;
    // The integral of the current over [fromMs, toMs), in nA x ms.
    double Charge(double fromMs, double toMs) const;

private:
    // (start ms, nA), ascending; the first starts before any stream time.
    std::vector<std::pair<double, double>> steps_;
};

// The device kinds with an energy stream.
constexpr uint32_t kEnergyPulseKind = 0;
constexpr uint32_t kRadioPacketKind = 1;

struct EnergyModel {
    Load load;
    uint32_t hardware = 40;
    uint32_t supplyMv = 3300;
    // Kind 0: an energy record every so many ticks, counting the pulses of
    // noloadRate + pulsesPerMa x I / 1e6 a ms.
    uint32_t energyTicks = 2;
    double noloadRate = 2;
    double pulsesPerMa = 10;
    // Kind 1: digital words a ms, cycled from the list, and the ADC reading
    // adcZero + gain x I / 1e6, the gain by the range.
    uint32_t digitalRate = 1;
    std::vector<uint64_t> words{0x40001000000000};
    double adcZero = 1000;
    double adcPerMa = 2000;
    double adcPerMaHi = 200;
    // Both: an over-current at that time ends the stream.
    std::optional<uint32_t> overcurrentAtMs;

    // Pulses a ms at that current (nA).
    double PulseRate(double currentNa) const { return noloadRate + pulsesPerMa * currentNa / 1e6; }
    // The ADC reading at that current, unrounded; range 0 low, any other high.
    double Reading(double currentNa, uint32_t range) const
    {
        return adcZero + (range == 0 ? adcPerMa : adcPerMaHi) * currentNa / 1e6;
    }
};

struct CalibrationReading {
    uint32_t sum;
    uint32_t count;
};

// What the probe reads with the calibration load of that index switched in,
// for the device kind of its set-up: kind 1 the sum of 1000 ADC readings,
// kind 0 the pulses of one second of ticks at the frequency, any other kind
// nothing measured (0 and 0). Nothing for an index the hardware has no load
// for, or a sum beyond 32 bits.
std::optional<CalibrationReading> Calibrate(const EnergyModel& model, uint32_t deviceKind, uint32_t range,
                                            uint32_t frequency, int32_t loadIndex);

}  // namespace PyllSim
