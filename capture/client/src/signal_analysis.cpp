// The analysis of a capture channel's oversampled capture: where the data
// transitions lie between the clock's (sampling position, margins), how much
// each line's high level is stretched, by how many samples each line must be
// delayed to line up (deskew by clock or by data), the settings that follow
// from the oversampling, and the margin check of a recording.
//
// Sample s of a line is bit s % 16 of word s / 16 of its buffer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "capture_exception.h"
#include "front_end_channel.h"
#include "front_end_log.h"
#include "patterns.h"
#include "transmitters.h"

namespace QX_KEL {
namespace RIVO {
namespace CLIENT {

namespace {

// No transition found: the unset value of the records.
constexpr uint32_t kNone = static_cast<uint32_t>(kUnset);
constexpr int32_t kMaxShift = 31;
constexpr int32_t kMaxRegisterDelay = 31;
constexpr int32_t kMaxStretch = 5;
constexpr uint32_t kBitsPerWord = 16;
// Entry 64 of a line's correlations: with the reference line.
constexpr int kReferenceEntry = 64;

// Half away from zero.
double RoundHalfAway(double value)
{
    return value < 0 ? std::trunc(value - 0.5) : std::trunc(value + 0.5);
}

int32_t Saturated(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

int SampleAt(const uint16_t* words, uint32_t sample)
{
    return words[sample / kBitsPerWord] >> (sample % kBitsPerWord) & 1;
}

// The bit-run scanners from a sample position: the position of the first
// sample after it (before it) of another value, or none.
bool NextTransition(const uint16_t* words, uint32_t from, uint32_t end, uint32_t& at)
{
    uint32_t word = from / kBitsPerWord;
    uint32_t bit = from % kBitsPerWord;
    if (nextTransition(words, word, bit, end) == 0) {
        return false;
    }
    at = word * kBitsPerWord + bit;
    return true;
}

bool PreviousTransition(const uint16_t* words, uint32_t from, uint32_t& at)
{
    uint32_t word = from / kBitsPerWord;
    uint32_t bit = from % kBitsPerWord;
    if (previousTransition(words, word, bit) == 0) {
        return false;
    }
    at = word * kBitsPerWord + bit;
    return true;
}

// The correlation of count samples of a from first with those of b from
// first + shift. The coefficient is symmetric, so a negative shift is b's
// window against a's.
double ShiftedCorrelation(const uint16_t* a, const uint16_t* b, uint32_t first, uint32_t count, int32_t shift)
{
    if (shift >= 0) {
        return BitCorrelation(a, b, first, count, static_cast<uint64_t>(shift));
    }
    return BitCorrelation(b, a, first - static_cast<uint32_t>(-shift), count, static_cast<uint64_t>(-shift));
}

}  // namespace

double ProcMetrics::bestShift(int32_t m, int32_t& delay) const
{
    const int32_t reach = std::clamp(m, 0, kMaxShift);
    double best = 0.0;
    delay = 0;
    for (int32_t shift = -reach; shift <= reach; ++shift) {
        const double magnitude = std::fabs(corr[shift + kMaxShift]);
        if (magnitude > best) {
            best = magnitude;
            delay = -shift;
        }
    }
    return best;
}

std::string ProcMetrics::formatCorrelation() const
{
    int32_t delay = 0;
    bestShift(kMaxShift, delay);
    char text[96];
    std::snprintf(text, sizeof text, "%.3f,%.3f", corr[delay + kMaxShift], corr[kReferenceEntry]);
    return text;
}

void FrontEndChannel_1::detectSamplingPosition()
{
    LogEntry("FrontEndChannel_1::detectSamplingPosition");
    const uint32_t total = wordsPerLine * bitsPerWord;
    const uint32_t half = roundedOvs(2);
    const uint32_t quarter = half / 2;
    const uint16_t* clock = requireLineSamples(0);
    uint32_t edge = 0;
    uint32_t center = 0;
    for (uint32_t line = 1; line < lines; ++line) {
        const uint16_t* data = requireLineSamples(line);
        uint32_t position = half + guardSamples;
        for (uint32_t at = 0; position < total && NextTransition(data, position, total, at); position = at) {
            uint32_t clockAt = 0;
            const uint32_t after = NextTransition(clock, at, total, clockAt) ? clockAt - at : kNone;
            const uint32_t before = PreviousTransition(clock, at, clockAt) ? at - clockAt : kNone;
            const uint32_t distance = std::min(after, before);
            if (distance <= quarter || distance > 3 * quarter) {
                ++edge;
            } else {
                ++center;
            }
        }
    }
    if (center > 0 && (edge == 0 || center / edge >= 3)) {
        samplingPos = "center";
    } else if (edge > 0 && (center == 0 || edge / center >= 3)) {
        samplingPos = "edge";
    } else {
        Raise(__LINE__, Exception::eCALIBRATE, "unable to detect sampling position");
    }
}

void FrontEndChannel_1::findMargin(Metrics& metrics)
{
    LogEntry("FrontEndChannel_1::findMargin");
    const uint32_t total = wordsPerLine * bitsPerWord;
    for (uint32_t line = 0; line < lines; ++line) {
        metrics.procs[line].marginBefore = kNone;
        metrics.procs[line].marginAfter = kNone;
    }
    const int64_t offset = samplingPos == "edge" && metrics.procs[0].delay == 0 ? roundedOvs(2) : 0;
    const double first = std::trunc(oversampling + guardSamples);
    const uint16_t* clock = requireLineSamples(0);
    for (uint32_t line = 1; line < lines; ++line) {
        const uint16_t* data = requireLineSamples(line);
        ProcMetrics& proc = metrics.procs[line];
        if (!(first < total)) {
            continue;
        }
        uint32_t position = static_cast<uint32_t>(std::max(first, 0.0));
        for (uint32_t at = 0; NextTransition(data, position, total, at); position = at) {
            if (std::trunc(oversampling + at) > total) {
                break;
            }
            const int64_t shifted = int64_t{at} - offset;
            if (shifted < 0) {
                continue;
            }
            const uint32_t from = static_cast<uint32_t>(shifted);
            uint32_t clockAt = 0;
            if (PreviousTransition(clock, from, clockAt)) {
                proc.marginBefore = std::min(proc.marginBefore, from - clockAt);
            }
            if (NextTransition(clock, from, total, clockAt)) {
                proc.marginAfter = std::min(proc.marginAfter, clockAt - from);
            }
        }
    }
}

void FrontEndChannel_1::alignDataWithClock(Metrics& metrics)
{
    LogEntry("FrontEndChannel_1::alignDataWithClock");
    findMargin(metrics);
    for (uint32_t line = 1; line < lines; ++line) {
        ProcMetrics& proc = metrics.procs[line];
        const int32_t difference = static_cast<int32_t>(proc.marginAfter - proc.marginBefore);
        proc.delay = static_cast<int32_t>(RoundHalfAway(difference / 2.0));
    }
}

void FrontEndChannel_1::alignDataWithData(Metrics& metrics)
{
    LogEntry("FrontEndChannel_1::alignDataWithData");
    if (lines < 2) {
        return;
    }
    const uint32_t total = wordsPerLine * bitsPerWord;
    const uint32_t half = roundedOvs(2);
    const int32_t reach = static_cast<int32_t>(std::min<uint32_t>(half, kMaxShift));
    const uint32_t window = half + guardSamples;
    const uint32_t count = window < total ? total - window : 0;
    const uint16_t* reference = requireLineSamples(static_cast<uint32_t>(refLine));
    // A positive shift reaches past a line's last sample: those samples
    // count as 0, from zero words after a copy of the line.
    std::vector<uint16_t> padded(wordsPerLine + (kMaxShift + kBitsPerWord - 1) / kBitsPerWord);
    for (uint32_t line = 1; line < lines; ++line) {
        const uint16_t* data = requireLineSamples(line);
        std::fill(std::copy(data, data + wordsPerLine, padded.begin()), padded.end(), 0);
        ProcMetrics& proc = metrics.procs[line];
        std::fill(proc.corr, proc.corr + 2 * kMaxShift + 2, 0.0);
        for (int32_t shift = -reach; shift <= reach; ++shift) {
            proc.corr[shift + kMaxShift] = ShiftedCorrelation(reference, padded.data(), window, count, shift);
        }
    }
    for (uint32_t line = 1; line < lines; ++line) {
        metrics.procs[line].bestShift(reach, metrics.procs[line].delay);
    }
}

void FrontEndChannel_1::align(Metrics& metrics, int32_t strategy)
{
    LogEntry("FrontEndChannel_1::align");
    if (strategy == 0) {
        alignDataWithClock(metrics);
    } else if (strategy == 1) {
        alignDataWithData(metrics);
    } else {
        Raise(__LINE__, Exception::eFAIL, "invalid software state");
    }
    if (samplingPos == "edge") {
        metrics.procs[0].delay = Saturated(int64_t{metrics.procs[0].delay} + roundedOvs(2));
    }
    formatDelaysForFpga(metrics);
}

void FrontEndChannel_1::computeOvsDataCorrelation(Metrics& metrics)
{
    LogEntry("FrontEndChannel_1::computeOvsDataCorrelation");
    if (lines < 2) {
        return;
    }
    const uint32_t total = wordsPerLine * bitsPerWord;
    const uint32_t window = roundedOvs(2) + guardSamples;
    const uint32_t count = window < total ? total - window : 0;
    const uint16_t* reference = requireLineSamples(static_cast<uint32_t>(refLine));
    for (uint32_t line = 1; line < lines; ++line) {
        metrics.procs[line].corr[kReferenceEntry] =
            BitCorrelation(reference, requireLineSamples(line), window, count, 0);
    }
}

void FrontEndChannel_1::adjustClockDelay(Metrics& metrics)
{
    LogEntry("FrontEndChannel_1::adjustClockDelay");
    const uint32_t least = roundedOvs(3);
    uint32_t before = kNone;
    uint32_t after = kNone;
    for (uint32_t line = 1; line < lines; ++line) {
        before = std::min(before, metrics.procs[line].marginBefore);
        after = std::min(after, metrics.procs[line].marginAfter);
    }
    if (before + after < least) {
        Raise(__LINE__, Exception::eCALIBRATE, "clock margin too low");
    }
    const ProcMetrics& reference = metrics.procs[refLine];
    const int32_t difference = static_cast<int32_t>(reference.marginBefore - reference.marginAfter);
    metrics.procs[0].delay =
        Saturated(int64_t{metrics.procs[0].delay} + static_cast<int64_t>(RoundHalfAway(difference / 2.0)));
    formatDelaysForFpga(metrics);
}

void FrontEndChannel_1::formatDelaysForFpga(Metrics& metrics)
{
    LogEntry("FrontEndChannel_1::formatDelaysForFpga");
    if (lines == 0) {
        return;
    }
    int32_t smallest = metrics.procs[0].delay;
    for (uint32_t line = 1; line < lines; ++line) {
        smallest = std::min(smallest, metrics.procs[line].delay);
    }
    for (uint32_t line = 0; line < lines; ++line) {
        const int64_t delay = int64_t{metrics.procs[line].delay} - smallest;
        metrics.procs[line].delay = static_cast<int32_t>(std::min<int64_t>(delay, kMaxRegisterDelay));
    }
}

void FrontEndChannel_1::stretch(Metrics& metrics)
{
    LogEntry("FrontEndChannel_1::stretch");
    Pattern* pattern = transmitter->getPattern();
    if (pattern == nullptr) {
        Raise(__LINE__, Exception::eSEQUENCE, "no pattern programmed");
    }
    const double density = pattern->onesDensity();
    const double ratio = density / (1 - density);
    const uint32_t total = wordsPerLine * bitsPerWord;
    const int64_t analysed = int64_t{total} - roundedOvs(2) - guardSamples;
    std::vector<int64_t> zeros(lines);
    for (uint32_t line = 0; line < lines; ++line) {
        ProcMetrics& proc = metrics.procs[line];
        proc.ones = static_cast<uint32_t>(CountOnes(requireLineSamples(line), 0, total));
        zeros[line] = analysed - proc.ones;
        proc.zeros = static_cast<uint32_t>(zeros[line]);
    }
    const double bits = analysed / oversampling;
    for (uint32_t line = 0; line < lines; ++line) {
        ProcMetrics& proc = metrics.procs[line];
        const double excess = line == 0 ? static_cast<double>(zeros[line]) - proc.ones
                                        : ratio * static_cast<double>(zeros[line]) - proc.ones;
        const double estimate = RoundHalfAway(excess / bits);
        // No estimate (no oversampling, a pattern of ones only): no stretch.
        proc.stretch = std::isnan(estimate) ? 0
                                            : static_cast<int32_t>(std::clamp<double>(estimate, -kMaxStretch,
                                                                                      kMaxStretch));
    }
}

void FrontEndChannel_1::getCalFromMetrics(const Metrics& metrics, Cal& cal)
{
    LogEntry("FrontEndChannel_1::getCalFromMetrics");
    for (uint32_t line = 0; line < lines; ++line) {
        cal.procs[line].delay = metrics.procs[line].delay;
        cal.procs[line].stretch = metrics.procs[line].stretch;
    }
}

void FrontEndChannel_1::computeFreqBasedCal(Cal& cal)
{
    LogEntry("FrontEndChannel_1::computeFreqBasedCal");
    // Filter and the (plateau, debounce) pair by the samples of a bit that
    // count, from the most.
    struct Filter {
        double least;
        int32_t filter;
    };
    static const Filter kFilters[] = {{14, 7}, {12, 3}, {10, 1}};
    struct Settle {
        double least;
        int32_t plateau;
        int32_t debounce;
    };
    static const Settle kSettles[] = {{8, 7, 8}, {7, 7, 7}, {6, 5, 6}, {5, 5, 5},
                                      {4, 3, 4}, {3, 3, 3}, {-HUGE_VAL, 3, 0}};
    const double effective = 0.85 * oversampling;
    for (uint32_t line = 0; line < lines; ++line) {
        ProcCal& proc = cal.procs[line];
        const auto filter = std::find_if(std::begin(kFilters), std::end(kFilters),
                                         [effective](const Filter& row) { return effective >= row.least; });
        if (filter != std::end(kFilters)) {
            proc.filter = filter->filter;
        }
        const auto settle = std::find_if(std::begin(kSettles), std::end(kSettles),
                                         [effective](const Settle& row) { return effective >= row.least; });
        if (settle != std::end(kSettles)) {
            proc.plateau = settle->plateau;
            proc.debounce = settle->debounce;
        }
    }
}

void FrontEndChannel_1::checkOvsMargins(const Cal& cal, uint32_t minimumClockTransitions)
{
    const uint32_t total = wordsPerLine * bitsPerWord;
    const uint32_t half = roundedOvs(2);
    std::vector<const uint16_t*> samples;
    for (uint32_t line = 0; line < lines; ++line) {
        samples.push_back(requireLineSamples(line));
    }
    uint32_t clockChanges = 0;
    uint32_t clockChangesAtData = 0;
    uint32_t sinceData = 0;
    int previousClock = 0;
    uint32_t previousData = 0;
    for (uint32_t sample = guardSamples; sample < total; ++sample) {
        const int clockBit = SampleAt(samples[0], sample);
        uint32_t dataWord = 0;
        for (uint32_t line = 1; line < lines; ++line) {
            dataWord |= static_cast<uint32_t>(SampleAt(samples[line], sample)) << (lines - 1 - line);
        }
        if (sample != guardSamples) {
            if (clockBit != previousClock) {
                ++clockChanges;
                if (clockChanges - clockChangesAtData < minimumClockTransitions) {
                    logOvs(cal, ".err.cap.txt");
                    Raise(__LINE__, Exception::eOVS,
                          "oversampling clock margin failure at index " + std::to_string(sample / kBitsPerWord));
                }
            }
            if (dataWord != previousData && sinceData >= half) {
                if (clockChangesAtData > 0 && clockChangesAtData == clockChanges) {
                    logOvs(cal, ".err.cap.txt");
                    Raise(__LINE__, Exception::eOVS,
                          "oversampling data margin failure at index " + std::to_string(sample / kBitsPerWord));
                }
                clockChangesAtData = clockChanges;
                sinceData = 0;
            } else {
                ++sinceData;
            }
        }
        previousClock = clockBit;
        previousData = dataWord;
    }
}

}  // namespace CLIENT
}  // namespace RIVO
}  // namespace QX_KEL
