// The records of the probe's two stream formats as data, one row a line:
// the pulse stream of the Fernhi and NoJM decoders and the RFLO decoder's
// packet stream, each with the step sequences its header selects.
#pragma once

#include <cstdint>

namespace Joulemark {

// A step sequence: the steps that follow a header, the last one always the
// header step of the next record.
using StepSequence = const int32_t*;

constexpr int32_t kHeaderStep = 0;
// The final step: the decoder thread ends.
constexpr int32_t kEndStep = 16;

// The pulse stream's records, by header fields: type T (bits 7 to 5),
// variant V (bits 4 to 2), subtype S (bits 1 and 0).
enum PulseDecoders : uint8_t {
    kFernhiRecords = 1,
    kNoJMRecords = 2,
    kBothDecoders = kFernhiRecords | kNoJMRecords,
};

constexpr int8_t kAnyField = -1;

struct PulseRecord {
    uint8_t type;
    int8_t subtype;  // kAnyField: any
    int8_t variant;  // kAnyField: any
    uint8_t decoders;
    uint8_t length;  // the header byte included
    StepSequence byteByByte;
    StepSequence oneStep;  // null: none; used when the whole record is pending
    const char* name;
};

// The steps of each record, every sequence ending with the header step.
inline constexpr int32_t kConfigurationSteps[] = {3, 4, 14, 0};
inline constexpr int32_t kHeartbeatSteps[] = {1, 0};
inline constexpr int32_t kEnergySteps[] = {2, 3, 4, 11, 0};
inline constexpr int32_t kEnergyOneStep[] = {2, 8, 11, 0};
inline constexpr int32_t kShortEnergySteps[] = {2, 3, 11, 0};
inline constexpr int32_t kPcSteps[] = {2, 3, 4, 5, 6, 0};
inline constexpr int32_t kPcOneStep[] = {2, 9, 0};
inline constexpr int32_t kPcStateSteps[] = {2, 3, 4, 5, 6, 7, 13, 0};
inline constexpr int32_t kPcStateOneStep[] = {2, 10, 13, 0};
// Step 23 checks the length and goes on with one of the word's sequences.
inline constexpr int32_t kDigitalWordSteps[] = {2, 3, 4, 23, 0};
inline constexpr int32_t kWordSteps[] = {3, 4, 5, 6, 7, 17, 18, 19, 21, 0};
inline constexpr int32_t kWordOneStep[] = {24, 21, 0};
inline constexpr int32_t kOverCurrentSteps[] = {15, 0};
inline constexpr int32_t kPauseSteps[] = {2, 22, 0};
inline constexpr int32_t kUpperWordSteps[] = {7, 17, 18, 19, 21, 0};
inline constexpr int32_t kUpperWordOneStep[] = {20, 21, 0};

// clang-format off
inline constexpr PulseRecord kPulseRecords[] = {
    // T  S          V          decoders        len byte by byte        one step            record
    {1, 0,         kAnyField, kFernhiRecords, 3,  kConfigurationSteps, nullptr,            "configuration"},
    {1, 2,         kAnyField, kNoJMRecords,   3,  kConfigurationSteps, nullptr,            "configuration"},
    {2, 0,         kAnyField, kBothDecoders,  1,  kHeartbeatSteps,     nullptr,            "heartbeat"},
    {3, 0,         4,         kFernhiRecords, 4,  kEnergySteps,        kEnergyOneStep,     "energy sample"},
    {3, 0,         5,         kFernhiRecords, 3,  kShortEnergySteps,   nullptr,            "short energy sample"},
    {3, 1,         2,         kBothDecoders,  6,  kPcSteps,            kPcOneStep,         "program counter"},
    {3, 1,         1,         kBothDecoders,  7,  kPcStateSteps,       kPcStateOneStep,    "program counter and state"},
    {3, 1,         4,         kNoJMRecords,   12, kDigitalWordSteps,   nullptr,            "digital word"},
    {4, 0,         kAnyField, kFernhiRecords, 1,  kOverCurrentSteps,   nullptr,            "over-current"},
    {5, kAnyField, kAnyField, kBothDecoders,  2,  kPauseSteps,         nullptr,            "pause"},
    {7, 1,         3,         kBothDecoders,  5,  kUpperWordSteps,     kUpperWordOneStep,  "upper digital word"},
};
// clang-format on

// The record type whose trace continues the debug log's line of the record
// before it; every other type starts a line.
constexpr uint8_t kLineContinuingType = 7;

// The RFLO packet stream's records, by header fields: type T (bits 7 to 5)
// and subtype S (bits 1 and 0); bits 4 to 2 are not looked at.
struct RFLOPacket {
    uint8_t type;
    int8_t subtype;  // kAnyField: any
    StepSequence steps;
    const char* name;
};

inline constexpr int32_t kRFLOConfigurationSteps[] = {2, 3, 13, 0};
inline constexpr int32_t kAnalogPacketSteps[] = {1, 2, 3, 4, 5, 10, 0};
inline constexpr int32_t kDigitalPacketSteps[] = {1, 2, 3, 12, 0};
inline constexpr int32_t kMixedPacketSteps[] = {1, 2, 3, 4, 5, 15, 0};
inline constexpr int32_t kRFLOOverCurrentSteps[] = {14, 0};
inline constexpr int32_t kRFLOPauseSteps[] = {1, 17, 0};

// clang-format off
inline constexpr RFLOPacket kRFLOPackets[] = {
    // T  S          steps                    packet
    {1, 1,         kRFLOConfigurationSteps, "configuration"},
    {3, 0,         kAnalogPacketSteps,      "analog packet"},
    {3, 1,         kDigitalPacketSteps,     "digital packet"},
    {3, 2,         kMixedPacketSteps,       "mixed packet"},
    {4, 0,         kRFLOOverCurrentSteps,   "over-current"},
    {5, kAnyField, kRFLOPauseSteps,         "pause"},
};
// clang-format on

}  // namespace Joulemark
