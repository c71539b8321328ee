// A capture channel's export clock: measured with the probe's frequency
// counter, verified as stable and within the hardware's range, and the
// rates derived from it (data frequency and rate, oversampling, timer
// clock); the search over the transmitter's clock settings for those the
// probe can follow.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <thread>

#include "capture_exception.h"
#include "front_end_1.h"
#include "front_end_channel.h"
#include "front_end_log.h"
#include "probe_registers.h"
#include "transmitters.h"
#include "uLogger.h"
#include "uString.h"

namespace QX_KEL {
namespace RIVO {
namespace CLIENT {

namespace {

using namespace ProbeRegisters;

// The counter's period register holds 24 bits.
constexpr uint32_t kMaxCpi = 0xFFFFFF;
// Added to the counter's gate time before the count is read.
constexpr auto kCountSettle = std::chrono::milliseconds(10);
// Debounce values tried in turn, from 4 to 8, until one gives a usable clock.
constexpr int32_t kFirstDebounce = 4;
constexpr int32_t kLastDebounce = 8;
constexpr int32_t kMeasureFilter = 7;
// Pairs of readings taken at one debounce value before its clock counts as unstable.
constexpr int kTries = 10;
constexpr double kStableDeviationPercent = 0.5;
constexpr double kLowestFrequency = 11.0;
constexpr double kHighestFrequency = 350000000.0;
// What the probe can follow.
constexpr double kFastestExportFrequency = 120000000.0;
constexpr double kFastestDataRate = 960000000.0;

// The value scaled into 1 to 1000 in the format, followed by its short
// decimal prefix.
std::string WithPrefix(double value, const char* format)
{
    std::string text;
    uString::FromDoubleWithPrefix(value, text, false, format, true);
    return text;
}

// The receiver's clock, multiplier and divider divide the rates: none may
// be 0.
void RequireReceiverClock(const FrontEnd_1& frontEnd)
{
    // The negated comparisons refuse negative values and NaN as well as 0.
    if (!(frontEnd.clockHz() > 0) || !(frontEnd.multiplier() > 0) || !(frontEnd.divider() > 0)) {
        Raise(__LINE__, Exception::eCONFIG,
              "invalid receiver clock, its frequency, multiplier and divider must not be 0");
    }
}

}  // namespace

// Rounds to the nearest whole number, halves upwards: oversampling 13 with divisor 2 gives 6.5 and
// so 7. NaN and results below 1 give 0, and results too large for the type give its maximum, since
// converting such doubles directly would be undefined.
uint32_t FrontEndChannel_1::roundedOvs(double divisor) const
{
    const double rounded = std::trunc(oversampling / divisor + 0.5);
    if (!(rounded > 0)) {
        return 0;
    }
    return rounded < std::numeric_limits<uint32_t>::max() ? static_cast<uint32_t>(rounded)
                                                         : std::numeric_limits<uint32_t>::max();
}

// Writes the period, sleeps for the gate time and reads the count back, so the calling thread is
// blocked meanwhile. The result equals periods / (2 * gateSeconds): if clock * multiplier /
// divider is 100 MHz and cpi is 1000000, the gate is 0.04 s and a count of 8000000 means 100 MHz.
double FrontEndChannel_1::measureFreq()
{
    LogEntry("FrontEndChannel_1::measureFreq");
    RequireReceiverClock(*frontEnd);
    // A cpi of 0 would divide by zero below. One above 24 bits would lose its top bits in the
    // register write, while the formula went on using the full value.
    if (cpi == 0 || cpi > kMaxCpi) {
        Raise(__LINE__, Exception::eCONFIG, "cpi must be from 1 to " + std::to_string(kMaxCpi));
    }
    const double clock = frontEnd->clockHz();
    const double multiplier = frontEnd->multiplier();
    const double divider = frontEnd->divider();
    const double gateSeconds = 4 * divider * cpi / (clock * multiplier);
    RegisterAccess period[] = {{kCaptureAccess, CounterPeriodLow(channelIndex), cpi & 0xFFFF},
                               {kCaptureAccess, CounterPeriodHigh(channelIndex), (cpi >> 16) & 0xFF}};
    frontEnd->dataClient()->write(period, static_cast<int32_t>(std::size(period)));
    // The cast drops fractions of a millisecond from the gate time; the added settle time more
    // than covers them.
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int64_t>(1000 * gateSeconds)) + kCountSettle);
    RegisterAccess count[] = {{kCaptureAccess, CounterCountLow(channelIndex), 0},
                              {kCaptureAccess, CounterCountHigh(channelIndex), 0}};
    frontEnd->dataClient()->read(count, static_cast<int32_t>(std::size(count)));
    const uint32_t periods = (count[1].value & 0xFFFF) << 16 | (count[0].value & 0xFFFF);
    exportFrequency = periods * clock * multiplier / (8.0 * cpi * divider);
    return exportFrequency;
}

// At each debounce value, pairs of readings are taken until two agree. An unstable or out-of-range
// clock moves on to the next value and raises only at the last one, whereas a missing signal
// raises at once.
void FrontEndChannel_1::measureAndVerifyFreq()
{
    LogEntry("FrontEndChannel_1::measureAndVerifyFreq");
    // Cleared so that a failure before the first reading does not leave an earlier frequency to be
    // reported.
    exportFrequency = 0.0;
    Cal record;
    record.count = lines;
    setupPins(record);
    double first = 0.0;
    double second = 0.0;
    double average = 0.0;
    for (int32_t debounce = kFirstDebounce; debounce <= kLastDebounce; ++debounce) {
        for (uint32_t line = 0; line < lines; ++line) {
            record.procs[line].filter = kMeasureFilter;
            record.procs[line].debounce = debounce;
        }
        manualCal(record);
        double deviation = 0.0;
        for (int attempt = 0; attempt < kTries; ++attempt) {
            first = measureFreq();
            second = measureFreq();
            average = (first + second) / 2;
            // Readings of 100 and 100.4 MHz differ by about 0.4 percent of their average and are
            // accepted; 100 and 101 MHz differ by about 1 percent and are taken again. Two zero
            // readings count as stable, and the zero average is caught below as a missing signal.
            deviation = average != 0 ? 100 * std::fabs(first - second) / average : 0.0;
            if (deviation <= kStableDeviationPercent) {
                break;
            }
        }
        const char* failure = nullptr;
        if (deviation > kStableDeviationPercent) {
            failure = "clock frequency not stable";
        } else if (average == 0) {
            logOvs(cal, ".cap.txt");
            logRegs();
            Raise(__LINE__, Exception::eCALIBRATE,
                  "no signal on clock : check external pin configuration and clock circuit connection");
        } else if (average < kLowestFrequency || average > kHighestFrequency) {
            failure = "the frequency measured exceeds hardware capabilities";
        }
        if (failure == nullptr) {
            break;
        }
        if (debounce == kLastDebounce) {
            Raise(__LINE__, Exception::eXMTR,
                  std::string(failure) + " : frequencies=" + WithPrefix(first, "%3.3f ") + "Hz, " +
                      WithPrefix(second, "%3.3f ") + "Hz");
        }
    }
    // Replaces the single reading that measureFreq left in exportFrequency with the average, and
    // derives the other rates from it.
    applyFrequencyChange(average);
}

// The rates count one line fewer than the channel has: 100 MHz with double data rate and 5 lines
// gives 200 million words per second and 800 million bits per second.
void FrontEndChannel_1::applyFrequencyChange(double frequency)
{
    LogEntry("FrontEndChannel_1::applyFrequencyChange");
    RequireReceiverClock(*frontEnd);
    const double clock = frontEnd->clockHz();
    const double multiplier = frontEnd->multiplier();
    const double divider = frontEnd->divider();
    exportFrequency = frequency;
    dataFrequency = (doubleDataRate ? 2 : 1) * frequency;
    dataRate = dataFrequency * (static_cast<double>(lines) - 1);
    // Without a clock there is nothing to oversample.
    oversampling = frequency > 0 ? 4 * multiplier * clock / divider / frequency : 0.0;
    // roundedOvs reads oversampling, so this must follow the assignment above. With clock *
    // multiplier / divider at 100 MHz and a frequency of 50 MHz, oversampling is 8, halfOvs is 4
    // and timerClock is 25 MHz.
    halfOvs = roundedOvs(2);
    timerClock = clock * multiplier / (4 * divider);
}

// Tries the settings in order and stops at the first that is too fast or throws. As none is
// skipped, the position of an entry in frequencies is also its setting number.
void FrontEndChannel_1::findAllFrequencySettings(Metrics& /*metrics: for the calibration log*/, Cal& cal)
{
    LogEntry("FrontEndChannel_1::findAllFrequencySettings");
    const int settings = transmitter->numFrequencySettings();
    QX_FRONT_END_LOG(uLogger::kMessage, "numFrequencySettings=%d", settings);
    frequencies.clear();
    for (int setting = 0; setting < settings; ++setting) {
        try {
            transmitter->shutdown();
            transmitter->program("calibration", setting);
            measureAndVerifyFreq();
            QX_FRONT_END_LOG(uLogger::kMessage, "setting %d measured at %6.5e Hz", setting, exportFrequency);
            if (exportFrequency > kFastestExportFrequency || dataRate > kFastestDataRate) {
                QX_FRONT_END_LOG(uLogger::kMessage, "setting %d exceeds frequency limits", setting);
                break;
            }
            frequencies.push_back(exportFrequency);
        } catch (...) {
            // The exception goes no further: settings found earlier stay usable, and if there are
            // none, the error below is raised instead.
            QX_FRONT_END_LOG(uLogger::kWarning, "exception programming transmitter to frequency setting %d",
                             setting);
            break;
        }
    }
    if (frequencies.empty()) {
        std::string text;
        // The advice is chosen from the members the last attempt left behind, so nothing may
        // change them between the loop and here.
        if (exportFrequency > kFastestExportFrequency) {
            text = "all transmitter frequencies are too fast, changing the PLL setting may help : ";
        } else if (dataRate > kFastestDataRate) {
            text = "data rate exceeds bandwidth, reducing the number of pins may help : ";
        }
        text += "transmitter frequency measured at ";
        text += exportFrequency > 1 ? WithPrefix(exportFrequency, "%3.1f ") : "0 ";
        text += "Hz";
        logRegs();
        logOvs(cal, ".cap.txt");
        Raise(__LINE__, Exception::eCALIBRATE, text);
    }
    QX_FRONT_END_LOG(uLogger::kMessage, "succeeded with %d possible settings", static_cast<int>(frequencies.size()));
}

// Picks the setting just before the first one that reaches the limit. For 25, 50 and 100 MHz, a
// limit of 60 MHz gives index 1, a limit of 50 MHz gives 0 because reaching it already counts, and
// 200 MHz gives 2. If the first setting reaches the limit, index 0 is still returned. A limit of 0
// means no limit and gives the last setting, or -1 for an empty list.
void FrontEndChannel_1::findStartFrequencySetting(int32_t& index)
{
    LogEntry("FrontEndChannel_1::findStartFrequencySetting");
    const int32_t count = static_cast<int32_t>(frequencies.size());
    if (frequencyLimit == 0) {
        index = count - 1;
        return;
    }
    const auto reaching = std::find_if(frequencies.begin(), frequencies.end(),
                                       [this](double frequency) { return frequency >= frequencyLimit; });
    index = static_cast<int32_t>(reaching - frequencies.begin());
    if (index != 0) {
        --index;
    }
}

// Converts a number of data words to timer ticks, rounded to nearest. The minimum applies to n
// before the conversion, the maximum to the ticks after it: 10 words at 100 MHz with a 25 MHz
// timer clock are 2.5 ticks, which gives 3, while a single word gives 0.
uint32_t FrontEndChannel_1::toTimerTicks(uint32_t n, uint32_t minimum, uint32_t maximum) const
{
    const double ticks = std::trunc(std::max(n, minimum) * timerClock / dataFrequency + 0.5);
    // Before a frequency is known the quotient is infinite or no number: the
    // most ticks.
    if (!(ticks < maximum)) {
        return maximum;
    }
    return ticks > 0 ? static_cast<uint32_t>(ticks) : 0;
}

void FrontEndChannel_1::formatFrequencies(std::string& text) const
{
    text = "exportFrequency=" + WithPrefix(exportFrequency, "%3.2f ") + "Hz\ndataFrequency=" +
           WithPrefix(dataFrequency, "%3.2f ") + "words/second\ndataRate=" + WithPrefix(dataRate, "%3.2f ") +
           "bits/second\noversampling=" + WithPrefix(oversampling, "%3.2f ") + "samples/bit\n";
}

}  // namespace CLIENT
}  // namespace RIVO
}  // namespace QX_KEL
