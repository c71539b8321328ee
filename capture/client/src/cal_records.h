// The calibration records of a capture channel's lines (line 0 the export
// clock, lines 1 to 7 the data lines): the settings of each line (ProcCal,
// Cal), its measurements (ProcMetrics, Metrics), the oversampling FIFOs'
// state (OvsStats), and the scanners that find signal transitions in a
// line's sample buffer, where sample s is bit s % 16 of 16-bit word s / 16.
#pragma once

#include <cstdint>
#include <string>

namespace QX_KEL {
namespace RIVO {
namespace CLIENT {

// Per-line tables have this many slots: a channel has at most 8 lines.
constexpr uint32_t kMaxLines = 8;
// A setting not yet given.
constexpr int32_t kUnset = 2147483647;

// The settings of one line; the names are the calibration log's labels.
class ProcCal {
public:
    virtual ~ProcCal() = default;
    // filter 7, plateau 3, debounce 4, delay 0, stretch 0.
    void setManualDefaults();
    // Each of filter, plateau, debounce, delay and stretch that is unset
    // takes the value of defaults.
    void fillUnset(const ProcCal& defaults);

    int32_t rcvrpin = 0;
    int32_t filter = kUnset;
    int32_t plateau = kUnset;  // 3, 5 or 7 when valid
    int32_t debounce = kUnset;
    int32_t delay = kUnset;
    int32_t stretch = kUnset;
    int32_t enable = 0;  // 1 when the line takes part in the capture
};

class Cal {
public:
    Cal() = default;
    Cal(const Cal& other);
    virtual ~Cal() = default;
    // Copies count and then only the first count entries.
    Cal& operator=(const Cal& other);
    // The manual defaults for the first count entries.
    void setManualDefaults();
    // ProcCal::fillUnset of the first count entries, each from the entry of
    // the same line in defaults.
    void fillUnset(const Cal& defaults);

    ProcCal procs[kMaxLines];
    uint32_t count = 0;
};

// The measurements of one line.
class ProcMetrics {
public:
    virtual ~ProcMetrics() = default;

    // The largest absolute correlation at the shifts -m to m (m at most 31),
    // the first of the shifts that reach it giving delay = -shift; delay 0
    // and 0.0 when no correlation exceeds 0 (a window without a change gives
    // none).
    double bestShift(int32_t m, int32_t& delay) const;
    // "%.3f,%.3f" of the correlation in entry delay + 31, with the delay
    // bestShift gives for shifts -31 to 31, and of entry 64.
    std::string formatCorrelation() const;

    // The correlation at shift s (-31 to 31) in entry s + 31; entry 64 the
    // correlation with the reference line.
    double corr[65] = {};
    uint32_t ringing = 0;
    uint32_t glitches = 0;
    uint32_t edges = 0;
    int32_t delay = 0;
    int32_t stretch = 0;
    uint32_t ones = 0;
    uint32_t zeros = 0;
    // The smallest distances between a data transition and the clock
    // transitions before and after it.
    uint32_t marginBefore = kUnset;
    uint32_t marginAfter = kUnset;
};

class Metrics {
public:
    Metrics() = default;
    Metrics(const Metrics& other);
    virtual ~Metrics() = default;
    // Copies count and then only the first count entries.
    Metrics& operator=(const Metrics& other);

    ProcMetrics procs[kMaxLines];
    uint32_t count = 0;
};

// The oversampling FIFOs of a channel, one entry a line.
class OvsStats {
public:
    struct Fifo {
        uint8_t high = 0;
        uint8_t full = 0;
        int32_t count = -1;  // words waiting
    };

    explicit OvsStats(uint32_t lines) : count(lines) {}
    virtual ~OvsStats() = default;
    // Whether no word waits in any of the first count FIFOs.
    bool allEmpty() const;
    // Whether each of the first count FIFOs is full.
    bool allFull() const;

    Fifo entries[kMaxLines];
    uint32_t count;
};

// The plateau of a 2-bit register code: 1 gives 5, 2 gives 7, any other 3.
int32_t plateauFromCode(uint32_t code);

// From the sample at word and bit, forward to the first sample of another
// value, scanning whole words below end / 16 only (end: the number of
// samples; a last partial word is not scanned). 1 when that sample is 1, -1
// when it is 0, with word and bit at it; 0, with word and bit unchanged,
// when none differs or the sample is the last (end - 1).
int nextTransition(const uint16_t* words, uint32_t& word, uint32_t& bit, uint32_t end);
// The same backward towards sample 0; 0 at once from sample 0.
int previousTransition(const uint16_t* words, uint32_t& word, uint32_t& bit);

}  // namespace CLIENT
}  // namespace RIVO
}  // namespace QX_KEL
