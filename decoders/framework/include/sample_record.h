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

// A sample kept compact by a sample manager that keeps many of them: a line
// of 64 bytes with the values most rows carry, and the wide values few rows
// carry in a record beside it (CBinFmtr::FormatPackedSamples). A value of
// the line whose present bit is clear is 0; the wide record holds only the
// values whose present bits are set (the others may hold anything). The
// values no packed sample carries (kSampleReceiverStatus,
// kSampleTargetState, kSampleMemoryCacheEvent, kSampleExternalEvent) have
// their present bits clear.
struct PackedSampleRecord {
    std::uint32_t sampleNumber;
    std::uint32_t sampleOffset;
    std::uint32_t present;  // SampleValue bits
    std::uint32_t cycles;
    std::uint64_t programAddress;
    std::uint64_t loadAddress;
    std::uint64_t programData;  // the first 8 bytes, in program order from the low byte
    std::uint64_t traceStatus;
    std::uint8_t programDataLength;
    std::uint8_t stallCycles;
    std::uint8_t readSizeBits;
    std::uint8_t readType;
    std::uint8_t writeSizeBits;
    std::uint8_t writeType;
    // Past the last field: a reader may load any field as an 8-byte word.
    std::uint8_t unused[10];
};
static_assert(sizeof(PackedSampleRecord) == 64, "a sample a cache line");

struct SampleWideValues {
    std::uint64_t globalTimeStamp;
    std::uint64_t readAddress;
    std::uint64_t readData;
    std::uint64_t writeAddress;
    std::uint64_t writeData;
    std::uint8_t engineEvent[kSampleEngineEventBytes];
};

// The present bits of the values SampleWideValues holds.
constexpr std::uint32_t kSampleWideValues = kSampleGlobalTimeStamp | kSampleReadAddress | kSampleReadData |
                                            kSampleWriteAddress | kSampleWriteData | kSampleEngineEvent;

// The packed sample whole.
inline SampleRecord UnpackedSample(const PackedSampleRecord& sample, const SampleWideValues& wide)
{
    SampleRecord whole;
    const std::uint32_t present = sample.present;
    whole.position.sampleNumber = sample.sampleNumber;
    whole.position.sampleOffset = sample.sampleOffset;
    whole.present = present;
    whole.programAddress = sample.programAddress;
    whole.loadAddress = sample.loadAddress;
    for (std::uint32_t i = 0; i < sizeof(sample.programData); ++i) {
        whole.programData[i] = static_cast<std::uint8_t>(sample.programData >> (8 * i));
    }
    whole.programDataLength = sample.programDataLength;
    whole.cycles = sample.cycles;
    whole.stallCycles = sample.stallCycles;
    whole.traceStatus = sample.traceStatus;
    whole.readSizeBits = sample.readSizeBits;
    whole.readType = sample.readType;
    whole.writeSizeBits = sample.writeSizeBits;
    whole.writeType = sample.writeType;
    if ((present & kSampleWideValues) == 0) {
        return whole;
    }
    const auto value = [present](SampleValue bit, std::uint64_t word) { return (present & bit) != 0 ? word : 0; };
    whole.globalTimeStamp = value(kSampleGlobalTimeStamp, wide.globalTimeStamp);
    whole.readAddress = value(kSampleReadAddress, wide.readAddress);
    whole.readData = value(kSampleReadData, wide.readData);
    whole.writeAddress = value(kSampleWriteAddress, wide.writeAddress);
    whole.writeData = value(kSampleWriteData, wide.writeData);
    if ((present & kSampleEngineEvent) != 0) {
        for (std::uint32_t i = 0; i < kSampleEngineEventBytes; ++i) {
            whole.engineEvent[i] = wide.engineEvent[i];
        }
    }
    return whole;
}

// Instructions that follow one another, one row each, whose rows carry
// nothing but the program address, the instruction's bytes and perhaps a
// cycle count: most rows of instruction trace, handed to the column table
// without a SampleRecord each (CBinFmtr::FormatInstructionRuns). Row i is
// the sample with program address addresses[i] when the run has them (the
// rows of several ranges the trace ran one after the other), else `address`
// plus the sizes of the instructions before it, program data opcodes[i]
// (sizes[i] bytes, 1 to 4, in program order from the low byte, the bytes
// above them 0), sample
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
