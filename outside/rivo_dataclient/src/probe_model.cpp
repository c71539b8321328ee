#include "probe_model.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "verification_capture.h"

namespace RivoSim {

namespace {

using namespace Registers;

constexpr uint32_t kOvsControl = 0x08008206;
constexpr uint32_t kFifoStatus = 0x0800820C;
constexpr uint32_t kFifoData = 0x0800820E;
constexpr uint32_t kFifoStride = 8;
constexpr uint32_t kFifoFull = 0x200;
constexpr uint32_t kErrorStatus = 0x08008010;
constexpr uint32_t kLineErrors = 0x08008020;
constexpr uint32_t kLinkStatus = 0x08008060;
constexpr uint32_t kLinkIdle = 0x80;
constexpr uint32_t kCounterPeriod = 0x080080E0;
constexpr uint32_t kCounterCount = 0x080080F0;
constexpr uint32_t kCounterStride = 4;
// Channel 0's calibration register A of each line: its delay (bits 0-7)
// holds the line back.
constexpr uint32_t kCalibrationA = 0x08008100;
constexpr uint32_t kLineEnabled = 0x8000;
constexpr uint32_t kTrigger[] = {0x001F, 0x801F, 0x0000};
// A FIFO that never fills holds half of its words; a stuck one this many,
// for ever.
constexpr uint32_t kStuckWords = 100;

// The generator's patterns by code and width (data pins): each a cycle of
// capture words, 16 / pins steps of all pins a word, bit step * pins + pin.
struct GeneratorCycle {
    uint32_t code;
    uint32_t width;
    uint32_t pins;
    const char* name;
    std::vector<uint16_t> words;
};

const std::vector<GeneratorCycle>& GeneratorPatterns()
{
    static const std::vector<GeneratorCycle> patterns = [] {
        const std::pair<uint32_t, const char*> kCodes[] = {{0x500, "f0"}, {0x600, "a5"}, {0x700, "ramp1"}};
        const std::pair<uint32_t, uint32_t> kWidths[] = {{0x10, 1}, {0x20, 2}, {0x30, 4}};
        std::vector<GeneratorCycle> all;
        for (const auto& [code, name] : kCodes) {
            for (const auto& [width, pins] : kWidths) {
                GeneratorCycle pattern{code, width, pins, name, {}};
                PatternCycle(name, pins, pattern.words);
                all.push_back(std::move(pattern));
            }
        }
        return all;
    }();
    return patterns;
}

// One period of the 15-bit pseudo-random sequence (x^15 + x^14 + 1) from
// all ones.
const std::vector<uint8_t>& PseudoRandomBits()
{
    static const std::vector<uint8_t> bits = [] {
        std::vector<uint8_t> sequence;
        uint32_t state = 0x7FFF;
        for (uint32_t index = 0; index < 0x7FFF; ++index) {
            const uint32_t next = ((state >> 14) ^ (state >> 13)) & 1;
            state = ((state << 1) | next) & 0x7FFF;
            sequence.push_back(static_cast<uint8_t>(next));
        }
        return sequence;
    }();
    return bits;
}

int64_t FloorDivision(int64_t value, int64_t divisor)
{
    return value / divisor - (value % divisor < 0 ? 1 : 0);
}

int64_t Modulo(int64_t value, int64_t divisor)
{
    const int64_t rest = value % divisor;
    return rest < 0 ? rest + divisor : rest;
}

uint32_t Get(const RegisterMap& registers, uint32_t address)
{
    const auto found = registers.find({kCaptureAccess, address});
    return found != registers.end() ? found->second : 0;
}

// The generator's pattern that its register holds; null while it is off.
const GeneratorCycle* Generating(const RegisterMap& registers)
{
    const uint32_t generator = Get(registers, kGenerator);
    for (const GeneratorCycle& pattern : GeneratorPatterns()) {
        if (generator != 0 && (generator & 0xF00) == pattern.code && (generator & 0xF0) == pattern.width) {
            return &pattern;
        }
    }
    return nullptr;
}

// The index of a register in a bank of count registers stride apart.
bool InBank(uint32_t address, uint32_t base, uint32_t stride, uint32_t count, uint32_t& index)
{
    if (address < base || (address - base) % stride != 0 || (address - base) / stride >= count) {
        return false;
    }
    index = (address - base) / stride;
    return true;
}

uint32_t SlotOffset(uint32_t line)
{
    return line == 0 ? 30 : 2 * (line - 1);
}

}  // namespace

bool FifoFaultNamed(const std::string& name, ProbeModel::FifoFault& fault)
{
    static const std::pair<const char*, ProbeModel::FifoFault> kNames[] = {
        {"none", ProbeModel::FifoFault::kNone},
        {"never_fills", ProbeModel::FifoFault::kNeverFills},
        {"stuck", ProbeModel::FifoFault::kStuck},
    };
    for (const auto& [text, named] : kNames) {
        if (name == text) {
            fault = named;
            return true;
        }
    }
    return false;
}

bool BitsWritten(const std::string& text, std::vector<uint8_t>& bits)
{
    std::vector<uint8_t> written;
    for (char digit : text) {
        if (digit != '0' && digit != '1') {
            return false;
        }
        written.push_back(digit == '1' ? 1 : 0);
    }
    bits = std::move(written);
    return true;
}

bool ProbeModel::GeneratorPattern(const RegisterMap& registers, std::string& name, uint32_t& pins)
{
    const auto* pattern = Generating(registers);
    if (pattern == nullptr) {
        return false;
    }
    name = pattern->name;
    pins = pattern->pins;
    return true;
}

void ProbeModel::Reset(RegisterMap& registers)
{
    *this = ProbeModel();
    for (uint32_t channel = 0; channel < kChannels; ++channel) {
        registers[{kCaptureAccess, kLinkStatus + 2 * channel}] = kLinkIdle;
    }
}

void ProbeModel::SetLineSignal(uint32_t line, int32_t skew, int32_t stretch)
{
    if (line < kLines) {
        lines_[line].skew = skew;
        lines_[line].stretch = stretch;
    }
}

void ProbeModel::SetDataBits(uint32_t line, std::vector<uint8_t> bits)
{
    if (line < kLines) {
        lines_[line].bits = std::move(bits);
    }
}

void ProbeModel::SetFifoFault(uint32_t line, FifoFault fault)
{
    if (line >= kLines) {
        return;
    }
    Fifo& fifo = fifos_[line];
    fifo.fault = fault;
    fifo.words.clear();
    if (fault == FifoFault::kStuck) {
        fifo.words.assign(kStuckWords, 0);
    }
}

bool ProbeModel::Read(const RegisterMap& registers, uint32_t access, uint32_t address, uint32_t& value)
{
    if (access != kCaptureAccess) {
        return false;
    }
    uint32_t index = 0;
    if (InBank(address, kFifoStatus, kFifoStride, kLines, index)) {
        const std::size_t words = fifos_[index].words.size();
        value = (words >= kFifoWords ? kFifoFull : 0) | static_cast<uint32_t>(words % kFifoWords);
        return true;
    }
    if (InBank(address, kFifoData, kFifoStride, kLines, index)) {
        Fifo& fifo = fifos_[index];
        value = fifo.words.empty() ? 0 : fifo.words.front();
        if (!fifo.words.empty() && fifo.fault != FifoFault::kStuck) {
            fifo.words.pop_front();
        }
        return true;
    }
    if (InBank(address, kCounterCount, kCounterStride, kChannels, index)) {
        value = Count(registers, index, true) & 0xFFFF;
        return true;
    }
    if (InBank(address, kCounterCount + 2, kCounterStride, kChannels, index)) {
        value = Count(registers, index, false) >> 16;
        return true;
    }
    return false;
}

void ProbeModel::Wrote(RegisterMap& registers, uint32_t access, uint32_t address, uint32_t value)
{
    if (access != kCaptureAccess) {
        return;
    }
    uint32_t index = 0;
    if (InBank(address, kErrorStatus, 2, kChannels, index) || InBank(address, kLineErrors, 2, kChannels, index)) {
        registers[{access, address}] = 0;
        return;
    }
    if (address != kOvsControl) {
        return;
    }
    control_.push_back(value);
    if (control_.size() > std::size(kTrigger)) {
        control_.pop_front();
    }
    if (std::equal(control_.begin(), control_.end(), std::begin(kTrigger), std::end(kTrigger))) {
        Trigger(registers);
    }
}

double ProbeModel::Oversampling(const RegisterMap& registers) const
{
    const double clock = static_cast<double>(Get(registers, kClockHigh) << 16 | Get(registers, kClockLow));
    const uint32_t ratio = Get(registers, kClockRatio);
    const double multiplier = ratio >> 8 & 0xFF;
    const double divider = ratio & 0xFF;
    if (!(exportClock_ > 0) || divider == 0) {
        return 0.0;
    }
    return 4 * clock * multiplier / divider / exportClock_;
}

int ProbeModel::DataBit(const RegisterMap& registers, uint32_t line, int64_t edge) const
{
    if (const GeneratorCycle* pattern = Generating(registers)) {
        if (line > pattern->pins) {
            return 0;
        }
        const int64_t steps = 16 / pattern->pins;
        const int64_t cycle = static_cast<int64_t>(pattern->words.size());
        const uint16_t word = pattern->words[static_cast<std::size_t>(Modulo(FloorDivision(edge, steps), cycle))];
        const int64_t bit = Modulo(edge, steps) * pattern->pins + (line - 1);
        return word >> bit & 1;
    }
    const std::vector<uint8_t>& bits = LineSource(line);
    return bits[static_cast<std::size_t>(Modulo(edge, static_cast<int64_t>(bits.size())))] != 0 ? 1 : 0;
}

const std::vector<uint8_t>& ProbeModel::LineSource(uint32_t line) const
{
    return !lines_[line].bits.empty() ? lines_[line].bits : PseudoRandomBits();
}

std::vector<uint8_t> ProbeModel::LineBits(const RegisterMap& registers, uint32_t line) const
{
    const GeneratorCycle* pattern = Generating(registers);
    const std::size_t period =
        pattern != nullptr ? 16 / pattern->pins * pattern->words.size() : LineSource(line).size();
    std::vector<uint8_t> bits(period);
    for (std::size_t edge = 0; edge < period; ++edge) {
        bits[edge] = static_cast<uint8_t>(DataBit(registers, line, static_cast<int64_t>(edge)));
    }
    return bits;
}

int ProbeModel::Level(const RegisterMap& registers, uint32_t line, double time, double halfPeriod) const
{
    if (line == 0) {
        return static_cast<int>(Modulo(static_cast<int64_t>(std::floor(time / halfPeriod)), 2));
    }
    // Data changes midway between the clock's edges.
    return DataBit(registers, line, static_cast<int64_t>(std::floor(time / halfPeriod - 0.5)));
}

int ProbeModel::Sample(const RegisterMap& registers, uint32_t line, int64_t sample) const
{
    const double oversampling = Oversampling(registers);
    if (line >= kLines || oversampling == 0) {
        return 0;
    }
    const double halfPeriod = oversampling / 2;
    const uint32_t delay = Get(registers, kCalibrationA + SlotOffset(line)) & 0xFF;
    // The sample is taken in the middle of its period.
    const double time = static_cast<double>(sample) + 0.5 - lines_[line].skew - delay;
    const int32_t stretch = lines_[line].stretch;
    const int level = Level(registers, line, time, halfPeriod);
    if (stretch > 0) {
        return level | Level(registers, line, time - stretch, halfPeriod);
    }
    if (stretch < 0) {
        return level & Level(registers, line, time - stretch, halfPeriod);
    }
    return level;
}

void ProbeModel::CaptureBytes(const RegisterMap& registers, uint64_t first, uint32_t count,
                              unsigned char* bytes) const
{
    std::vector<uint32_t> inUse;
    for (uint32_t line = 1; line < kLines; ++line) {
        if ((Get(registers, kCalibrationA + SlotOffset(line)) & kLineEnabled) != 0) {
            inUse.push_back(line);
        }
    }
    if (inUse.empty()) {
        inUse.push_back(1);
    }
    // Each line's bits repeat: one period of them serves every edge.
    std::vector<std::vector<uint8_t>> periods;
    for (uint32_t line : inUse) {
        periods.push_back(LineBits(registers, line));
    }
    // The stream's bit first * 8 is that of line in use `slot` at `edge`;
    // each line's place in its period goes on from there.
    const std::size_t width = inUse.size();
    const uint64_t start = first * 8;
    std::size_t slot = static_cast<std::size_t>(start % width);
    const uint64_t edge = start / width;
    std::vector<std::size_t> phases;
    for (const std::vector<uint8_t>& period : periods) {
        phases.push_back(static_cast<std::size_t>(edge % period.size()));
    }
    for (uint32_t index = 0; index < count; ++index) {
        unsigned char byte = 0;
        for (uint32_t bit = 0; bit < 8; ++bit) {
            byte = static_cast<unsigned char>(byte | periods[slot][phases[slot]] << bit);
            if (++slot == width) {
                slot = 0;
                for (std::size_t line = 0; line < width; ++line) {
                    if (++phases[line] == periods[line].size()) {
                        phases[line] = 0;
                    }
                }
            }
        }
        bytes[index] = byte;
    }
}

void ProbeModel::Trigger(const RegisterMap& registers)
{
    for (uint32_t line = 0; line < kLines; ++line) {
        Fifo& fifo = fifos_[line];
        if (fifo.fault == FifoFault::kStuck) {
            continue;
        }
        fifo.words.clear();
        const uint32_t words = fifo.fault == FifoFault::kNeverFills ? kFifoWords / 2 : kFifoWords;
        for (uint32_t word = 0; word < words; ++word) {
            uint16_t value = 0;
            for (uint32_t bit = 0; bit < 16; ++bit) {
                value |= static_cast<uint16_t>(Sample(registers, line, int64_t{word} * 16 + bit) << bit);
            }
            fifo.words.push_back(value);
        }
    }
}

uint32_t ProbeModel::Count(const RegisterMap& registers, uint32_t channel, bool lowHalf)
{
    if (!lowHalf) {
        return latched_[channel];
    }
    const uint32_t periods = (Get(registers, kCounterPeriod + kCounterStride * channel) & 0xFFFF) |
                             (Get(registers, kCounterPeriod + kCounterStride * channel + 2) & 0xFF) << 16;
    const double clock = static_cast<double>(Get(registers, kClockHigh) << 16 | Get(registers, kClockLow));
    const uint32_t ratio = Get(registers, kClockRatio);
    const double multiplier = ratio >> 8 & 0xFF;
    const double divider = ratio & 0xFF;
    double frequency = exportClock_;
    if (jitterPercent_ != 0) {
        frequency *= 1 + (jitterUp_ ? jitterPercent_ : -jitterPercent_) / 100;
        jitterUp_ = !jitterUp_;
    }
    const double count = clock * multiplier > 0 ? std::round(frequency * 8 * periods * divider / (clock * multiplier))
                                                : 0.0;
    latched_[channel] =
        count > 0 ? static_cast<uint32_t>(std::min<double>(count, std::numeric_limits<uint32_t>::max())) : 0;
    return latched_[channel];
}

}  // namespace RivoSim
