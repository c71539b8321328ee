// The conversion of the engine's history records into samples, one page at
// a time from index 0 of the sample array.
#include <new>

#include "arm_sample_manager.h"
#include "decoder_errors.h"
#include "decoder_records.h"
#include "little_endian.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

using namespace FlowEngine;

constexpr int kErrorUnsupportedMode = 18;
constexpr std::uint32_t kFirstSamples = 10000;
constexpr std::uint32_t kMoreSamples = 1000;

// "ETMControl" bits.
constexpr std::uint32_t kDataValuesTraced = 1u << 2;
constexpr std::uint32_t kDataAddressesTraced = 1u << 3;
constexpr std::uint32_t kCycleAccurate = 1u << 12;
constexpr std::uint32_t kStartFlowEvent = 1u << 20;

constexpr std::uint32_t kDataRecordMode = 4;
constexpr std::uint32_t kInstructionRecordMode = 5;
constexpr std::uint32_t kFlowEventDataKind = 10;
constexpr std::uint32_t kTriggerFlag = 1u << 18;
constexpr std::uint32_t kReadFlag = 1u << 0;
constexpr std::uint32_t kWriteFlag = 1u << 1;
constexpr std::uint32_t kHalfwordOrder = 1u << 8;
// Both codes carry a cycle count in the record's size field; 59 also opens a cycle run for the
// rest of the page.
constexpr std::uint32_t kCycleRunCode = 59;
constexpr std::uint32_t kCycleCode = 75;

// The trace status fields this manager sets, by their Arm names.
constexpr std::size_t kStatusFieldRecordingState = 5;
constexpr StatusWordField kTraceTrigger = kStatusWordFields[kStatusFieldTraceMarker];
constexpr StatusWordField kCollectionGap = kStatusWordFields[kStatusFieldCollectionGap];
constexpr StatusWordField kRecordingState = kStatusWordFields[kStatusFieldRecordingState];
constexpr StatusWordField kArmException = kStatusWordFields[kStatusFieldCpuEvent];
constexpr StatusWordField kFlowEvent = kStatusWordFields[kStatusFieldExecutionState];
constexpr StatusWordField kDataProblem = kStatusWordFields[kStatusFieldDecodeProblem];

// Event codes that set a status field, and the value they set.
struct EventStatus {
    std::uint32_t code;
    StatusWordField field;
    std::uint32_t value;
};

// Looked up by the low byte of the event flags. No code appears twice, so the first match is the
// only one.
constexpr EventStatus kEventStatuses[] = {
    {74, kTraceTrigger, 1},
    {19, kCollectionGap, 10}, {20, kCollectionGap, 10},
    {77, kArmException, 1},   {86, kArmException, 2},   {88, kArmException, 4},   {87, kArmException, 5},
    {78, kArmException, 8},   {79, kArmException, 9},   {80, kArmException, 10},  {81, kArmException, 11},
    {82, kArmException, 12},  {85, kArmException, 13},  {83, kArmException, 14},  {84, kArmException, 15},
    {60, kFlowEvent, 1},      {61, kFlowEvent, 2},      {62, kFlowEvent, 3},      {90, kFlowEvent, 4},
};

// Replaces one field and leaves the other bits alone. For a field of width 3 at shift 4, the mask
// is 0x70 and value 5 becomes 0x50; value bits beyond the width are cut off. The width must stay
// below 64 for the shift to be defined.
void SetField(std::uint64_t& word, StatusWordField field, std::uint32_t value)
{
    const std::uint64_t mask = ((std::uint64_t{1} << field.width) - 1) << field.shift;
    word = (word & ~mask) | ((std::uint64_t{value} << field.shift) & mask);
}

std::uint32_t Field(const std::uint8_t* record, std::size_t offset)
{
    return ReadU32(record + offset);
}

// The instruction value of an instruction record: its bytes as a
// little-endian word, or halfword by halfword when flag bit 8 says so.
std::uint32_t InstructionValue(const std::uint8_t* record)
{
    const std::uint8_t* bytes = record + kValueOffset;
    if ((Field(record, kInstructionFlagsOffset) & kHalfwordOrder) == 0)
        return ReadU32(bytes);
    // Bytes 11 22 33 44 give 0x22114433 here, where the plain little-endian word would be
    // 0x44332211. For two bytes, 11 22 gives 0x2211.
    switch (Field(record, kSizeOffset)) {
        case 2: return std::uint32_t(bytes[1]) << 8 | bytes[0];
        case 4:
            return std::uint32_t(bytes[1]) << 24 | std::uint32_t(bytes[0]) << 16 | std::uint32_t(bytes[3]) << 8 |
                   bytes[2];
        default: return 0;
    }
}

// Slots are reused from page to page. Clearing the present bits is enough to hide an earlier
// page's addresses and data, which stay in the record.
void PrepareSample(DataTraceSampleRecord& sample, std::uint32_t position)
{
    sample.present = 0;
    sample.traceStatus = 0;
    sample.position.sampleNumber = position;
    sample.position.subPosition = 0;
    sample.position.sampleOffset = 0;
}

}  // namespace

// The first call makes room for 10000 samples, later ones add 1000 each. Resizing may move the
// array, so a sample reference must be taken after PrepareSampleAt, as the Convert methods do.
void ArmSampleManager::GrowSamples()
{
    const std::size_t step = samples_.empty() ? kFirstSamples : kMoreSamples;
    try {
        samples_.resize(samples_.size() + step);
    } catch (const std::bad_alloc&) {
        // The memory is given back before the error is raised, and an empty array makes a later
        // call start with the large step again.
        samples_.clear();
        samples_.shrink_to_fit();
        RaiseDecoderError(kErrorMemory);
    }
}

void ArmSampleManager::PrepareSampleAt(std::uint32_t index)
{
    while (index >= samples_.size()) GrowSamples();
    // The position counter moves on with each call, also when the same index is prepared a second
    // time.
    PrepareSample(samples_[index], positionCounter_++);
}

// A look-ahead read that yields nothing leaves nothing to take: the next
// take asks the engine again, which answers the end once more.
void ArmSampleManager::ReadLookAhead()
{
    lookAheadConsumed_ = engine_.Entry().getHist(handle_, lookAhead_) == 0;
    if (lookAheadConsumed_)
        endOfHistory_ = true;
}

bool ArmSampleManager::TakeRecord(PageState& page, HistoryRecord& record)
{
    // The record read ahead at the end of the last page belongs to the front of this one. It is
    // handed out once, before the engine is asked for more.
    if (page.count == 0 && !lookAheadConsumed_) {
        std::copy(std::begin(lookAhead_), std::end(lookAhead_), std::begin(record));
        lookAheadConsumed_ = true;
        return true;
    }
    return engine_.Entry().getHist(handle_, record) != 0;
}

// Closes the sample at page.count: the status and cycles gathered from earlier events go into it
// and are then cleared, so that they apply to one sample only. Leaving prepared false makes the
// next record set up the following slot.
void ArmSampleManager::CompleteSample(PageState& page, const HistoryRecord& record)
{
    DataTraceSampleRecord& sample = samples_[page.count];
    sample.traceStatus = page.pending.status;
    if (page.pending.valid)
        sample.present |= kSampleTraceStatus;
    runningCycles_ += page.pending.cycles;
    page.pending = PendingStatus{};
    if ((page.etmControl & kCycleAccurate) != 0) {
        sample.cycles = runningCycles_;
        // In a cycle run the sample before this one is moved up to the same cycle total; the first
        // sample of a page has no such neighbour in the array.
        if (page.cycleRun && page.count > 0)
            samples_[page.count - 1].cycles = runningCycles_;
    } else {
        // Without cycle-accurate trace the sample's running index stands in for cycles: index 5 on
        // a page with base 100 gives 105.
        sample.cycles = page.count + sampleBase_;
    }
    sample.present |= kSampleCycles;
    ++page.count;
    page.prepared = false;
    lastRecordStamp_ = Field(record, kStampOffset);
}

// Only a record with zero flags completes a sample. Other events collect in page.pending and leave
// page.count alone, so several of them can fold into the next completed sample.
void ArmSampleManager::ConvertEvent(PageState& page, const HistoryRecord& record)
{
    const std::uint32_t flags = Field(record, kEventFlagsOffset);
    if (flags == 0) {
        CompleteSample(page, record);
        return;
    }
    PendingStatus& pending = page.pending;
    // The trigger bit is tested apart from the code, so one record can set two fields: flags
    // 0x4004D set the trigger and, through code 77, exception value 1.
    if ((flags & kTriggerFlag) != 0) {
        SetField(pending.status, kTraceTrigger, 1);
        pending.valid = true;
    }
    const std::uint32_t code = flags & 0xFF;
    for (const EventStatus& event : kEventStatuses) {
        if (event.code == code) {
            SetField(pending.status, event.field, event.value);
            pending.valid = true;
            return;
        }
    }
    if (code == kCycleRunCode || code == kCycleCode) {
        if (code == kCycleRunCode)
            page.cycleRun = true;
        // Counts that arrive while the start mark is still pending are discarded, so the total
        // begins at 0 with the first sample; counts under a pending exception value 1 are left
        // out. Otherwise they add up: events of 7 and 5 cycles give the next sample 12.
        if (kRecordingState.ValueIn(pending.status) == 1) {
            pending.cycles = 0;
            runningCycles_ = 0;
        } else if (kArmException.ValueIn(pending.status) != 1) {
            pending.cycles += Field(record, kSizeOffset);
        }
        return;
    }
    // An event this manager does not know: the sample is prepared afresh.
    page.prepared = false;
}

void ArmSampleManager::ConvertDataAccess(PageState& page, const HistoryRecord& record)
{
    // Value 5 is a fallback: a flow event already pending from an event record or the start mark
    // is kept.
    if (Field(record, kKindOffset) == kFlowEventDataKind && kFlowEvent.ValueIn(page.pending.status) == 0) {
        SetField(page.pending.status, kFlowEvent, 5);
        page.pending.valid = true;
    }
    DataTraceSampleRecord& sample = samples_[page.count];
    const std::uint32_t flags = Field(record, kEventFlagsOffset);
    const std::uint64_t address = Field(record, kAddressOffset);
    // A data record uses the size field for the low half of the data: value field 1 and size field
    // 2 give 0x0000000100000002.
    const std::uint64_t data = std::uint64_t{Field(record, kValueOffset)} << 32 | Field(record, kSizeOffset);
    const bool addressTraced = (page.etmControl & kDataAddressesTraced) != 0;
    const bool dataTraced = (page.etmControl & kDataValuesTraced) != 0;
    // A record with both flags counts as a read; one with neither still completes a sample,
    // without an access.
    if ((flags & kReadFlag) != 0) {
        sample.readAddress = address;
        sample.readData = data;
        sample.readSizeBits = 32;
        // Address and data are stored whether traced or not; the present bits, taken from
        // ETMControl, tell which of them count.
        sample.present = (sample.present & ~(kSampleReadAddress | kSampleReadData | kSampleReadSize)) |
                         (addressTraced ? std::uint32_t{kSampleReadAddress} : 0u) | (dataTraced ? std::uint32_t{kSampleReadData} : 0u);
    } else if ((flags & kWriteFlag) != 0) {
        sample.writeAddress = address;
        sample.writeData = data;
        sample.writeSizeBits = 32;
        sample.present = (sample.present & ~(kSampleWriteAddress | kSampleWriteData | kSampleWriteSize)) |
                         (addressTraced ? std::uint32_t{kSampleWriteAddress} : 0u) | (dataTraced ? std::uint32_t{kSampleWriteData} : 0u);
    }
    CompleteSample(page, record);
}

void ArmSampleManager::ConvertInstruction(PageState& page, const HistoryRecord& record)
{
    DataTraceSampleRecord& sample = samples_[page.count];
    sample.programAddress = Field(record, kAddressOffset);
    sample.present |= kSampleProgramAddress;
    const std::uint32_t size = Field(record, kSizeOffset);
    if (size != 0) {
        const std::uint32_t value = InstructionValue(record);
        // The bytes are laid out from the low end of the value, so 0x22114433 is stored as 33 44
        // 11 22.
        for (int i = 0; i < 4; ++i) sample.programData[i] = static_cast<std::uint8_t>(value >> (8 * i));
        sample.programDataLength = size;
        sample.present |= kSampleProgramData;
        // The marker reports changes only. Outside a cycle run, record sizes 4, 0, 0, 4 set flow
        // event 2 on the second sample and 3 on the fourth. It lives in the page state, so each
        // page starts without it.
        if (!page.cycleRun && page.sizeZeroMarker) {
            SetField(page.pending.status, kFlowEvent, 3);
            page.pending.valid = true;
            page.sizeZeroMarker = false;
        }
    } else if (!page.cycleRun && !page.sizeZeroMarker) {
        SetField(page.pending.status, kFlowEvent, 2);
        page.pending.valid = true;
        page.sizeZeroMarker = true;
    }
    CompleteSample(page, record);
}

// Marks the end of the recording. With room left, an extra sample carries the mark: 40 samples
// under a limit of 100 become 41. A full page has its last sample marked instead. The caller makes
// sure that page.count is not 0.
void ArmSampleManager::EndHistory(PageState& page, std::uint32_t limit)
{
    if (page.count < limit) {
        PrepareSampleAt(page.count);
        ++page.count;
    }
    DataTraceSampleRecord& last = samples_[page.count - 1];
    // Holds events that no later record completed. On a full page nothing is pending, since the
    // last step there was CompleteSample.
    if (page.pending.valid)
        last.traceStatus = page.pending.status;
    SetField(last.traceStatus, kRecordingState, 3);
    SetField(last.traceStatus, kDataProblem, 0);
    last.present |= kSampleTraceStatus;
}

std::uint32_t ArmSampleManager::ConvertHistory(std::uint32_t limit)
{
    PageState page;
    page.etmControl = ReadEtmControl();
    // At position 0 no earlier page has read ahead, so the first record is fetched here; an empty
    // history sets the end flag at once.
    if (positionCounter_ == 0)
        ReadLookAhead();
    // A stamp of 0 stands for the start of the history: sample 0 is set up now and the start mark
    // waits in pending for the first completed sample.
    if (lastRecordStamp_ == 0) {
        PrepareSampleAt(0);
        SetField(page.pending.status, kRecordingState, 1);
        if ((page.etmControl & kStartFlowEvent) != 0)
            SetField(page.pending.status, kFlowEvent, 6);
        page.pending.valid = true;
        sampleBase_ = 0;
        page.prepared = true;
    }
    HistoryRecord record;
    while (page.count < limit) {
        if (!TakeRecord(page, record)) {
            endOfHistory_ = true;
            break;
        }
        std::uint32_t mode = Field(record, kModeOffset);
        if (mode == 0 || mode == kDataRecordMode) {
            mode = kDataRecordMode;
        } else if (mode == 1 || mode == kInstructionRecordMode) {
            mode = kInstructionRecordMode;
        } else {
            LogDecoderError("ARM Decode: ETM engine returned an unsupported history mode.");
            RaiseDecoderError(kErrorUnsupportedMode);
        }
        if (lastRecordStamp_ == 0)
            lastRecordStamp_ = Field(record, kStampOffset);
        // Events that complete nothing leave prepared set, so the records after them go on filling
        // the same slot.
        if (!page.prepared) {
            PrepareSampleAt(page.count);
            page.prepared = true;
        }
        if (mode == kInstructionRecordMode)
            ConvertInstruction(page, record);
        else if (Field(record, kKindOffset) == kEventRecordKind)
            ConvertEvent(page, record);
        else
            ConvertDataAccess(page, record);
    }
    // Reading one record ahead shows whether the history ends with this page, while its last
    // sample can still be marked; on the next read it would already have been handed out.
    ReadLookAhead();
    if (endOfHistory_ && page.count > 0)
        EndHistory(page, limit);
    if (page.count == 2)
        ++lastRecordStamp_;
    // The next page's index-based cycles go on from here: after a first page of 250 samples, the
    // second starts at 250.
    sampleBase_ += page.count;
    return page.count;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
