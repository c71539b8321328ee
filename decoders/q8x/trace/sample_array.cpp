#include "sample_array.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

namespace q8x {

namespace {

using Qx::Kel::Trace::SampleValue;

// Where the fields of a sample's trace status word start.
constexpr uint32_t kSecureCodeState = 0;
constexpr uint32_t kPcCollection = 3;
constexpr uint32_t kStallTiming = 6;
constexpr uint32_t kCollectionGap = 10;
constexpr uint32_t kReceiverStatus = 14;
constexpr uint32_t kPredication = 18;
constexpr uint32_t kCpuEvent = 20;
constexpr uint32_t kDecodeProblem = 33;

// The decode error of a record's status word (bits 31 to 36).
constexpr uint64_t kProblem = kStatusDecodeError.Mask();
constexpr uint64_t Problem(uint64_t code)
{
    return code << kStatusDecodeError.firstBit;
}

// One line of the recoding: the sample field at `field` takes `value` when
// (status AND mask) = match. The lines of one field follow each other; the
// first that matches wins.
struct RecodeRow {
    uint32_t field;
    uint64_t value;
    uint64_t mask;
    uint64_t match;
};

constexpr RecodeRow kRecodeRows[] = {
    {kSecureCodeState, 3, 0x18300, 0x8100},  // interrupt taken to secure code
    {kSecureCodeState, 2, 0x18080, 0x8080},  // branching to secure code
    {kSecureCodeState, 1, 0x18000, 0x8000},  // entering secure code
    {kSecureCodeState, 4, 0x18000, 0x10000},  // resuming, secure code exited
    {kPcCollection, 1, 0x60000, 0x40000},
    {kPcCollection, 2, 0x60000, 0x20000},
    {kStallTiming, 2, 0x700000, 0x100000},  // collection off
    {kStallTiming, 3, 0x700000, 0x200000},  // missing stall timing data
    {kStallTiming, 7, 0x700000, 0x300000},  // emulation halt cycles
    {kStallTiming, 1, 0x700000, 0x400000},  // collection on
    {kStallTiming, 1, 0x700000, 0x500000},
    {kCollectionGap, 1, kProblem, Problem(14)},  // timing
    {kCollectionGap, 3, kProblem, Problem(15)},  // data trace
    {kCollectionGap, 2, kProblem, Problem(16)},  // PC
    {kReceiverStatus, 1, 0x18000000, 0x8000000},   // start of trace
    {kReceiverStatus, 3, 0x18000000, 0x10000000},  // end of trace
    {kReceiverStatus, 2, 0x18000000, 0x18000000},  // receiver stopped recording
    {kPredication, 1, 0x60000000, 0x20000000},
    {kPredication, 2, 0x60000000, 0x40000000},
    {kCpuEvent, 1, 0x6000, 0x2000},  // emulation halt
    {kCpuEvent, 8, 0x6000, 0x6000},  // PC change by user
    {kCpuEvent, 2, 0x1800, 0x800},   // start of CPU reset
    {kCpuEvent, 3, 0x1800, 0x1000},  // end of CPU reset
    {kCpuEvent, 11, 0x300, 0x100},   // interrupt or exception occurred
    {kCpuEvent, 10, 0x300, 0x200},   // return from interrupt
    {kDecodeProblem, 1, kProblem, Problem(1)},  // bad trace information, frame aborted
    {kDecodeProblem, 1, kProblem, Problem(21)},
    {kDecodeProblem, 7, kProblem, Problem(2)},  // bad PC, frame aborted
    {kDecodeProblem, 8, kProblem, Problem(3)},  // bad program instruction, frame aborted
    {kDecodeProblem, 8, kProblem, Problem(24)},
    {kDecodeProblem, 19, kProblem, Problem(4)},  // unusable PC value
    {kDecodeProblem, 9, kProblem, Problem(5)},   // incomplete frame
    {kDecodeProblem, 9, kProblem, Problem(6)},
    {kDecodeProblem, 25, kProblem, Problem(7)},  // timing data mismatches PC
    {kDecodeProblem, 25, kProblem, Problem(11)},
    {kDecodeProblem, 25, kProblem, Problem(12)},
    {kDecodeProblem, 25, kProblem, Problem(13)},
    {kDecodeProblem, 20, kProblem, Problem(8)},  // branch address during frame resynchronisation
    {kDecodeProblem, 20, kProblem, Problem(10)},
    {kDecodeProblem, 20, kProblem, Problem(20)},
    {kDecodeProblem, 21, kProblem, Problem(9)},  // interrupt during frame resynchronisation
    {kDecodeProblem, 21, kProblem, Problem(19)},
    {kDecodeProblem, 28, kProblem, Problem(18)},  // data error prevented synchronisation
    {kDecodeProblem, 28, kProblem, Problem(22)},
    {kDecodeProblem, 27, kProblem, Problem(23)},  // insufficient data to find a starting frame marker
};

// The status bits that the lines of the recoding look at. Every line needs
// one of them set, so that a status word without any recodes to 0.
constexpr uint64_t RecodedBits()
{
    uint64_t bits = 0;
    for (const RecodeRow& row : kRecodeRows) {
        bits |= row.mask;
    }
    return bits;
}

constexpr bool EveryLineNeedsABit()
{
    for (const RecodeRow& row : kRecodeRows) {
        if (row.match == 0) {
            return false;
        }
    }
    return true;
}

static_assert(EveryLineNeedsABit());
constexpr uint64_t kRecodedBits = RecodedBits();

// The read or write side of a sample's data access.
struct AccessFields {
    SampleValue address;
    SampleValue data;
    SampleValue size;
    SampleValue type;
};

void FillAccess(Sample_t& sample, const CycleRecord_t& record, const AccessFields& fields, uint64_t& address,
                uint64_t& data, uint32_t dataFlag, uint64_t recordData, uint8_t& sizeBits, uint8_t& type)
{
    if ((record.flags & kCycleDataAddress) != 0) {
        address = record.dataAddress;
        sample.present |= fields.address;
    }
    if ((record.flags & dataFlag) != 0) {
        data = recordData;
        sample.present |= fields.data;
    }
    if ((record.flags & kCycleAccessSize) != 0) {
        sizeBits = static_cast<uint8_t>(record.accessSize * 4);
        sample.present |= fields.size;
    }
    if ((record.flags & kCycleAccessType) != 0) {
        type = record.accessType;
        sample.present |= fields.type;
    }
}

constexpr AccessFields kReadFields{Qx::Kel::Trace::kSampleReadAddress, Qx::Kel::Trace::kSampleReadData,
                                   Qx::Kel::Trace::kSampleReadSize, Qx::Kel::Trace::kSampleReadType};
constexpr AccessFields kWriteFields{Qx::Kel::Trace::kSampleWriteAddress, Qx::Kel::Trace::kSampleWriteData,
                                    Qx::Kel::Trace::kSampleWriteSize, Qx::Kel::Trace::kSampleWriteType};

// The fields of a sample that only the packet's first record carries.
void FillFromFirstRecord(Sample_t& sample, const CycleRecord_t& first)
{
    using namespace Qx::Kel::Trace;
    sample.position.sampleNumber =
        static_cast<uint32_t>(first.pagePosition) + static_cast<uint32_t>(first.bitOffset >> 3);
    sample.position.subPosition = 0;
    sample.position.sampleOffset = first.sampleOffset;
    sample.present = 0;
    sample.traceStatus = 0;
    sample.cycles = 0;
    if ((first.flags & kCycleProgramAddress) != 0) {
        sample.programAddress = first.programAddress;
        sample.loadAddress = first.loadAddress;
        sample.present |= kSampleProgramAddress | kSampleLoadAddress;
    }
    if ((first.flags & kCycleProgramData) != 0) {
        // The word's bytes from the low one on; on a little-endian host one
        // store (byte stores may alias the record, and the compiler then
        // keeps them as eight).
        const uint64_t programData = first.programData;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        std::memcpy(sample.programData, &programData, sizeof(programData));
#else
        for (uint32_t i = 0; i < sizeof(programData); ++i) {
            sample.programData[i] = static_cast<uint8_t>(programData >> (8 * i));
        }
#endif
        sample.programDataLength = first.programDataLength;
        sample.present |= kSampleProgramData;
    }
    if ((first.flags & kCycleCycleCount) != 0) {
        sample.cycles = first.cycleCount;
        sample.present |= kSampleCycles;
    }
    if ((first.flags & kCycleGlobalTimeStamp) != 0) {
        sample.globalTimeStamp = first.globalTimeStamp;
        sample.present |= kSampleGlobalTimeStamp;
    }
    if ((first.flags & kCycleStall) != 0) {
        sample.stallCycles = first.stallData;
        sample.present |= kSampleStallCycles;
    }
    if ((first.flags & kCycleStatus) != 0) {
        sample.traceStatus = RecodeStatus(first.status);
        sample.present |= kSampleTraceStatus;
    }
}

// The data accesses and streaming-engine block of one record; a later
// record overwrites what an earlier one set.
void FillFromRecord(Sample_t& sample, const CycleRecord_t& record)
{
    if (record.elementKind == kElementLoad) {
        FillAccess(sample, record, kReadFields, sample.readAddress, sample.readData, kCycleReadData,
                   record.readData, sample.readSizeBits, sample.readType);
    } else if (record.elementKind == kElementStore) {
        FillAccess(sample, record, kWriteFields, sample.writeAddress, sample.writeData, kCycleWriteData,
                   record.writeData, sample.writeSizeBits, sample.writeType);
    }
    if ((record.elementKind == kElementEngineOpen || record.elementKind == kElementEngineRestore) &&
        (record.flags & kCycleEngineBlock) != 0) {
        std::memcpy(sample.engineEvent, record.engineBlock, sizeof(sample.engineEvent));
        sample.present |= Qx::Kel::Trace::kSampleEngineEvent;
    }
}

}  // namespace

uint64_t RecodeStatus(uint64_t recordStatus)
{
    if ((recordStatus & kRecodedBits) == 0) {
        return 0;
    }
    uint64_t sampleStatus = 0;
    uint64_t fieldsSet = 0;  // bit n: the field starting at bit n has its value
    for (const RecodeRow& row : kRecodeRows) {
        const uint64_t fieldBit = uint64_t{1} << row.field;
        if ((fieldsSet & fieldBit) == 0 && (recordStatus & row.mask) == row.match) {
            sampleStatus |= row.value << row.field;
            fieldsSet |= fieldBit;
        }
    }
    return sampleStatus;
}

SampleArray_t::SampleArray_t() : slots_(new Slot[kCapacityStep]), capacity_(kCapacityStep) {}

void SampleArray_t::Clear()
{
    readIndex_ = 0;
    count_ = 0;
}

bool SampleArray_t::MakeRoom(std::size_t count)
{
    if (count_ + count >= capacity_ && readIndex_ > 0) {
        // The samples already handed out give their room to the unread ones.
        std::copy(Samples() + readIndex_, Samples() + count_, Samples());
        count_ -= readIndex_;
        readIndex_ = 0;
    }
    if (count_ + count <= capacity_) {
        return true;
    }
    const uint64_t larger = capacity_ + kCapacityStep;
    std::unique_ptr<Slot[]> grown(new (std::nothrow) Slot[larger]);
    if (!grown) {
        return false;
    }
    std::copy(Samples(), Samples() + count_, reinterpret_cast<Sample_t*>(grown.get()));
    slots_ = std::move(grown);
    capacity_ = larger;
    return true;
}

void BuildSample(const CycleRecord_t* records, std::size_t count, Sample_t& sample)
{
    // A copy of an empty sample, which the compiler makes a run of vector
    // stores: assigning Sample_t{} becomes a string store, which costs most
    // of the sample's building on an array written cold.
    static_assert(std::is_trivially_copyable_v<Sample_t>);
    static constexpr Sample_t kEmpty{};
    std::memcpy(&sample, &kEmpty, sizeof sample);
    FillFromFirstRecord(sample, records[0]);
    for (std::size_t i = 0; i < count; ++i) {
        FillFromRecord(sample, records[i]);
    }
}

void BuildMark(uint64_t markStatus, Sample_t& sample)
{
    CycleRecord_t mark;
    mark.flags = kCycleStatus;
    mark.status = markStatus;
    BuildSample(&mark, 1, sample);
}

bool SampleArray_t::Append(const CycleRecord_t* records, std::size_t count)
{
    if (count == 0 || !MakeRoom(count)) {
        return false;
    }
    BuildSample(records, count, Samples()[count_]);
    ++count_;
    return true;
}

bool SampleArray_t::AppendMark(uint64_t markStatus)
{
    if (!MakeRoom(1)) {
        return false;
    }
    BuildMark(markStatus, Samples()[count_]);
    ++count_;
    return true;
}

Sample_t* SampleArray_t::Room(std::size_t count)
{
    return MakeRoom(count) ? Samples() + count_ : nullptr;
}

}  // namespace q8x
