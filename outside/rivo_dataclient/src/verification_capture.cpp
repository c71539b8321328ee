#include "verification_capture.h"

#include <iterator>

namespace RivoSim {

namespace {

constexpr uint64_t kPacketBytes = 512;
constexpr uint32_t kPacketWords = 256;
constexpr uint32_t kSyncZeros = 5;
constexpr uint16_t kSyncMarker = 0x0FF0;
// The word after the marker belongs to it; any but 0 and the marker.
constexpr uint16_t kAfterSync = 0x0001;
constexpr uint32_t kFirstPatternWord = kSyncZeros + 2;
constexpr uint16_t kDataTrailer = 0x08FF;
constexpr uint16_t kCorruption = 0x0100;

struct CycleRow {
    const char* name;
    uint32_t pins;
    std::vector<uint16_t> words;
};

const std::vector<CycleRow>& CycleRows()
{
    static const std::vector<CycleRow> rows = {
        {"f0", 1, {0x5555}},    {"f0", 2, {0x3333}},    {"f0", 4, {0x0F0F}},
        {"a5", 1, {0x5555}},    {"a5", 2, {0x6666}},    {"a5", 4, {0x5A5A}},
        {"ramp0", 1, {0x5555}}, {"ramp0", 2, {0x1B1B}}, {"ramp0", 4, {0x0123, 0x4567, 0x89AB, 0xCDEF}},
        {"ramp1", 1, {0xAAAA}}, {"ramp1", 2, {0x6C6C}}, {"ramp1", 4, {0x1234, 0x5678, 0x9ABC, 0xDEF0}},
    };
    return rows;
}

void PutWord(std::vector<unsigned char>& bytes, std::size_t index, uint16_t word)
{
    bytes[2 * index] = static_cast<unsigned char>(word & 0xFF);
    bytes[2 * index + 1] = static_cast<unsigned char>(word >> 8);
}

}  // namespace

bool PatternCycle(const std::string& name, uint32_t pins, std::vector<uint16_t>& words)
{
    for (const CycleRow& row : CycleRows()) {
        if (name == row.name && pins == row.pins) {
            words = row.words;
            return true;
        }
    }
    return false;
}

bool VerificationFaultNamed(const std::string& name, VerificationFault::Kind& kind)
{
    static const std::pair<const char*, VerificationFault::Kind> kNames[] = {
        {"none", VerificationFault::kNone},
        {"corrupt_word", VerificationFault::kCorruptWord},
        {"idle", VerificationFault::kIdle},
        {"no_data", VerificationFault::kNoData},
    };
    for (const auto& [text, named] : kNames) {
        if (name == text) {
            kind = named;
            return true;
        }
    }
    return false;
}

std::vector<unsigned char> VerificationPackets(const std::vector<uint16_t>& cycle, uint64_t size,
                                               const VerificationFault& fault)
{
    if (fault.kind == VerificationFault::kNoData || cycle.empty()) {
        return {};
    }
    const uint64_t packets = size / kPacketBytes;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(packets * kPacketBytes), 0);
    std::size_t step = 0;
    for (uint64_t packet = 0; packet < packets; ++packet) {
        const std::size_t first = static_cast<std::size_t>(packet * kPacketWords);
        PutWord(bytes, first + kPacketWords - 1, kDataTrailer);
        if (fault.kind == VerificationFault::kIdle) {
            continue;
        }
        PutWord(bytes, first + kSyncZeros, kSyncMarker);
        PutWord(bytes, first + kSyncZeros + 1, kAfterSync);
        for (uint32_t word = kFirstPatternWord; word + 1 < kPacketWords; ++word) {
            uint16_t value = cycle[step++ % cycle.size()];
            // The middle of the packet, away from its framing.
            if (fault.kind == VerificationFault::kCorruptWord && packet == fault.packet &&
                word == kPacketWords / 2) {
                value ^= kCorruption;
            }
            PutWord(bytes, first + word, value);
        }
    }
    return bytes;
}

}  // namespace RivoSim
