// The captures a recording takes while a pattern source is set: framed
// 512-byte packets of a test pattern's words, as the probe records a
// transmitter's verification pattern, with the faults a test arms.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace RivoSim {

// The words of a pattern's cycle for a number of data pins ("f0", "a5",
// "ramp0", "ramp1"; 1, 2 or 4 pins), each word followed by the next and the
// last by the first; false for another name or pin count.
bool PatternCycle(const std::string& name, uint32_t pins, std::vector<uint16_t>& words);

struct VerificationFault {
    enum Kind { kNone, kCorruptWord, kIdle, kNoData };
    Kind kind = kNone;
    // The packet whose word kCorruptWord corrupts.
    uint32_t packet = 0;
};

// "none", "corrupt_word", "idle", "no_data"; false for another name.
bool VerificationFaultNamed(const std::string& name, VerificationFault::Kind& kind);

// The bytes of a capture of size bytes (whole packets of 256 little-endian
// words): each packet five zero words, the sync marker 0x0FF0 and one word
// more, then the cycle's words going on from the previous packet's, and the
// data trailer 0x08FF. kCorruptWord flips bits of one pattern word of its
// packet, kIdle makes every payload word zero, kNoData gives no byte.
std::vector<unsigned char> VerificationPackets(const std::vector<uint16_t>& cycle, uint64_t size,
                                               const VerificationFault& fault);

}  // namespace RivoSim
