#include "load_model.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace PyllSim {

namespace {

constexpr double kBeforeAnyTime = -std::numeric_limits<double>::infinity();
constexpr double kNoLoad = std::numeric_limits<double>::infinity();

// The calibration loads the probe switches in by index: hardware 40 and 45
// have one resistor, the others three; index 0 is no load on all.
std::optional<double> LoadOhms(uint32_t hardware, int32_t index)
{
    if (index == 0) {
        return kNoLoad;
    }
    if (hardware == 40 || hardware == 45) {
        return index == 1 ? std::optional<double>(2200.0) : std::nullopt;
    }
    switch (index) {
        case 4:
            return 2200.0;
        case 1:
            return 82.0;
        case 2:
            return 36.865;
        default:
            return std::nullopt;
    }
}

}  // namespace

Load::Load(uint32_t currentNa) : steps_{{kBeforeAnyTime, currentNa}} {}

Load::Load(std::vector<LoadStep> profile, uint32_t beforeNa) : steps_{{kBeforeAnyTime, beforeNa}}
{
    std::stable_sort(profile.begin(), profile.end(),
                     [](const LoadStep& one, const LoadStep& other) { return one.ms < other.ms; });
    for (const LoadStep& step : profile) {
        steps_.emplace_back(step.ms, step.currentNa);
    }
}

double Load::CurrentAt(double ms) const
{
    // The last step that has begun.
    const auto after = std::upper_bound(steps_.begin(), steps_.end(), ms,
                                        [](double time, const std::pair<double, double>& step) {
                                            return time < step.first;
                                        });
    return std::prev(after)->second;
}

double Load::Charge(double fromMs, double toMs) const
{
    double charge = 0;
    for (std::size_t index = 0; index < steps_.size(); ++index) {
        const double start = std::max(fromMs, steps_[index].first);
        const double end = index + 1 < steps_.size() ? std::min(toMs, steps_[index + 1].first) : toMs;
        if (end > start) {
            charge += (end - start) * steps_[index].second;
        }
    }
    return charge;
}

std::optional<CalibrationReading> Calibrate(const EnergyModel& model, uint32_t deviceKind, uint32_t range,
                                            uint32_t frequency, int32_t loadIndex)
{
    if (deviceKind != kEnergyPulseKind && deviceKind != kRadioPacketKind) {
        return CalibrationReading{0, 0};
    }
    const std::optional<double> ohms = LoadOhms(model.hardware, loadIndex);
    if (!ohms) {
        return std::nullopt;
    }
    double referenceNa = 0;
    if (*ohms != kNoLoad) {
        referenceNa = model.supplyMv * 1e6 / *ohms;
    } else if (deviceKind == kEnergyPulseKind && model.hardware == 33) {
        // The energy controller of hardware 33 draws a little from the
        // supply itself, which reads as a negative current without a load.
        referenceNa = -280.0 * model.supplyMv / 1000;
    }
    if (deviceKind == kRadioPacketKind) {
        // The sum of 1000 readings, a signed 32-bit value.
        const double sum = std::round(1000 * model.Reading(referenceNa, range));
        if (!(sum >= std::numeric_limits<int32_t>::min() && sum <= std::numeric_limits<int32_t>::max())) {
            return std::nullopt;
        }
        return CalibrationReading{static_cast<uint32_t>(static_cast<int32_t>(sum)), 1000};
    }
    // The pulses of one second: as many ticks as the frequency.
    const double sum = std::round(1000 * model.PulseRate(referenceNa));
    if (!(sum >= 0 && sum <= std::numeric_limits<uint32_t>::max())) {
        return std::nullopt;
    }
    return CalibrationReading{static_cast<uint32_t>(sum), frequency};
}

}  // namespace PyllSim
