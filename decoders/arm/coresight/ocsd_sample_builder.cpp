#include "ocsd_sample_builder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

#include "decoder_errors.h"
#include "decoder_records.h"
#include "little_endian.h"
#include "lumenToolsError.h"
#include "program_data_source.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

// Fields of the trace status word this builder sets, by their place in
// kStatusWordFields.
constexpr std::size_t kSecureNoticeField = 0;
constexpr std::size_t kRecordingStateField = 5;
constexpr std::size_t kArmExceptionField = kStatusFieldCpuEvent;

constexpr std::uint32_t kSecureNoticeEntering = 1;
constexpr std::uint32_t kRecordingStarted = 1;
constexpr std::uint32_t kRecordingEnded = 3;

// A Thumb instruction whose first halfword is below this is 16 bits long.
constexpr std::uint16_t kFirstThumb32Halfword = 0xE800;
constexpr std::uint32_t kInstructionReadBytes = 4;

// Records live in memory from malloc and realloc, which a trivially
// copyable aggregate may (its objects begin with the storage).
static_assert(std::is_trivially_copyable_v<SampleRecord> && std::is_trivially_destructible_v<SampleRecord>,
              "sample records are kept in raw storage");

SampleRecord* Allocate(SampleRecord* storage, std::size_t records)
{
    return static_cast<SampleRecord*>(std::realloc(storage, records * sizeof(SampleRecord)));
}

}  // namespace

OcsdSampleBuilder::OcsdSampleBuilder() : samples_(Allocate(nullptr, kGrowthStep))
{
    if (samples_ == nullptr) {
        throw std::bad_alloc();
    }
    capacity_ = kGrowthStep;
    PrepareSlot(0);
}

std::uint32_t OcsdSampleBuilder::ReadProgramMemory(std::uint64_t address, std::uint32_t byteCount,
                                                   std::uint8_t* buffer)
{
    if (programSource_ == nullptr) {
        return 0;
    }
    try {
        std::uint32_t bytesRead = 0;
        if (!programSource_->ReadMemory(address, byteCount, &bytesRead, buffer)) {
            return 0;
        }
        return std::min(bytesRead, byteCount);
    } catch (...) {
        return 0;
    }
}

ocsd_datapath_resp_t OcsdSampleBuilder::OnTraceElement(const ocsd_generic_trace_elem& element)
{
    try {
        switch (element.elem_type) {
        case OCSD_GEN_TRC_ELEM_TRACE_ON: {
            SampleRecord& pending = samples_[sampleCount_];
            SetStatusField(pending, kRecordingStateField, kRecordingStarted);
            return Response();
        }
        case OCSD_GEN_TRC_ELEM_EO_TRACE: {
            const SampleRecord* last = LastSample();
            const bool alreadyEnded = last != nullptr && (last->present & kSampleTraceStatus) != 0 &&
                                      kStatusWordFields[kRecordingStateField].ValueIn(last->traceStatus) ==
                                          kRecordingEnded;
            if (last != nullptr && !alreadyEnded) {
                SetStatusField(samples_[sampleCount_], kRecordingStateField, kRecordingEnded);
                CommitPending();
            }
            break;
        }
        case OCSD_GEN_TRC_ELEM_INSTR_RANGE:
            AddInstructionRange(element);
            return Response();
        case OCSD_GEN_TRC_ELEM_ADDR_NACC: {
            SampleRecord& pending = samples_[sampleCount_];
            pending.programAddress = element.st_addr;
            pending.present = (pending.present | kSampleProgramAddress) & ~kSampleProgramData;
            SetStatusField(pending, kSecureNoticeField, kSecureNoticeEntering);
            ++positionCounter_;
            CommitPending();
            return Response();
        }
        case OCSD_GEN_TRC_ELEM_EXCEPTION:
            if (element.exception_number >= 1 && element.exception_number <= 15) {
                if (SampleRecord* last = LastSample()) {
                    SetStatusField(*last, kArmExceptionField, element.exception_number);
                }
            }
            break;
        case OCSD_GEN_TRC_ELEM_TIMESTAMP: {
            SampleRecord& pending = samples_[sampleCount_];
            pending.globalTimeStamp = element.timestamp;
            pending.present |= kSampleGlobalTimeStamp;
            if (SampleRecord* last = LastSample(); last != nullptr && element.has_cc) {
                last->cycles = runningCount_;
                last->present |= kSampleCycles;
                runningCount_ += element.cycle_count;
            }
            break;
        }
        case OCSD_GEN_TRC_ELEM_CYCLE_COUNT: {
            SampleRecord* last = LastSample();
            if (last == nullptr || !element.has_cc) {
                return Response();
            }
            last->cycles = runningCount_;
            last->present |= kSampleCycles;
            runningCount_ += element.cycle_count;
            break;
        }
        default:
            // Context changes, events and every other element add no sample.
            break;
        }
        ++positionCounter_;
        return Response();
    } catch (const Lumen::lumenToolsError&) {
        return OCSD_RESP_FATAL_SYS_ERR;
    }
}

ocsd_datapath_resp_t OcsdSampleBuilder::Response() const
{
    return Ready(false) >= rowTarget_ ? OCSD_RESP_WAIT : OCSD_RESP_CONT;
}

void OcsdSampleBuilder::AddInstructionRange(const ocsd_generic_trace_elem& element)
{
    for (std::uint64_t address = element.st_addr; address < element.en_addr;) {
        std::uint8_t bytes[kInstructionReadBytes] = {};
        InstructionBytes(address, bytes);
        const bool shortThumb = element.isa == ocsd_isa_thumb2 && ReadU16(bytes) < kFirstThumb32Halfword;
        const std::uint32_t size = shortThumb ? 2 : 4;

        SampleRecord& pending = samples_[sampleCount_];
        pending.programAddress = address;
        std::memcpy(pending.programData, bytes, sizeof(bytes));
        pending.programDataLength = size;
        pending.present |= kSampleProgramAddress | kSampleProgramData;
        if (!element.has_cc) {
            ++runningCount_;
            pending.cycles = runningCount_;
            pending.present |= kSampleCycles;
        }
        ++positionCounter_;
        CommitPending();
        address += size;
    }
    if (element.has_cc) {
        runningCount_ += element.cycle_count;
        if (SampleRecord* last = LastSample()) {
            last->cycles = runningCount_;
            last->present |= kSampleCycles;
        }
    }
}

void OcsdSampleBuilder::InstructionBytes(std::uint64_t address, std::uint8_t* bytes)
{
    const auto inWindow = [&] {
        return windowBytes_ >= kInstructionReadBytes && address >= windowStart_ &&
               address - windowStart_ <= windowBytes_ - kInstructionReadBytes;
    };
    if (!inWindow()) {
        window_.fill(0);
        windowStart_ = address;
        windowBytes_ = ReadProgramMemory(address, kWindowBytes, window_.data());
    }
    if (inWindow()) {
        std::memcpy(bytes, window_.data() + (address - windowStart_), kInstructionReadBytes);
        return;
    }
    // Near the end of what the image maps: the instruction's own read.
    ReadProgramMemory(address, kInstructionReadBytes, bytes);
}

void OcsdSampleBuilder::SetStatusField(SampleRecord& sample, std::size_t field, std::uint32_t value)
{
    const StatusWordField& place = kStatusWordFields[field];
    const std::uint64_t mask = ((std::uint64_t{1} << place.width) - 1) << place.shift;
    sample.traceStatus = (sample.traceStatus & ~mask) | ((std::uint64_t{value} << place.shift) & mask);
    sample.present |= kSampleTraceStatus;
}

SampleRecord* OcsdSampleBuilder::LastSample()
{
    return sampleCount_ == 0 ? nullptr : &samples_[sampleCount_ - 1];
}

void OcsdSampleBuilder::CommitPending()
{
    const std::uint64_t next = sampleCount_ + 1;
    if (next >= capacity_) {
        const std::uint64_t capacity = (next / kGrowthStep + 1) * kGrowthStep;
        if (capacity > capacityLimit_ || capacity > SIZE_MAX / sizeof(SampleRecord)) {
            RaiseDecoderError(kErrorMemory);
        }
        // A failed realloc leaves the array as it was.
        SampleRecord* grown = Allocate(samples_.get(), static_cast<std::size_t>(capacity));
        if (grown == nullptr) {
            RaiseDecoderError(kErrorMemory);
        }
        samples_.release();
        samples_.reset(grown);
        capacity_ = static_cast<std::size_t>(capacity);
    }
    sampleCount_ = next;
    PrepareSlot(next);
}

void OcsdSampleBuilder::PrepareSlot(std::uint64_t index)
{
    SampleRecord& slot = samples_[index];
    slot.present = 0;
    slot.traceStatus = 0;
    slot.position.sampleNumber = positionCounter_;
    slot.position.subPosition = 0;
    slot.position.sampleOffset = 0;
}

void OcsdSampleBuilder::Reset()
{
    sampleCount_ = 0;
    readIndex_ = 0;
    positionCounter_ = 0;
    PrepareSlot(0);
    ForgetInstructionBytes();
}

std::uint64_t OcsdSampleBuilder::Ready(bool traceEnded) const
{
    const std::uint64_t buffered = sampleCount_ - readIndex_;
    if (traceEnded || buffered == 0) {
        return buffered;
    }
    return buffered - 1;
}

void OcsdSampleBuilder::Consume(std::uint64_t count, bool traceEnded)
{
    readIndex_ += std::min(count, Ready(traceEnded));
    if (Ready(traceEnded) != 0 || readIndex_ == 0) {
        return;
    }
    // What is left (the held-back sample, the pending slot) moves to the
    // front, so the array is reused from index 0 without losing it.
    std::copy(samples_.get() + readIndex_, samples_.get() + sampleCount_ + 1, samples_.get());
    sampleCount_ -= readIndex_;
    readIndex_ = 0;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
