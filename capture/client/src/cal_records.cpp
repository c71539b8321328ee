#include "cal_records.h"

#include <algorithm>
#include <initializer_list>

namespace QX_KEL {
namespace RIVO {
namespace CLIENT {

namespace {

constexpr uint32_t kBitsPerWord = 16;

int SampleAt(const uint16_t* words, uint32_t sample)
{
    return (words[sample / kBitsPerWord] >> (sample % kBitsPerWord)) & 1;
}

// From the sample at first, by step, up to but not including the sample at
// stop: the direction of a transition to the first sample that differs from
// value (1 rising, -1 falling), with word and bit at it; 0 when none does.
int ScanFor(const uint16_t* words, int64_t first, int64_t step, int64_t stop, int value, uint32_t& word,
            uint32_t& bit)
{
    for (int64_t sample = first; step > 0 ? sample < stop : sample > stop; sample += step) {
        const int next = SampleAt(words, static_cast<uint32_t>(sample));
        if (next != value) {
            word = static_cast<uint32_t>(sample / kBitsPerWord);
            bit = static_cast<uint32_t>(sample % kBitsPerWord);
            return next != 0 ? 1 : -1;
        }
    }
    return 0;
}

}  // namespace

void ProcCal::setManualDefaults()
{
    filter = 7;
    plateau = 3;
    debounce = 4;
    delay = 0;
    stretch = 0;
}

void ProcCal::fillUnset(const ProcCal& defaults)
{
    for (int32_t ProcCal::*setting :
         {&ProcCal::filter, &ProcCal::plateau, &ProcCal::debounce, &ProcCal::delay, &ProcCal::stretch}) {
        if (this->*setting == kUnset) {
            this->*setting = defaults.*setting;
        }
    }
}

Cal::Cal(const Cal& other)
{
    *this = other;
}

Cal& Cal::operator=(const Cal& other)
{
    // std::copy may not copy a range onto itself.
    if (this != &other) {
        count = other.count;
        std::copy(other.procs, other.procs + std::min(count, kMaxLines), procs);
    }
    return *this;
}

void Cal::setManualDefaults()
{
    for (uint32_t line = 0; line < std::min(count, kMaxLines); ++line) {
        procs[line].setManualDefaults();
    }
}

void Cal::fillUnset(const Cal& defaults)
{
    for (uint32_t line = 0; line < std::min(count, kMaxLines); ++line) {
        procs[line].fillUnset(defaults.procs[line]);
    }
}

Metrics::Metrics(const Metrics& other)
{
    *this = other;
}

Metrics& Metrics::operator=(const Metrics& other)
{
    // std::copy may not copy a range onto itself.
    if (this != &other) {
        count = other.count;
        std::copy(other.procs, other.procs + std::min(count, kMaxLines), procs);
    }
    return *this;
}

bool OvsStats::allEmpty() const
{
    return std::all_of(entries, entries + std::min(count, kMaxLines), [](const Fifo& fifo) { return fifo.count == 0; });
}

bool OvsStats::allFull() const
{
    return std::all_of(entries, entries + std::min(count, kMaxLines), [](const Fifo& fifo) { return fifo.full != 0; });
}

int32_t plateauFromCode(uint32_t code)
{
    switch (code) {
    case 1:
        return 5;
    case 2:
        return 7;
    default:
        return 3;
    }
}

int nextTransition(const uint16_t* words, uint32_t& word, uint32_t& bit, uint32_t end)
{
    const uint32_t first = kBitsPerWord * word + bit;
    // From the last sample (or past the end) nothing follows.
    if (end == 0 || first >= end - 1) {
        return 0;
    }
    // Whole words only: a last partial word is not scanned.
    const int64_t stop = static_cast<int64_t>(end / kBitsPerWord) * kBitsPerWord;
    return ScanFor(words, int64_t{first} + 1, 1, stop, SampleAt(words, first), word, bit);
}

int previousTransition(const uint16_t* words, uint32_t& word, uint32_t& bit)
{
    const uint32_t first = kBitsPerWord * word + bit;
    if (first == 0) {
        return 0;
    }
    return ScanFor(words, int64_t{first} - 1, -1, -1, SampleAt(words, first), word, bit);
}

}  // namespace CLIENT
}  // namespace RIVO
}  // namespace QX_KEL
