#include "patterns.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

#include "capture_exception.h"

namespace QX_KEL {
namespace RIVO {
namespace CLIENT {

namespace {

// The words of one pattern's cycle for one pin count.
struct CycleRow {
    int pins;
    std::size_t count;
    uint16_t words[5];
};

constexpr CycleRow kA5Cycles[] = {{1, 1, {0x5555}}, {2, 1, {0x6666}}, {4, 1, {0x5A5A}}};
constexpr CycleRow kF0Cycles[] = {{1, 1, {0x5555}}, {2, 1, {0x3333}}, {4, 1, {0x0F0F}}};
constexpr CycleRow kRamp0Cycles[] = {
    {1, 1, {0x5555}}, {2, 1, {0x1B1B}}, {4, 4, {0x0123, 0x4567, 0x89AB, 0xCDEF}}};
constexpr CycleRow kRamp1Cycles[] = {
    {1, 1, {0xAAAA}}, {2, 1, {0x6C6C}}, {4, 4, {0x1234, 0x5678, 0x9ABC, 0xDEF0}}};
constexpr CycleRow kWalkCycles[] = {
    {1, 1, {0x5555}}, {2, 3, {0x1861, 0x8618, 0x6186}}, {4, 5, {0x0124, 0x8012, 0x4801, 0x2480, 0x1248}}};
constexpr CycleRow kFF0Cycle = {0, 3, {0x0FF0, 0xFF0F, 0xF0FF}};

// The pattern's words for the pin count, or eFAIL with the pattern's text.
template <std::size_t N>
CyclePattern::Cycle FindCycle(const CycleRow (&rows)[N], int pins, const char* unsupported)
{
    for (const CycleRow& row : rows) {
        if (row.pins == pins) {
            return {row.words, row.count};
        }
    }
    throw Exception(__FILE__, __LINE__, Exception::eFAIL, unsupported);
}

template <typename T>
std::unique_ptr<Pattern> Make(int pins)
{
    return std::make_unique<T>(pins);
}

struct PatternName {
    const char* name;
    std::unique_ptr<Pattern> (*make)(int pins);
};

constexpr PatternName kPatternNames[] = {
    {"none", Make<PatternNone_1>},   {"f0", Make<PatternF0_1>},       {"a5", Make<PatternA5_1>},
    {"ff0", Make<PatternFF0_1>},     {"ramp0", Make<PatternRamp_0>},  {"ramp", Make<PatternRamp_0>},
    {"ramp1", Make<PatternRamp_1>},  {"walk", Make<PatternWalk_1>},   {"lfsr", Make<PatternLfsr_1>},
};

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "four words are read as one 64-bit value");

// The 64 bits of the stream from bit onwards (stream bit `bit` as bit 0),
// reading only the words that hold them.
uint64_t Bits64(const uint16_t* words, uint64_t bit)
{
    const uint64_t index = bit / 16;
    const unsigned shift = static_cast<unsigned>(bit % 16);
    uint64_t value = 0;
    std::memcpy(&value, words + index, sizeof value);
    value >>= shift;
    if (shift != 0) {
        value |= static_cast<uint64_t>(words[index + 4]) << (64 - shift);
    }
    return value;
}

// The count (below 64) bits of the stream from bit onwards.
uint64_t BitsBelow64(const uint16_t* words, uint64_t bit, unsigned count)
{
    uint64_t value = 0;
    for (unsigned taken = 0; taken < count;) {
        const uint64_t at = bit + taken;
        const unsigned shift = static_cast<unsigned>(at % 16);
        const unsigned fromWord = std::min(16 - shift, count - taken);
        const uint64_t part = (static_cast<uint64_t>(words[at / 16]) >> shift) & ((uint64_t{1} << fromWord) - 1);
        value |= part << taken;
        taken += fromWord;
    }
    return value;
}

int Ones(uint64_t bits)
{
    return __builtin_popcountll(bits);
}

}  // namespace

bool CyclePattern::check(uint16_t previous, uint16_t current, bool& valid) const
{
    const Cycle words = cycle();
    bool error = true;
    for (std::size_t index = 0; index < words.count; ++index) {
        if (words.words[index] == previous) {
            error = current != words.words[(index + 1) % words.count];
            break;
        }
    }
    const bool report = error && valid;
    valid = !report;
    return report;
}

bool PatternNone_1::check(uint16_t, uint16_t, bool& valid) const
{
    valid = true;
    return false;
}

bool PatternLfsr_1::check(uint16_t, uint16_t, bool&) const
{
    throw Exception(__FILE__, __LINE__, Exception::eFAIL, "automatic lfsr pattern verification not supported");
}

CyclePattern::Cycle PatternA5_1::cycle() const
{
    return FindCycle(kA5Cycles, pins_, "unsupported number of pins for a5 pattern");
}

CyclePattern::Cycle PatternF0_1::cycle() const
{
    return FindCycle(kF0Cycles, pins_, "unsupported number of pins for f0 pattern");
}

CyclePattern::Cycle PatternFF0_1::cycle() const
{
    return {kFF0Cycle.words, kFF0Cycle.count};
}

CyclePattern::Cycle PatternRamp_0::cycle() const
{
    return FindCycle(kRamp0Cycles, pins_, "unsupported number of pins for ramp pattern");
}

CyclePattern::Cycle PatternRamp_1::cycle() const
{
    return FindCycle(kRamp1Cycles, pins_, "unsupported number of pins ramp pattern");
}

CyclePattern::Cycle PatternWalk_1::cycle() const
{
    return FindCycle(kWalkCycles, pins_, "unsupported number of pins walking 1 pattern");
}

std::unique_ptr<Pattern> CreatePattern(const char* name, int pins)
{
    if (name == nullptr) {
        throw Exception(__FILE__, __LINE__, Exception::eNULL, nullptr);
    }
    for (const PatternName& row : kPatternNames) {
        if (std::strcmp(row.name, name) == 0) {
            try {
                return row.make(pins);
            } catch (const std::bad_alloc&) {
                throw Exception(__FILE__, __LINE__, Exception::eALLOC, name);
            }
        }
    }
    throw Exception(__FILE__, __LINE__, Exception::eFAIL, (std::string("unknown pattern ") + name).c_str());
}

double CountOnes(const uint16_t* words, uint64_t first, uint64_t count)
{
    uint64_t ones = 0;
    uint64_t bit = first;
    const uint64_t end = first + count;
    // The bits before the first whole word.
    if (bit % 16 != 0 && bit < end) {
        const unsigned head = static_cast<unsigned>(std::min<uint64_t>(16 - bit % 16, end - bit));
        ones += static_cast<uint64_t>(Ones(BitsBelow64(words, bit, head)));
        bit += head;
    }
    // Whole words, four at a time.
    for (; end - bit >= 64; bit += 64) {
        uint64_t four = 0;
        std::memcpy(&four, words + bit / 16, sizeof four);
        ones += static_cast<uint64_t>(Ones(four));
    }
    for (; end - bit >= 16; bit += 16) {
        ones += static_cast<uint64_t>(Ones(words[bit / 16]));
    }
    if (bit < end) {
        ones += static_cast<uint64_t>(Ones(BitsBelow64(words, bit, static_cast<unsigned>(end - bit))));
    }
    return static_cast<double>(ones);
}

double CountCommonOnes(const uint16_t* a, const uint16_t* b, uint64_t first, uint64_t count, uint64_t offset)
{
    uint64_t common = 0;
    uint64_t done = 0;
    for (; count - done >= 64; done += 64) {
        common += static_cast<uint64_t>(Ones(Bits64(a, first + done) & Bits64(b, first + offset + done)));
    }
    if (done < count) {
        const unsigned rest = static_cast<unsigned>(count - done);
        common += static_cast<uint64_t>(
            Ones(BitsBelow64(a, first + done, rest) & BitsBelow64(b, first + offset + done, rest)));
    }
    return static_cast<double>(common);
}

double BitCorrelation(const uint16_t* a, const uint16_t* b, uint64_t first, uint64_t count, uint64_t offset)
{
    const double n = static_cast<double>(count);
    const double onesA = CountOnes(a, first, count);
    const double onesB = CountOnes(b, first + offset, count);
    const double common = CountCommonOnes(a, b, first, count, offset);
    return (n * common - onesA * onesB) / std::sqrt(n * onesA - onesA * onesA) / std::sqrt(n * onesB - onesB * onesB);
}

}  // namespace CLIENT
}  // namespace RIVO
}  // namespace QX_KEL
