// The items that travel through the vector-DSP decoding pipeline's queues
// (other than the trace events and sync pages, which belong to the stages
// that make them): the trace page that enters it, the opcode record the
// unpacker cuts, and the output item with its cycle records that leaves it;
// and the sample row the sample manager builds from those records.
#pragma once

#include <cstdint>
#include <vector>

#include "pipeline_queue.h"
#include "sample_record.h"

namespace q8x {

// A page of raw trace bytes, or a mark of where the stream starts, breaks or
// ends. Only the first `length` bytes of `data` are trace bytes; a page whose
// length or data is empty carries none.
struct TracePage_t {
    enum Kind : uint32_t { Continue = 0, Start = 1, Gap = 2, End = 4 };

    uint64_t position = 0;  // from the data source's position records
    uint32_t kind = Continue;
    uint64_t length = 0;
    uint64_t startBit = 0;  // bit offset of the first data bit
    std::vector<uint8_t> data;
};

// One 10-bit opcode cut from the stream, or a marker of the page stream.
struct OpcodeRecord_t {
    enum Kind : uint32_t { StartOfData = 0, Opcode = 1, DataLoss = 2, PageDataEnd = 3, EndOfData = 4 };

    OpcodeRecord_t(uint32_t kind, uint64_t pagePosition, uint64_t bitOffset = 0, uint16_t opcode = 0)
        : kind(kind), pagePosition(pagePosition), bitOffset(bitOffset), opcode(opcode)
    {
    }

    uint32_t kind;
    uint64_t pagePosition;  // Opcode: the page that holds the opcode's first bit
    uint64_t bitOffset;     // Opcode: its first bit in that page; EndOfData: just after the page's data
    uint16_t opcode;        // Opcode only: bits 0-9
};

// An opcode record is a few words, one an opcode of the stream: its queue
// holds them by value.
template <>
struct QueuedByValue<OpcodeRecord_t> : std::true_type {};

// Bits of CycleRecord_t::flags: which fields hold a value.
constexpr uint32_t kCycleElementKind = 0x1;
constexpr uint32_t kCycleProgramAddress = 0x2;
constexpr uint32_t kCycleLoadAddress = 0x4;
constexpr uint32_t kCycleProgramData = 0x8;
constexpr uint32_t kCycleCycleCount = 0x10;
constexpr uint32_t kCycleDataAddress = 0x40;
constexpr uint32_t kCycleReadData = 0x80;
constexpr uint32_t kCycleWriteData = 0x100;
constexpr uint32_t kCycleAccessSize = 0x200;
constexpr uint32_t kCycleDataSize = 0x400;
constexpr uint32_t kCycleAccessType = 0x800;
constexpr uint32_t kCycleMemoryLevel = 0x1000;
constexpr uint32_t kCycleGap = 0x2000;  // the record marks a gap, not an instruction
constexpr uint32_t kCycleStall = 0x4000;
constexpr uint32_t kCycleBranchTarget = 0x8000;
constexpr uint32_t kCycleGlobalTimeStamp = 0x10000;
constexpr uint32_t kCycleEngineBlock = 0x20000;
constexpr uint32_t kCycleContextId = 0x80000;
constexpr uint32_t kCycleVmid = 0x100000;
constexpr uint32_t kCycleProcessorMode = 0x200000;
constexpr uint32_t kCycleStatus = 0x400000;

// Values of CycleRecord_t::elementKind.
constexpr uint8_t kElementSequential = 0;
constexpr uint8_t kElementIndirectBranch = 1;
constexpr uint8_t kElementRelativeBranch = 2;
constexpr uint8_t kElementEngineOpen = 4;
constexpr uint8_t kElementEngineRestore = 8;
constexpr uint8_t kElementLoad = 0x10;
constexpr uint8_t kElementStore = 0x20;
constexpr uint8_t kElementLoadStore = 0x30;

constexpr uint32_t kEngineBlockBytes = 64;

// One field of a cycle record's status word.
struct CycleStatusField {
    uint32_t firstBit;
    uint32_t bitCount;

    constexpr uint64_t Mask() const { return ((uint64_t{1} << bitCount) - 1) << firstBit; }
    constexpr uint64_t ValueIn(uint64_t word) const { return (word & Mask()) >> firstBit; }
    // The word with this field replaced by `value`.
    constexpr uint64_t With(uint64_t word, uint64_t value) const
    {
        return (word & ~Mask()) | ((value << firstBit) & Mask());
    }
};

constexpr CycleStatusField kStatusGapStreams{0, 4};
constexpr CycleStatusField kStatusGapReason{4, 3};
constexpr CycleStatusField kStatusBranchTaken{7, 1};
constexpr CycleStatusField kStatusException{8, 2};
constexpr CycleStatusField kStatusContextChanged{10, 1};
constexpr CycleStatusField kStatusCpuReset{11, 2};
constexpr CycleStatusField kStatusHalt{13, 2};
constexpr CycleStatusField kStatusSecureCode{15, 2};
constexpr CycleStatusField kStatusPcTrace{17, 2};
constexpr CycleStatusField kStatusTrigger{19, 1};
constexpr CycleStatusField kStatusTimingTrace{20, 3};
constexpr CycleStatusField kStatusReferenceAttached{24, 1};
constexpr CycleStatusField kStatusTraceMark{27, 2};
constexpr CycleStatusField kStatusDecodeError{31, 6};  // a decode_error_t value
constexpr CycleStatusField kStatusReferenceDataError{40, 1};

// Values of the status fields.
constexpr uint64_t kGapInTiming = 1;  // kStatusGapStreams: bits that may be combined
constexpr uint64_t kGapInPc = 2;
constexpr uint64_t kGapInMemoryReference = 4;
constexpr uint64_t kGapReasonDataError = 6;  // kStatusGapReason
constexpr uint64_t kGapReasonDataLoss = 5;   // loss of trace data or of trace sync
constexpr uint64_t kExceptionTaken = 1;      // kStatusException
constexpr uint64_t kCpuResetEntered = 1;     // kStatusCpuReset
constexpr uint64_t kCpuResetLeft = 2;
constexpr uint64_t kCpuHalted = 1;  // kStatusHalt
constexpr uint64_t kCpuRestarted = 2;
constexpr uint64_t kSecureCode = 1;    // kStatusSecureCode
constexpr uint64_t kPcTraceOn = 2;     // kStatusPcTrace
constexpr uint64_t kPcTraceOff = 1;
constexpr uint64_t kTimingTraceOff = 1;          // kStatusTimingTrace
constexpr uint64_t kTimingOnWithoutPcTrace = 3;  // PC-stop mark and standby timing
constexpr uint64_t kTimingOnCycleMode = 4;       // protocol mode 0
constexpr uint64_t kTimingOnOtherModes = 5;
constexpr uint64_t kStartOfTrace = 1;  // kStatusTraceMark
constexpr uint64_t kEndOfTrace = 2;

// One decoded instruction, or a gap. Only record 0 of a packet carries the
// per-packet fields (cycles, stall, time stamp, status, position, context).
struct CycleRecord_t {
    uint32_t flags = 0;
    uint8_t elementKind = kElementSequential;
    uint64_t programAddress = 0;
    uint64_t loadAddress = 0;
    uint64_t programData = 0;
    uint8_t programDataLength = 0;
    uint32_t cycleCount = 0;
    uint32_t predicateMask = 0;
    uint32_t predicateBits = 0;
    uint64_t dataAddress = 0;
    uint64_t readData = 0;
    uint64_t writeData = 0;
    uint8_t accessSize = 0;  // size code; times 4 is the size in bits
    uint8_t dataSize = 0;
    uint8_t accessType = 0;   // data port: 1 D1, 2 D2
    uint8_t memoryLevel = 0;  // level that served a load
    uint32_t lostReferences = 0;  // gap record: lost loads times 256 plus lost stores
    uint8_t stallCount = 0;
    uint8_t stallData = 0;  // event-generator bits of the stall
    uint8_t eventBits = 0;
    uint64_t branchTarget = 0;
    uint64_t globalTimeStamp = 0;
    uint8_t engineBlock[kEngineBlockBytes] = {};
    uint64_t status = 0;
    uint64_t pagePosition = 0;  // where the sync page that made the record starts
    uint64_t bitOffset = 0;
    uint32_t sampleOffset = 0;  // output items emitted since that sync page began
    uint32_t contextId = 0;
    uint32_t vmid = 0;
    uint32_t processorMode = 0;
};

// The output of the trace decode: the records of one execute packet
// (Samples), or a mark without records.
struct DecodeOutput_t {
    enum Kind : uint32_t { Samples = 1, TraceStart = 2, PageDone = 3, End = 4 };

    uint32_t kind = Samples;
    std::vector<CycleRecord_t> records;
};

// One row of the sample array, as every fixed-mode decoder hands it to the
// column table.
using Sample_t = Qx::Kel::Trace::SampleRecord;

}  // namespace q8x
