// Codes both job managers write into their job records: the action codes and
// the mark of a single access width.
#pragma once

#include <cstdint>

namespace TargetOperations {

// Action codes of a job's action list.
enum JobAction : std::uint32_t {
    kActionStartTrace = 2,
    kActionEndTrace = 3,
    kActionStoreSample = 5,
    kActionDontStoreSample = 6,
    kActionHaltCpu = 21,
    kActionDriveEmuPin = 22,
    kActionInterrupt = 25,
    kActionItmPacket = 32,
    kActionOutputTrigger = 33,
};

// Bit 31 of an access-width answer: the answer is one width in bits, not a
// set of widths.
constexpr std::uint32_t kSingleAccessWidth = 0x80000000u;

}  // namespace TargetOperations
