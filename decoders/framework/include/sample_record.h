// One decoded sample, as a sample manager that fills the fixed column
// catalogue hands it to the column table (CBinFmtr::FormatSamples).
#pragma once

#include <cstdint>

#include "trace_position.h"

namespace Qx {
namespace Kel {
namespace Trace {

// Room for the widest instruction bytes a CPU row shows (19 bytes).
constexpr std::uint32_t kSampleProgramBytes = 24;
constexpr std::uint32_t kSampleEngineEventBytes = 64;

// Bits of SampleRecord::present: which values the sample carries. The trace
// status flag and predicate columns follow the trace status bit.
enum SampleValue : std::uint32_t {
    kSampleProgramAddress = 1u << 0,
    kSampleLoadAddress = 1u << 1,
    kSampleProgramData = 1u << 2,
    kSampleCycles = 1u << 3,
    kSampleGlobalTimeStamp = 1u << 4,
    kSampleEngineEvent = 1u << 5,
    kSampleReceiverStatus = 1u << 6,
    kSampleTraceStatus = 1u << 7,
    kSampleReadAddress = 1u << 8,
    kSampleReadData = 1u << 9,
    kSampleReadSize = 1u << 10,
    kSampleReadType = 1u << 11,
    kSampleWriteAddress = 1u << 12,
    kSampleWriteData = 1u << 13,
    kSampleWriteSize = 1u << 14,
    kSampleWriteType = 1u << 15,
    kSampleTargetState = 1u << 16,
    kSampleStallCycles = 1u << 17,
    kSampleMemoryCacheEvent = 1u << 18,
    kSampleExternalEvent = 1u << 19,
};

struct SampleRecord {
    TracePosition position;
    std::uint32_t present = 0;
    std::uint64_t programAddress = 0;
    std::uint64_t loadAddress = 0;
    std::uint8_t programData[kSampleProgramBytes] = {};  // in program order
    std::uint32_t programDataLength = 0;
    std::uint64_t cycles = 0;
    // The data accesses of the sample's instructions; sizes in bits.
    std::uint64_t readAddress = 0;
    std::uint64_t readData = 0;
    std::uint8_t readSizeBits = 0;
    std::uint8_t readType = 0;
    std::uint64_t writeAddress = 0;
    std::uint64_t writeData = 0;
    std::uint8_t writeSizeBits = 0;
    std::uint8_t writeType = 0;
    std::uint32_t targetState = 0;
    std::uint8_t stallCycles = 0;
    std::uint8_t memoryCacheEvent = 0;
    std::uint8_t externalEvent = 0;
    std::uint64_t globalTimeStamp = 0;
    std::uint8_t engineEvent[kSampleEngineEventBytes] = {};
    std::uint64_t receiverStatus = 0;
    std::uint64_t traceStatus = 0;
};

// Instructions that follow one another, one row each, whose rows carry
// nothing but the program address, the instruction's bytes and perhaps a
// cycle count: most rows of instruction trace, handed to the column table
// without a SampleRecord each (CBinFmtr::FormatInstructionRuns). Row i is
// the sample with program address addresses[i] when the run has them (the
// rows of several ranges the trace ran one after the other), else `address`
// plus the sizes of the instructions before it, program data opcodes[i]
// (sizes[i] bytes, 1 to 4, in program order from the low byte), sample
// number sampleNumber + i and, when `counted`, cycle count cycles + i; when
// `lastCounted`, the last row's cycle count is lastCycles instead.
struct InstructionRun {
    std::uint64_t address = 0;
    const std::uint64_t* addresses = nullptr;
    const std::uint32_t* opcodes = nullptr;
    const std::uint8_t* sizes = nullptr;
    std::uint32_t count = 0;
    std::uint32_t sampleNumber = 0;
    std::uint64_t cycles = 0;
    std::uint64_t lastCycles = 0;
    bool counted = false;
    bool lastCounted = false;
};

// The sample that row `row` of the run stands for; `address` is the row's
// program address.
inline SampleRecord InstructionRunSample(const InstructionRun& run, std::uint32_t row, std::uint64_t address)
{
    SampleRecord sample;
    sample.position.sampleNumber = run.sampleNumber + row;
    sample.present = kSampleProgramAddress | kSampleProgramData;
    sample.programAddress = address;
    for (std::uint32_t byte = 0; byte < 4; ++byte) {
        sample.programData[byte] = static_cast<std::uint8_t>(run.opcodes[row] >> (8 * byte));
    }
    sample.programDataLength = run.sizes[row];
    if (run.lastCounted && row + 1 == run.count) {
        sample.cycles = run.lastCycles;
        sample.present |= kSampleCycles;
    } else if (run.counted) {
        sample.cycles = run.cycles + row;
        sample.present |= kSampleCycles;
    }
    return sample;
}

// The names the Arm decoders know the record by: the flow-history sample
// manager fills its data-access fields, the OpenCSD one leaves them absent.
using DataTraceSampleRecord = SampleRecord;

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
