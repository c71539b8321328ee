#include "sample_array.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

namespace q8x {

namespace {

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

// One side of a sample's data access: Load for the read fields, else the
// write fields. The record's data address, data, size and port set them.
template <bool Load>
[[gnu::always_inline]] inline void FillAccess(PackedSample_t& sample, SampleExtras_t& extras, uint32_t& present,
                                              const CycleRecord_t& record)
{
    using namespace Qx::Kel::Trace;
    const uint32_t flags = record.flags;
    if ((flags & kCycleDataAddress) != 0) {
        (Load ? extras.readAddress : extras.writeAddress) = record.dataAddress;
        present |= Load ? kSampleReadAddress : kSampleWriteAddress;
    }
    if ((flags & (Load ? kCycleReadData : kCycleWriteData)) != 0) {
        (Load ? extras.readData : extras.writeData) = Load ? record.readData : record.writeData;
        present |= Load ? kSampleReadData : kSampleWriteData;
    }
    if ((flags & kCycleAccessSize) != 0) {
        (Load ? sample.readSizeBits : sample.writeSizeBits) = static_cast<uint8_t>(record.accessSize * 4);
        present |= Load ? kSampleReadSize : kSampleWriteSize;
    }
    if ((flags & kCycleAccessType) != 0) {
        (Load ? sample.readType : sample.writeType) = record.accessType;
        present |= Load ? kSampleReadType : kSampleWriteType;
    }
}

// The fields of a sample that only the packet's first record carries.
[[gnu::always_inline]] inline uint32_t FillFromFirstRecord(PackedSample_t& sample, SampleExtras_t& extras,
                                                           const CycleRecord_t& first)
{
    using namespace Qx::Kel::Trace;
    // Read before the stores, which the compiler would otherwise take to
    // change the record.
    const uint32_t flags = first.flags;
    const uint32_t sampleNumber =
        static_cast<uint32_t>(first.pagePosition) + static_cast<uint32_t>(first.bitOffset >> 3);
    const uint32_t sampleOffset = first.sampleOffset;
    sample.sampleNumber = sampleNumber;
    sample.sampleOffset = sampleOffset;
    uint32_t present = 0;
    if ((flags & kCycleProgramAddress) != 0) {
        const uint64_t programAddress = first.programAddress;
        const uint64_t loadAddress = first.loadAddress;
        sample.programAddress = programAddress;
        sample.loadAddress = loadAddress;
        present |= kSampleProgramAddress | kSampleLoadAddress;
    }
    if ((flags & kCycleProgramData) != 0) {
        const uint64_t programData = first.programData;
        const uint8_t length = first.programDataLength;
        sample.programData = programData;
        sample.programDataLength = length;
        present |= kSampleProgramData;
    }
    if ((flags & kCycleCycleCount) != 0) {
        sample.cycles = first.cycleCount;
        present |= kSampleCycles;
    }
    if ((flags & kCycleGlobalTimeStamp) != 0) {
        extras.globalTimeStamp = first.globalTimeStamp;
        present |= kSampleGlobalTimeStamp;
    }
    if ((flags & kCycleStall) != 0) {
        sample.stallCycles = first.stallData;
        present |= kSampleStallCycles;
    }
    if ((flags & kCycleStatus) != 0) {
        sample.traceStatus = RecodeStatus(first.status);
        present |= kSampleTraceStatus;
    }
    return present;
}

// The data accesses and streaming-engine block of one record; a later
// record overwrites what an earlier one set.
[[gnu::always_inline]] inline void FillFromRecord(PackedSample_t& sample, SampleExtras_t& extras, uint32_t& present,
                                                  const CycleRecord_t& record)
{
    switch (record.elementKind) {
    case kElementLoad:
        FillAccess<true>(sample, extras, present, record);
        break;
    case kElementStore:
        FillAccess<false>(sample, extras, present, record);
        break;
    case kElementEngineOpen:
    case kElementEngineRestore:
        if ((record.flags & kCycleEngineBlock) != 0) {
            std::memcpy(extras.engineEvent, record.engineBlock, sizeof(extras.engineEvent));
            present |= Qx::Kel::Trace::kSampleEngineEvent;
        }
        break;
    default:
        break;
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

void BuildSample(const CycleRecord_t* records, std::size_t count, PackedSample_t& sample, SampleExtras_t& extras)
{
    // The line cleared first (a few vector stores), so that a field without
    // a value is 0, as the column table takes a packed sample.
    static constexpr PackedSample_t kEmpty{};
    std::memcpy(&sample, &kEmpty, sizeof sample);
    uint32_t present = FillFromFirstRecord(sample, extras, records[0]);
    for (std::size_t i = 0; i < count; ++i) {
        FillFromRecord(sample, extras, present, records[i]);
    }
    sample.present = present;
}

void BuildMark(uint64_t markStatus, PackedSample_t& sample, SampleExtras_t& extras)
{
    CycleRecord_t mark;
    mark.flags = kCycleStatus;
    mark.status = markStatus;
    BuildSample(&mark, 1, sample, extras);
}

SampleArray_t::SampleArray_t()
    : samples_(new SampleSlot[kCapacityStep]), extras_(new ExtrasSlot[kCapacityStep]), capacity_(kCapacityStep)
{
}

void SampleArray_t::Clear()
{
    frontSlot_ = 0;
    readIndex_ = 0;
    count_ = 0;
}

void SampleArray_t::MoveSamples(const PackedSample_t* fromSamples, const SampleExtras_t* fromExtras,
                                std::size_t count, PackedSample_t* toSamples, SampleExtras_t* toExtras)
{
    std::copy(fromSamples, fromSamples + count, toSamples);
    for (std::size_t i = 0; i < count; ++i) {
        if ((fromSamples[i].present & kSampleExtrasValues) != 0) {
            toExtras[i] = fromExtras[i];
        }
    }
}

bool SampleArray_t::MakeRoom(std::size_t count)
{
    if (count_ + count >= capacity_ && readIndex_ > 0) {
        // The samples already handed out give their room to new ones.
        frontSlot_ = SlotOf(readIndex_);
        count_ -= readIndex_;
        readIndex_ = 0;
    }
    if (count_ + count <= capacity_) {
        return true;
    }
    const uint64_t larger = capacity_ + kCapacityStep;
    std::unique_ptr<SampleSlot[]> grownSamples(new (std::nothrow) SampleSlot[larger]);
    std::unique_ptr<ExtrasSlot[]> grownExtras(new (std::nothrow) ExtrasSlot[larger]);
    if (!grownSamples || !grownExtras) {
        return false;
    }
    // The kept samples in order from the grown array's start: those up to
    // the array's end, then those from its start.
    auto* const toSamples = reinterpret_cast<PackedSample_t*>(grownSamples.get());
    auto* const toExtras = reinterpret_cast<SampleExtras_t*>(grownExtras.get());
    const uint64_t inFirstRun = InOneRun(0, count_);
    MoveSamples(&Packed(0), &Wide(0), inFirstRun, toSamples, toExtras);
    MoveSamples(Samples(), Extras(), count_ - inFirstRun, toSamples + inFirstRun, toExtras + inFirstRun);
    samples_ = std::move(grownSamples);
    extras_ = std::move(grownExtras);
    capacity_ = larger;
    frontSlot_ = 0;
    return true;
}

bool SampleArray_t::Append(const CycleRecord_t* records, std::size_t count)
{
    if (count == 0 || !MakeRoom(count)) {
        return false;
    }
    BuildSample(records, count, Samples()[SlotOf(count_)], Extras()[SlotOf(count_)]);
    ++count_;
    return true;
}

bool SampleArray_t::AppendMark(uint64_t markStatus)
{
    if (!MakeRoom(1)) {
        return false;
    }
    BuildMark(markStatus, Samples()[SlotOf(count_)], Extras()[SlotOf(count_)]);
    ++count_;
    return true;
}

SampleRoom_t SampleArray_t::Room(std::size_t count)
{
    if (!MakeRoom(count)) {
        return {};
    }
    const uint64_t slot = SlotOf(count_);
    return {Samples() + slot, Extras() + slot, static_cast<std::size_t>(InOneRun(count_, count))};
}

Sample_t SampleArray_t::At(uint64_t index) const
{
    return Qx::Kel::Trace::UnpackedSample(Packed(index), Wide(index));
}

}  // namespace q8x
