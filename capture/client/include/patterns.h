// The test patterns a transmitter sends for calibration and verification,
// and the checkers that judge captured words against them; the bit-stream
// helpers the front end's deskew uses.
//
// A capture word holds 16 successive samples of the channel's data pins: 16
// samples of one pin, 8 of two or 4 of four. Each pattern except "none" and
// "lfsr" is a cycle of words per pin count, each word followed by the next
// and the last by the first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace QX_KEL {
namespace RIVO {
namespace CLIENT {

class Pattern {
public:
    // The fraction of one bits the pattern has.
    virtual double onesDensity() const = 0;
    // Whether the current word is an error after the previous one. An error
    // is reported only when valid is set on entry; valid then becomes the
    // opposite of what was reported, so the word after a reported error only
    // brings the checker back in step. Throws Exception eFAIL for a pin count
    // the pattern has no words for.
    virtual bool check(uint16_t previous, uint16_t current, bool& valid) const = 0;
    virtual ~Pattern() = default;

    // Checks the capture file's packets from the first, the count of them (0:
    // all from the first on) against this pattern and gives the number of
    // data packets and of packets of the other kind, and of the words checked,
    // taken by sync markers and idle. A file is judged framed or raw by
    // IsRawCaptureFile. Throws Exception eNULL for a null path, eFILE when the
    // file cannot be opened, sought or read, eVALUE "invalid verification file
    // size" for more packets than it holds, and eVALUE "failed to verify
    // pattern" with the first errors when a word does not follow the pattern
    // or a packet is of no known type; the counts of words are then left as
    // they were.
    void verifyFile(const char* path, uint32_t firstPacket, uint32_t packetCount, uint32_t& dataPackets,
                    uint32_t& otherPackets, uint64_t& checkedWords, uint64_t& syncWords, uint64_t& idleWords) const;
};

// The frame of every checker: its number of data pins and its density.
class PatternBase : public Pattern {
public:
    double onesDensity() const override { return density_; }

protected:
    PatternBase(int pins, double density) : pins_(pins), density_(density) {}

    int pins_;
    double density_;
};

// A pattern that is a cycle of words per pin count; check judges by the cycle.
class CyclePattern : public PatternBase {
public:
    // The words of a cycle, each followed by the next, the last by the first.
    struct Cycle {
        const uint16_t* words;
        std::size_t count;
    };

    bool check(uint16_t previous, uint16_t current, bool& valid) const final;

protected:
    using PatternBase::PatternBase;
    // The cycle for the checker's pin count; throws Exception eFAIL with the
    // pattern's text when it has none.
    virtual Cycle cycle() const = 0;
};

// "none": nothing is checked.
class PatternNone_1 : public PatternBase {
public:
    explicit PatternNone_1(int pins) : PatternBase(pins, 0.5) {}
    bool check(uint16_t previous, uint16_t current, bool& valid) const override;
};

// "f0"
class PatternF0_1 : public CyclePattern {
public:
    explicit PatternF0_1(int pins) : CyclePattern(pins, 0.5) {}

protected:
    Cycle cycle() const override;
};

// "a5"
class PatternA5_1 : public CyclePattern {
public:
    explicit PatternA5_1(int pins) : CyclePattern(pins, 0.5) {}

protected:
    Cycle cycle() const override;
};

// "ff0": the same cycle for any pin count.
class PatternFF0_1 : public CyclePattern {
public:
    explicit PatternFF0_1(int pins) : CyclePattern(pins, 2.0 / 3.0) {}

protected:
    Cycle cycle() const override;
};

// "ramp0", also named "ramp".
class PatternRamp_0 : public CyclePattern {
public:
    explicit PatternRamp_0(int pins) : CyclePattern(pins, 0.5) {}

protected:
    Cycle cycle() const override;
};

// "ramp1"
class PatternRamp_1 : public CyclePattern {
public:
    explicit PatternRamp_1(int pins) : CyclePattern(pins, 0.5) {}

protected:
    Cycle cycle() const override;
};

// "walk": a walking one.
class PatternWalk_1 : public CyclePattern {
public:
    explicit PatternWalk_1(int pins) : CyclePattern(pins, 0.2) {}

protected:
    Cycle cycle() const override;
};

// "lfsr": sent, but not checked automatically; every check throws eFAIL.
class PatternLfsr_1 : public PatternBase {
public:
    explicit PatternLfsr_1(int pins) : PatternBase(pins, 0.5) {}
    bool check(uint16_t previous, uint16_t current, bool& valid) const override;
};

// Capture files are 512-byte packets of 256 16-bit little-endian words. A
// framed packet's last word is its trailer, whose top five bits give its
// type: 0x0800 a data packet, 0x1000 a packet of the other kind; its other 255
// words are the payload. A raw packet is 256 capture words.

// Whether the file is raw: true unless more than half of its packets (the
// last one not counted) carry a trailer of a known type. A file of fewer than
// two packets is raw. Throws Exception eNULL for a null path, eFILE when the
// file cannot be opened or sought.
bool IsRawCaptureFile(const char* path);

// The checker of the pattern named (exactly, case and all) for the number of
// data pins. Throws Exception eNULL for a null name, eFAIL "unknown pattern
// <name>" for a name of no pattern, eALLOC when it cannot be made.
std::unique_ptr<Pattern> CreatePattern(const char* name, int pins);

// Bit streams: bit k is bit k mod 16 of word k div 16. The words must hold
// every bit named.

// The number of one bits among bits first .. first + count - 1.
double CountOnes(const uint16_t* words, uint64_t first, uint64_t count);
// The number of i below count for which bit first + i of a and bit
// first + offset + i of b are both one.
double CountCommonOnes(const uint16_t* a, const uint16_t* b, uint64_t first, uint64_t count, uint64_t offset);
// The correlation coefficient (phi) of count bits of a from first and of b
// from first + offset: 1 for equal streams, -1 for inverse ones. When either
// stream's bits are all equal a divisor is 0 and the result is the NaN or
// infinity the division gives.
double BitCorrelation(const uint16_t* a, const uint16_t* b, uint64_t first, uint64_t count, uint64_t offset);

}  // namespace CLIENT
}  // namespace RIVO
}  // namespace QX_KEL
